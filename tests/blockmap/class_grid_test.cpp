// The cells of a block map drawn on several threads: for every count of
// threads and any cut into pieces, the bytes of one thread.
#include "blockmap/class_grid.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "dxf/memory_sink.h"
#include "tests/support/dxf_drawing.h"

namespace vrk::test {
namespace {

using Pattern = std::function<int(int i, int j)>;

ClassGrid grid_of(int nc, int nr, const Pattern& classes) {
  ClassGrid grid(nc, nr);
  EXPECT_TRUE(grid.usable());
  for (int i = 1; i <= nc; ++i)
    for (int j = 1; j <= nr; ++j) grid.set(i, j, static_cast<std::int8_t>(classes(i, j)));
  return grid;
}

// Cells of 2.5 x 3.75 from (100.5, -20): coordinates with fractions.
MapGrid map_of(int nc, int nr) {
  MapGrid g;
  g.cell_width = 2.5f;
  g.cell_height = 3.75f;
  g.grid_left = 100.5f;
  g.grid_right = g.grid_left + 2.5f * static_cast<float>(nc);
  g.grid_bottom = -20;
  g.grid_top = g.grid_bottom + 3.75f * static_cast<float>(nr);
  return g;
}

// Classes -3 .. 3 in patches a few cells across, a few single cells among
// them, and empty cells (0) both in patches and alone.
int patches(int i, int j) { return ((i / 3 + j / 2) * 5 + (i * j % 11 == 0 ? 3 : 0)) % 7 - 3; }

TEST(ClassCells, AnyCountOfThreadsAndAnyCutGiveTheBytesOfOneThread) {
  const struct {
    const char* what;
    int nc, nr;
    Pattern classes;
  } cases[] = {
      {"1 x 300 strip", 1, 300, patches},
      {"300 x 1 strip", 300, 1, patches},
      {"single cell", 1, 1, [](int, int) { return -4; }},
      {"3 columns, fewer than the threads", 3, 40, patches},
      {"37 x 23 patches", 37, 23, patches},
      {"all empty", 9, 7, [](int, int) { return 0; }},
      {"one class everywhere, conditions met", 12, 10, [](int, int) { return 2; }},
      {"the same class met and not met in turns", 12, 10, [](int i, int j) { return (i + j) % 2 ? 5 : -5; }},
  };
  for (const auto& c : cases) {
    const ClassGrid grid = grid_of(c.nc, c.nr, c.classes);
    const MapGrid g = map_of(c.nc, c.nr);
    // What the drawing must hold, counted here from the classes: a hatch
    // per classed cell, a DL line at every change of class and at every
    // classed cell on the grid's edge, a DLA line between equal classed
    // neighbours.
    std::size_t hatched = 0, changes = 0, inside = 0;
    for (int i = 1; i <= c.nc; ++i)
      for (int j = 1; j <= c.nr; ++j) {
        const int k = c.classes(i, j);
        hatched += k != 0;
        changes += (i == 1 && k != 0) + (i == c.nc && k != 0) + (j == 1 && k != 0) + (j == c.nr && k != 0);
        if (j < c.nr) (k != c.classes(i, j + 1) ? changes : inside) += k != 0 || c.classes(i, j + 1) != 0;
        if (i < c.nc) (k != c.classes(i + 1, j) ? changes : inside) += k != 0 || c.classes(i + 1, j) != 0;
      }
    for (const bool binary : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (binary ? ", binary" : ", ASCII"));
      const std::vector<std::uint8_t> one =
          draw_bytes([&](DxfWriter& w) { return draw_class_cells(w, grid, g, CellPieces{1, 1}); }, binary);
      std::vector<DxfGroup> groups{text(0, "SECTION"), text(2, "ENTITIES")};
      for (const DxfGroup& group :
           draw_groups([&](DxfWriter& w) { return draw_class_cells(w, grid, g, CellPieces{1, 1}); }, binary))
        groups.push_back(group);
      groups.push_back(text(0, "ENDSEC"));
      const std::vector<DxfEntity> e = dxf_entities(groups);
      EXPECT_EQ(count(e, "INSERT"), hatched);
      EXPECT_EQ(count(e, "LINE", "DL"), changes);
      EXPECT_EQ(count(e, "LINE", "DLA"), inside);
      EXPECT_EQ(e.size(), hatched + changes + inside);
      for (const int threads : {2, 4, 8}) {
        // A piece of one column (or row), of a few, and the whole pass.
        for (const int cells : {1, 7, 100, 8192}) {
          SCOPED_TRACE(testing::Message() << threads << " threads, " << cells << " cells a piece");
          EXPECT_EQ(draw_bytes([&](DxfWriter& w) { return draw_class_cells(w, grid, g, CellPieces{threads, cells}); },
                               binary),
                    one);
        }
      }
    }
  }
}

TEST(ClassCells, AGridWithoutRowsOrColumnsDrawsNothing) {
  for (const auto& [nc, nr] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
    const ClassGrid grid(nc, nr);
    for (const int threads : {1, 4})
      EXPECT_TRUE(draw_bytes([&](DxfWriter& w) { return draw_class_cells(w, grid, map_of(nc, nr), CellPieces{threads, 1}); },
                             false)
                      .empty())
          << nc << " x " << nr << ", " << threads << " threads";
  }
}

// A refused write anywhere: the cells stop there, what came before is the
// start of the whole drawing, nothing is written after the refusal.
TEST(ClassCells, ARefusedWriteStopsEveryThread) {
  const ClassGrid grid = grid_of(60, 45, patches);
  const MapGrid g = map_of(60, 45);
  for (const bool binary : {false, true}) {
    const std::vector<std::uint8_t> full =
        draw_bytes([&](DxfWriter& w) { return draw_class_cells(w, grid, g, CellPieces{1, 1}); }, binary);
    OutputTarget target{binary, false};
    for (std::size_t k = 0; k < full.size(); k += full.size() / 29) {
      SCOPED_TRACE(testing::Message() << (binary ? "binary" : "ASCII") << ", budget " << k << " of " << full.size());
      MemorySink sink;
      sink.fail_after(k);
      DxfWriter w{sink, target};
      EXPECT_EQ(draw_class_cells(w, grid, g, CellPieces{4, 200}), Status::failed);
      EXPECT_LE(sink.bytes().size(), k);
      EXPECT_TRUE(std::equal(sink.bytes().begin(), sink.bytes().end(), full.begin()));
      EXPECT_EQ(sink.writes_after_refusal(), 0u);
    }
  }
}

}  // namespace
}  // namespace vrk::test
