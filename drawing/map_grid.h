#pragma once
// The grid rectangle of a map or cross-section on the sheet, and the
// arithmetic of the grid lines every sheet draws over its plot area.

#include "drawing/drawing_settings.h"
#include "results/result_header.h"

namespace vrk {

// The grid on the sheet, mm of drawing.  Cell (i, j), from 1, covers x from
// (i - 1) * cell_width + grid_left to i * cell_width + grid_left and y
// likewise from grid_bottom.
struct MapGrid {
  float cell_width = 0, cell_height = 0;
  float grid_left = 0, grid_right = 0;
  float grid_bottom = 0, grid_top = 0;  // y0, y1
};

// The grid of a result `width` by `height` model units at the scales of
// `settings`.  A map is drawn at one scale: vert_units_per_mm is set to
// units_per_mm.  A cross-section starts at x = 0 and its rows at origin_z.
// Stores grid_left and grid_right in `settings`.
MapGrid map_grid(const ResultHeader& header, DrawingSettings& settings, float width, float height);

// The integer part of a drawing position, kept within a range where the
// grid loops stay finite.
long long whole_part(float v);

}  // namespace vrk
