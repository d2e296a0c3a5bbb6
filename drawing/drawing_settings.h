#pragma once
// The drawing settings of the current export: written by the parameter
// forms, the prologues and the exports; read by the sheets and overlays.
// One instance for the whole run of vrkacad.

#include "base/fixed_text.h"

namespace vrk {

struct DrawingSettings {
  FixedText<10> arrow_text_1;
  FixedText<10> arrow_text_2;
  FixedText<10> arrow_text_3;
  FixedText<10> arrow_text_4;
  float units_per_mm = 0;
  float vert_units_per_mm = 0;
  FixedText<30> scale_text;
  FixedText<30> vert_scale_text;
  // Sheet border and plot (map) area, mm of drawing.
  float sheet_left = 0, sheet_bottom = 0, sheet_right = 0, sheet_top = 0;
  float map_left = 0, map_bottom = 0, map_right = 0, map_top = 0;
  float grid_left = 0, grid_right = 0;
  // Choices for today's CAD and GIS readers, each off unless the batch front
  // end asks for it (vrkacad never does): coordinate labels with every
  // integer digit, contour labels that read left to right, a real gap in
  // the contour under its label, the level as the contour's elevation.
  bool full_coordinates = false;
  bool upright_labels = false;
  bool label_gaps = false;
  bool level_elevation = false;
  // Threads that make one drawing (its contour levels, its cell columns),
  // the pieces written in their order, so that the bytes are the same for
  // any count.  vrkacad draws on one.
  int threads = 1;
};

}  // namespace vrk
