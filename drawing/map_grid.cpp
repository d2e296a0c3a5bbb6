#include "drawing/map_grid.h"

#include <algorithm>

namespace vrk {

MapGrid map_grid(const ResultHeader& header, DrawingSettings& settings, float width, float height) {
  const bool section = header.drawing_kind == kCrossSection;
  if (!section) settings.vert_units_per_mm = settings.units_per_mm;
  const float upm = settings.units_per_mm, vupm = settings.vert_units_per_mm;
  MapGrid g;
  g.cell_width = header.col_step / upm;
  g.cell_height = header.row_step / vupm;
  g.grid_left = section ? 0.0f : header.origin_x / upm;
  g.grid_bottom = (section ? header.origin_z : header.origin_y) / vupm;
  g.grid_right = width / upm + g.grid_left;
  g.grid_top = height / vupm + g.grid_bottom;
  settings.grid_left = g.grid_left;
  settings.grid_right = g.grid_right;
  return g;
}

long long whole_part(float v) { return static_cast<long long>(std::clamp(v, -2.0e9f, 2.0e9f)); }

}  // namespace vrk
