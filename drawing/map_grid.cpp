#include "drawing/map_grid.h"

#include <algorithm>
#include <cmath>

#include "dxf/primitives.h"

namespace vrk {

MapGrid map_grid(const ResultHeader& header, DrawingSettings& settings, float width, float height) {
  const bool section = header.drawing_kind == kCrossSection;
  // Must come before vupm is read below, or a map would use a stale vertical scale.
  if (!section) settings.vert_units_per_mm = settings.units_per_mm;
  const float upm = settings.units_per_mm, vupm = settings.vert_units_per_mm;
  MapGrid g;
  g.cell_width = header.col_step / upm;
  g.cell_height = header.row_step / vupm;
  g.grid_left = section ? 0.0f : header.origin_x / upm;
  g.grid_bottom = (section ? header.origin_z : header.origin_y) / vupm;
  // With origin_x 500, width 2000 and 10 units per mm, a map's grid runs from 50 to 250 mm.
  g.grid_right = width / upm + g.grid_left;
  g.grid_top = height / vupm + g.grid_bottom;
  settings.grid_left = g.grid_left;
  settings.grid_right = g.grid_right;
  return g;
}

LargeNumbers coordinate_digits(const DrawingSettings& settings) {
  return settings.full_coordinates ? LargeNumbers::fixed : LargeNumbers::exponent;
}

namespace {

// A grid line takes the layer's dashes; a tick is continuous.
Status grid_line(DxfWriter& w, float x1, float y1, float x2, float y2) {
  return draw_styled_line(w, x1, y1, x2, y2, "GRI", 7, "BYLAYER");
}
Status tick(DxfWriter& w, float x1, float y1, float x2, float y2) {
  return draw_styled_line(w, x1, y1, x2, y2, "GRI", 7, "CONTINUOUS");
}

// The lines at the multiples of `step` mm from the first at or inside
// `from` to the integer part of `to`.  The first is found in single
// precision, as the grid places it; the count in double, so that it is
// the number of lines whatever the positions.
GridLineRun grid_line_run(float from, float to, long long step) {
  const float s = static_cast<float>(step);
  GridLineRun run;
  run.first = static_cast<double>(step) * std::trunc(static_cast<double>((from + (s - 0.01f)) / s));
  const double last = std::trunc(static_cast<double>(to));
  if (last >= run.first) run.count = std::floor((last - run.first) / static_cast<double>(step)) + 1;
  return run;
}

// Line `i` of a run as a drawing position.
float line_at(const GridLineRun& run, long long step, long long i) {
  return static_cast<float>(run.first + static_cast<double>(i) * static_cast<double>(step));
}

}  // namespace

SheetGridLines sheet_grid_lines(float left, float right, float bottom, float top, long long across_step,
                                long long up_step) {
  SheetGridLines lines;
  if (right - left > static_cast<float>(across_step)) lines.across = grid_line_run(left, right, across_step);
  if (top - bottom > 25) lines.up = grid_line_run(bottom, top, up_step);
  return lines;
}

SheetBounds sheet_bounds(float left, float right, float bottom, float top, long long across_step,
                         long long up_step) {
  float largest = 0;
  for (const float v : {left, right, bottom, top}) {
    if (!std::isfinite(v)) return SheetBounds::too_many_lines;
    largest = std::max(largest, std::fabs(v));
  }
  const SheetGridLines lines = sheet_grid_lines(left, right, bottom, top, across_step, up_step);
  if (lines.across.count + lines.up.count > kMaxGridLines) return SheetBounds::too_many_lines;
  return told_apart(largest) ? SheetBounds::within : SheetBounds::too_far_out;
}

bool told_apart(float v) {
  const float farthest = std::fabs(v) + kSheetReach;
  return std::isfinite(farthest) && farthest + kFinestSheetStep != farthest;
}

std::string_view sheet_bounds_cause(SheetBounds b) {
  return b == SheetBounds::too_far_out ? "Too far out to tell its lines apart" : "Too many grid lines for any sheet";
}

Status draw_sheet_grid(DxfWriter& w, const DrawingSettings& s, long long across_step, long long up_step) {
  const float gl = s.grid_left, gr = s.grid_right;
  const float mb = s.map_bottom, mt = s.map_top;
  const float upm = s.units_per_mm, vupm = s.vert_units_per_mm;
  const LargeNumbers large = coordinate_digits(s);
  if (sheet_bounds(gl, gr, mb, mt, across_step, up_step) != SheetBounds::within) return Status::failed;
  const SheetGridLines lines = sheet_grid_lines(gl, gr, mb, mt, across_step, up_step);

  for (long long i = 0; i < static_cast<long long>(lines.across.count); ++i) {
    const float x = line_at(lines.across, across_step, i);
    if (failed(DxfSequence(w)
                   .then(grid_line, x, mb, x, mt)
                   .then(tick, x, mt, x, mt + 2)
                   .then(tick, x, mb - 2, x, mb)
                   .result()))
      return Status::failed;
    if (gl + 25 <= x && x <= gr - 25) {
      if (failed(DxfSequence(w)
                     .then(draw_number_fitted_centred, x * upm, x - 6, x + 17, mt + 4, mt + 4, kMiddle, "GRI", large)
                     .then(draw_number_fitted_centred, x * upm, x - 6, x + 17, mb - 7, mb - 7, kMiddle, "GRI", large)
                     .result()))
        return Status::failed;
    }
  }
  for (long long i = 0; i < static_cast<long long>(lines.up.count); ++i) {
    const float y = line_at(lines.up, up_step, i);
    if (failed(DxfSequence(w)
                   .then(grid_line, gl, y, gr, y)
                   .then(tick, gr, y, gr + 2, y)
                   .then(tick, gl - 2, y, gl, y)
                   .result()))
      return Status::failed;
    if (mb + 10 <= y && y <= mt - 10) {
      if (failed(DxfSequence(w)
                     .then(draw_number, y * vupm, gr + 4.5f, gr + 4.5f, y - 2, y - 2, kLeft, "GRI", large)
                     .then(draw_number_fitted_right, y * vupm, gl - 20, gl - 2.5f, y - 2, y - 2, kRight, "GRI", large)
                     .result()))
        return Status::failed;
    }
  }

  auto left_label = [&](DxfWriter& x, float y) {
    return draw_number_fitted_right(x, y * vupm, gl - 20, gl - 2.5f, y - 2, y - 2, kRight, "GRI", large);
  };
  auto right_label = [&](DxfWriter& x, float y) {
    return draw_number(x, y * vupm, gr + 4.5f, gr + 4.5f, y - 2, y - 2, kLeft, "GRI", large);
  };
  auto along_label = [&](DxfWriter& x, float at, float y, std::int32_t j) {
    return draw_number_fitted_centred(x, at * upm, at - 7, at + 17, y, y, j, "GRI", large);
  };
  return DxfSequence(w)
      // lower left
      .then(tick, gl, mb, gl - 2, mb)
      .then(left_label, mb)
      .then(tick, gl, mb, gl, mb - 2)
      .then(along_label, gl, mb - 7, kCentred)
      // upper left
      .then(tick, gl, mt, gl, mt + 2)
      .then(along_label, gl, mt + 4, kMiddle)
      .then(tick, gl, mt, gl - 2, mt)
      .then(left_label, mt)
      // upper right
      .then(tick, gr, mt, gr, mt + 2)
      .then(along_label, gr, mt + 4, kMiddle)
      .then(tick, gr, mt, gr + 2, mt)
      .then(right_label, mt)
      // lower right
      .then(tick, gr, mb, gr + 2, mb)
      .then(right_label, mb)
      .then(tick, gr, mb, gr, mb - 2)
      .then(along_label, gr, mb - 7, kMiddle)
      .result();
}

}  // namespace vrk
