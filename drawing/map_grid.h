#pragma once
// The grid rectangle of a map or cross-section on the sheet, and the
// coordinate grid every sheet (map, cross-section, profile) draws over its
// plot area.

#include <string_view>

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

// The lines of one direction of a sheet's coordinate grid: `count` lines
// at first, first + step, ... mm.  Both are had in double precision before
// a line is drawn: far out, a single-precision position plus one step can
// be the same position, so no loop may step a float to find its end.
struct GridLineRun {
  double first = 0;
  double count = 0;
};
struct SheetGridLines {
  GridLineRun across;  // the vertical lines, at the multiples of across_step
  GridLineRun up;      // the horizontal lines, at the multiples of up_step
};

// The lines draw_sheet_grid draws over the plot area `left` to `right` by
// `bottom` to `top` mm: vertical ones when right - left > across_step,
// from the first multiple of across_step at or inside `left` (0.01 mm short
// of a whole step still rounds up) to the integer part of `right`;
// horizontal ones likewise when top - bottom > 25.
SheetGridLines sheet_grid_lines(float left, float right, float bottom, float top, long long across_step,
                                long long up_step);

// Whether a sheet over a plot area can be drawn; else why not, each a
// "Drawing too large !" with no file.
enum class SheetBounds {
  within,
  // The coordinate grid would need more than kMaxGridLines lines, or an
  // edge is not a number.
  too_many_lines,
  // Far from 0 the sheet's single-precision positions cannot be told
  // apart: out at the sheet's farthest position (its largest edge plus
  // kSheetReach) one kFinestSheetStep more is the same position.
  too_far_out,
};
inline constexpr double kMaxGridLines = 2.0e6;
// The finest step of a sheet's rows and lines (the rows of its conditions).
inline constexpr float kFinestSheetStep = 5;
// How far the sheet's frame, legend and labels reach beyond the plot area.
inline constexpr float kSheetReach = 256;
SheetBounds sheet_bounds(float left, float right, float bottom, float top, long long across_step,
                         long long up_step);
// Whether the sheet's positions out to `v` mm from 0 can be told apart:
// at |v| + kSheetReach one kFinestSheetStep more is another
// single-precision position.  False for a value that is not a number.
bool told_apart(float v);
// The second line of the "Drawing too large !" box of a sheet beyond them.
std::string_view sheet_bounds_cause(SheetBounds b);

// The coordinate grid over the plot area of `settings` (grid_left to
// grid_right, map_bottom to map_top), labelled with model coordinates:
// vertical lines at the multiples of across_step mm when the grid is wider
// than across_step, labelled above and below at least 25 mm from its ends;
// horizontal lines at the multiples of up_step mm when the plot area is
// more than 25 mm high, labelled right and left at least 10 mm from its
// ends; then the ticks and labels of the four corners (lower left, upper
// left, upper right, lower right).  Status::failed at the first failed
// write, and with nothing written for a plot area beyond sheet_bounds
// (which the exports refuse before they begin the drawing).
[[nodiscard]] Status draw_sheet_grid(DxfWriter& w, const DrawingSettings& settings, long long across_step,
                                          long long up_step);

}  // namespace vrk
