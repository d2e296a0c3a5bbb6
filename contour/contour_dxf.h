#pragma once
// The DXF of a contour: a POLYLINE of its points on ISO1 (main contours,
// 0.17 mm wide, with labels) or ISO2, in pieces around the labels where
// the choices ask for gaps.

#include "base/fixed_text.h"
#include "base/status.h"
#include "contour/contour_grid.h"
#include "contour/contour_labels.h"
#include "contour/contour_levels.h"
#include "contour/contour_point_file.h"
#include "dxf/group_writer.h"

namespace vrk {

// What one level of a drawing writes with its contours.
struct LevelStyle {
  FixedText<13> label_text;
  float label_width = 0;
  int window_length = kLabelWindowMax;
};
LevelStyle level_style(const ContourGrid& grid, float level);

// The contour whose points `points` holds (finished), its head, vertices,
// SEQEND and, for a main contour, its labels.
[[nodiscard]] Status write_contour(DxfWriter& w, const ContourChoices& choices, ContourPointFile& points,
                                   LabelPlacer& labels, bool closed, const ContourLevel& level,
                                   const LevelStyle& style);

}  // namespace vrk
