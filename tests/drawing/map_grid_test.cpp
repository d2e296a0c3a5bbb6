#include "drawing/map_grid.h"

#include <gtest/gtest.h>

#include <limits>

namespace vrk::test {
namespace {

// A result with origin (1000, 2000, 50) and steps 10 by 20, 120 by 200
// model units wide and high, at 10 units per mm across.
struct GridCase {
  const char* what;
  DrawingKind kind;
  float vert_units_per_mm;  // as the form left it
  float vert_after;
  MapGrid expected;
};

TEST(MapGrid, ExtentAndCellsAtTheScalesOfTheDrawing) {
  const GridCase cases[] = {
      // A map has no vertical scale of its own; it starts at the origin.
      {"map", kMapOfVariable, 3, 10, {1, 2, 100, 112, 200, 220}},
      // A cross-section starts at 0 and at the level, at its own scale up.
      {"cross-section", kCrossSection, 5, 5, {1, 4, 0, 12, 10, 50}},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.what);
    ResultHeader h;
    h.drawing_kind = c.kind;
    h.origin_x = 1000;
    h.origin_y = 2000;
    h.origin_z = 50;
    h.col_step = 10;
    h.row_step = 20;
    DrawingSettings s;
    s.units_per_mm = 10;
    s.vert_units_per_mm = c.vert_units_per_mm;
    const MapGrid g = map_grid(h, s, 120, 200);
    EXPECT_EQ(s.vert_units_per_mm, c.vert_after);
    EXPECT_EQ(g.cell_width, c.expected.cell_width);
    EXPECT_EQ(g.cell_height, c.expected.cell_height);
    EXPECT_EQ(g.grid_left, c.expected.grid_left);
    EXPECT_EQ(g.grid_right, c.expected.grid_right);
    EXPECT_EQ(g.grid_bottom, c.expected.grid_bottom);
    EXPECT_EQ(g.grid_top, c.expected.grid_top);
    EXPECT_EQ(s.grid_left, c.expected.grid_left);
    EXPECT_EQ(s.grid_right, c.expected.grid_right);
  }
}

}  // namespace
}  // namespace vrk::test
