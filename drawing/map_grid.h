#pragma once
// The grid rectangle of a map or cross-section on the sheet, and the
// coordinate grid every sheet (map, cross-section, profile) draws over its
// plot area.

#include "base/number_text.h"
#include "drawing/drawing_settings.h"
#include "dxf/group_writer.h"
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

// How the coordinate labels of a sheet show a value above 99999: every
// integer digit when the settings ask for full coordinates, else the
// exponent form of the label rule.
LargeNumbers coordinate_digits(const DrawingSettings& settings);

// The integer part of a drawing position, kept within a range where the
// grid loops stay finite.
long long whole_part(float v);

// The coordinate grid over the plot area of `settings` (grid_left to
// grid_right, map_bottom to map_top), labelled with model coordinates:
// vertical lines at the multiples of across_step mm when the grid is wider
// than across_step, labelled above and below at least 25 mm from its ends;
// horizontal lines at the multiples of up_step mm when the plot area is
// more than 25 mm high, labelled right and left at least 10 mm from its
// ends; then the ticks and labels of the four corners (lower left, upper
// left, upper right, lower right).  Status::failed at the first failed
// write.
[[nodiscard]] Status draw_sheet_grid(DxfWriter& w, const DrawingSettings& settings, long long across_step,
                                          long long up_step);

}  // namespace vrk
