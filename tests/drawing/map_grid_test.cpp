#include "drawing/map_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "dxf/memory_sink.h"
#include "tests/support/dxf_groups.h"
#include "tests/support/status_printer.h"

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

// Worked by hand: the first line is step times the truncated quotient of
// (from + step - 0.01) / step, the last at most the integer part of `to`.
TEST(SheetGridLines, FirstLineAndCountAsTheGridPlacesThem) {
  const struct {
    const char* what;
    float left, right, bottom, top;
    long long across_step, up_step;
    GridLineRun across, up;
  } cases[] = {
      {"100 mm wide, 20 high: no lines", 0, 100, 0, 20, 100, 100, {0, 0}, {0, 0}},
      {"101 mm wide: 0 and 100", 0, 101, 0, 20, 100, 100, {0, 2}, {0, 0}},
      {"from -250: -100 and 0", -250, 0, 0, 20, 100, 100, {-100, 2}, {0, 0}},
      // A profile: 50, 100, 150, 200 along; 0, 25, 50, 75, 100 up.
      {"profile", 20, 220, -30, 100, 50, 25, {50, 4}, {0, 5}},
      // Out at 5e9 the spacing of single precision is 512 mm: 4000 mm to
      // the right is 4096, and 41 lines from -5e9 on.
      {"a 40 x 40 map at origin_x -5e9", -5.0e9f, -5.0e9f + 4000, 0, 4000, 100, 100, {-5.0e9, 41}, {0, 41}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SheetGridLines lines = sheet_grid_lines(c.left, c.right, c.bottom, c.top, c.across_step, c.up_step);
    if (c.across.count > 0) {
      EXPECT_EQ(lines.across.first, c.across.first);
    }
    EXPECT_EQ(lines.across.count, c.across.count);
    if (c.up.count > 0) {
      EXPECT_EQ(lines.up.first, c.up.first);
    }
    EXPECT_EQ(lines.up.count, c.up.count);
  }
  // A sheet of 1e38 mm has its count, far past any limit, and no loop
  // steps a float to find it.
  EXPECT_GT(sheet_grid_lines(0, 1e38f, 0, 20, 100, 100).across.count, 1e35);
}

// The limit counts the lines of both directions: 0 to 1e8 across is
// 1 000 001 lines, 0 to 99 999 800 up 999 999, together 2 000 000; the
// float next to 99 999 900 is 99 999 904, one line more.  Out at 2^27 mm
// single precision is 16 mm apart, and 5 mm more is the same position:
// the farthest position is the largest edge plus 256 mm.
TEST(SheetBounds, TheLimitOfLinesAndThePositionsThatCanBeToldApart) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    float left, right, bottom, top;
    SheetBounds expected;
  } cases[] = {
      {"a sound map", 178000, 182000, 329000, 333000, SheetBounds::within},
      {"2 000 000 lines", 0, 1e8f, 0, 99999800, SheetBounds::within},
      {"2 000 001 lines", 0, 1e8f, 0, 99999904, SheetBounds::too_many_lines},
      {"an edge not a number", std::nanf(""), 100, 0, 100, SheetBounds::too_many_lines},
      {"an infinite edge", 0, 100, 0, inf, SheetBounds::too_many_lines},
      {"out to 2^27 - 264", 134216960, 134217464, 0, 100, SheetBounds::within},
      {"out to 2^27 - 256", 134216960, 134217472, 0, 100, SheetBounds::too_far_out},
      {"down to -(2^27 - 256)", 0, 100, -134217472, -134216960, SheetBounds::too_far_out},
      {"a 40 x 40 map at origin_x -5e9", -5.0e9f, -5.0e9f + 4000, 0, 4000, SheetBounds::too_far_out},
      {"a 40 x 40 map at origin_y -1e10", 0, 4000, -1.0e10f, -1.0e10f + 4000, SheetBounds::too_far_out},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sheet_bounds(c.left, c.right, c.bottom, c.top, 100, 100), c.expected);
  }
  EXPECT_EQ(sheet_bounds_cause(SheetBounds::too_far_out), "Too far out to tell its lines apart");
  EXPECT_EQ(sheet_bounds_cause(SheetBounds::too_many_lines), "Too many grid lines for any sheet");
}

// The grid draws the lines it counts, and nothing for a sheet beyond
// bounds: over edges from 1e-30 to 1e38 of both signs, at the map's and
// the profile's steps.  Each line is one dashed LINE on GRI.
TEST(SheetGrid, DrawsTheLinesItCountsAndNothingBeyondBounds) {
  const float magnitudes[] = {0, 1e-30f, 1e-3f, 1, 30, 1e3f, 2e4f, 1.4e8f, 4e9f, 1e20f, 1e38f};
  std::vector<float> values;
  for (float m : magnitudes) {
    values.push_back(m);
    if (m != 0) values.push_back(-m);
  }
  int drawn = 0, refused = 0;
  for (const auto& [across_step, up_step] : {std::pair{100LL, 100LL}, std::pair{50LL, 25LL}}) {
    for (float from : values) {
      for (float to : values) {
        // Across from `from` to `to` by a 30 mm high area, and up likewise
        // by a 120 mm wide one.
        for (bool along : {true, false}) {
          DrawingSettings s;
          s.units_per_mm = s.vert_units_per_mm = 10;
          s.grid_left = along ? from : 0;
          s.grid_right = along ? to : 120;
          s.map_bottom = along ? 0 : from;
          s.map_top = along ? 30 : to;
          SCOPED_TRACE(testing::Message() << s.grid_left << " .. " << s.grid_right << " by " << s.map_bottom
                                          << " .. " << s.map_top << " at " << across_step << ", " << up_step);
          const SheetBounds b = sheet_bounds(s.grid_left, s.grid_right, s.map_bottom, s.map_top, across_step, up_step);
          const SheetGridLines lines =
              sheet_grid_lines(s.grid_left, s.grid_right, s.map_bottom, s.map_top, across_step, up_step);
          MemorySink sink;
          // Three LINEs and two TEXTs a line, eight ticks and labels at the
          // corners, none of them 512 bytes.
          const double predicted = b == SheetBounds::within ? lines.across.count + lines.up.count : 0;
          ASSERT_LE(predicted, 20000);
          sink.fail_after(static_cast<std::uint64_t>(predicted * 5 * 512 + 16 * 512));
          OutputTarget target;
          DxfWriter w{sink, target};
          const Status drawing = draw_sheet_grid(w, s, across_step, up_step);
          EXPECT_FALSE(sink.failed());
          if (b != SheetBounds::within) {
            ++refused;
            EXPECT_EQ(drawing, Status::failed);
            EXPECT_TRUE(sink.bytes().empty());
            continue;
          }
          ++drawn;
          ASSERT_EQ(drawing, Status::ok);
          const DxfDecoded d = decode_dxf(sink.bytes());
          ASSERT_TRUE(d.ok) << d.error;
          std::vector<DxfGroup> section = {text(0, "SECTION"), text(2, "ENTITIES")};
          section.insert(section.end(), d.groups.begin(), d.groups.end());
          int grid_lines = 0;
          for (const DxfEntity& e : select(dxf_entities(section), "LINE", "GRI")) grid_lines += e.text(6) == "BYLAYER";
          EXPECT_EQ(grid_lines, predicted);
        }
      }
    }
  }
  EXPECT_GT(drawn, 200);
  EXPECT_GT(refused, 200);
}

}  // namespace
}  // namespace vrk::test
