// The blocks a level may start in, against a plain look at every edge, and
// the scan of a level: the same drawing whatever the blocks let it skip.

#include "contour/start_edge_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/number_text.h"
#include "contour/contour_tracing.h"
#include "dxf/memory_sink.h"
#include "tests/contour/contour_test_helpers.h"
#include "tests/support/memory_file_system.h"

namespace vrk::test {
namespace {

const float nan = std::nanf("");

// Whether the edge from a to b starts a contour of `level`: both ends with
// data, one below the level and one not.
bool starts(float a, float b, float level) {
  auto data = [](float z) { return z != kMissingValue && !std::isnan(z); };
  return data(a) && data(b) && (a < level) != (b < level);
}

// Whether block b of column i holds a start edge of `level`.
bool holds_start(TestGrid& g, int rows, int i, std::size_t b, float level) {
  const int j0 = static_cast<int>(b) * rows + 1;
  for (int j = j0; j < j0 + rows && j < g.nrows; ++j)
    if (starts(g.at(i, j), g.at(i + 1, j), level) || starts(g.at(i, j), g.at(i, j + 1), level)) return true;
  return false;
}

ContourLevelList level_list(const std::vector<float>& values) {
  ContourLevelList l;
  for (float v : values) l.levels[static_cast<std::size_t>(l.count++)] = {v, 0};
  return l;
}

// Every block holding a start edge of a level may start it, the list of a
// level holds exactly the blocks may_start admits, rising, as do the bits
// of 64 blocks at a time, and four threads give what one gives; lists are
// dropped only where they would pass four entries a block.
TEST(StartEdgeBlocks, EveryBlockWithAStartEdgeIsAdmittedAndListedInScanOrder) {
  auto smooth = [](int i, int j) {
    return (i * 5 + j * 3) % 211 == 0 ? kMissingValue : 0.5f * static_cast<float>(i) + 0.2f * static_cast<float>(j);
  };
  // Values on the levels, NaN and missing nodes, a band of columns without
  // data and infinities; four levels at most, so that the lists are kept.
  auto mixed = [](int i, int j) {
    const int k = i * 7 + j * 13;
    if (i >= 20 && i <= 23) return kMissingValue;
    if (k % 97 == 0) return nan;
    if (k % 89 == 0) return kMissingValue;
    if (k % 83 == 0) return k % 2 == 0 ? INFINITY : -INFINITY;
    if (k % 5 == 0) return 10.0f * static_cast<float>(k % 7);
    return 30.0f + 25.0f * std::sin(static_cast<float>(i) / 9) * std::cos(static_cast<float>(j) / 7);
  };
  auto rough = [](int i, int j) { return static_cast<float>((i * 7 + j * 13) % 60); };
  // Each 16-row block of a column spans exactly [16 b, 16 b + 16] (the row
  // above included): levels on the ends of the ranges.
  auto steps = [](int, int j) { return static_cast<float>(j - 1); };
  const std::vector<float> ten_to_sixty = {10, 20, 30, 40, 50, 60};
  struct Case {
    const char* name;
    int ncols, nrows;
    std::function<float(int, int)> value;
    std::vector<float> levels;
    bool listed;
    std::size_t limit = StartEdgeBlocks::kPlacesLimit;
    int rows = StartEdgeBlocks::kBlockRows;
  } cases[] = {
      {"smooth, levels with a repeat and out of order", 90, 300, smooth, {10.0f, 45.5f, 5.0f, 45.5f, 200.0f, -1.0f}, true},
      {"smooth, a level on node values", 90, 300, smooth, {20.0f, 30.5f}, true},
      {"values on levels, NaN, no data, infinities", 60, 203, mixed, {10, 30, INFINITY, -INFINITY}, true},
      {"rough: every block spans every level", 90, 300, rough, {5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55}, false},
      {"levels on the ends of the ranges", 5, 97, steps, {0, 16, 32, 48, 64, 80, 96, 17.5f}, true},
      {"a level that is not a number", 90, 300, smooth, {10.0f, nan}, true},
      {"two columns", 2, 300, smooth, ten_to_sixty, true},
      {"two rows", 300, 2, smooth, ten_to_sixty, true},
      // 2 columns of 97 rows: 6 blocks of 16 a column, two bytes each, 24
      // bytes of places; a limit of 20 takes blocks of 32 (3 a column, 12
      // bytes), one of 10 blocks of 64 (2 a column, 8 bytes).
      {"blocks doubled past the limit", 2, 97, steps, {0, 16, 32, 48, 64, 80, 96}, true, 20, 32},
      {"blocks doubled twice", 2, 97, steps, {0, 16, 32, 48, 64, 80, 96}, true, 10, 64},
      {"a limit no block count meets", 3, 20, steps, {5}, true, 1, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGrid g(c.ncols, c.nrows);
    for (int i = 1; i <= c.ncols; ++i)
      for (int j = 1; j <= c.nrows; ++j) g.at(i, j) = c.value(i, j);
    const ContourLevelList levels = level_list(c.levels);
    const ContourGrid cg{g.ncols, g.nrows, g.x.data(), g.y.data(), g.z.data()};
    StartEdgeBlocks blocks, on_four;
    ASSERT_TRUE(blocks.build(cg, 1, &levels, c.limit));
    ASSERT_TRUE(on_four.build(cg, 4, &levels, c.limit));
    ASSERT_EQ(blocks.rows(), c.rows);
    const std::size_t per_column = blocks.blocks_per_column();
    ASSERT_EQ(per_column, static_cast<std::size_t>((c.nrows - 2) / c.rows + 1));
    for (float v : c.levels) {
      const int place = blocks.place_of(v);
      ASSERT_EQ(place < 0, std::isnan(v)) << "level " << v;
      std::vector<std::uint32_t> admitted;
      for (int i = 1; i < c.ncols; ++i)
        for (std::size_t b = 0; b < per_column; ++b) {
          const bool may = blocks.may_start(i, b, place);
          ASSERT_EQ(may, on_four.may_start(i, b, place)) << "level " << v << " column " << i << " block " << b;
          if (holds_start(g, c.rows, i, b, v)) {
            ASSERT_TRUE(may) << "level " << v << " column " << i << " block " << b;
          }
          if (may) admitted.push_back(static_cast<std::uint32_t>((i - 1) * per_column + b));
        }
      // The same blocks 64 at a time, from any block on.
      const std::size_t total = per_column * static_cast<std::size_t>(c.ncols - 1);
      for (std::size_t from = 0; from < total; from += 29) {
        const std::size_t n = std::min<std::size_t>(64, total - from);
        std::uint64_t expected = 0;
        for (std::size_t t = 0; t < n; ++t) {
          const std::size_t at = from + t;
          const int i = static_cast<int>(at / per_column) + 1;
          expected |= static_cast<std::uint64_t>(blocks.may_start(i, at % per_column, place)) << t;
        }
        ASSERT_EQ(blocks.may_start_64(from, n, place), expected) << "level " << v << " from block " << from;
      }
      const std::uint32_t* first = nullptr;
      std::size_t count = 0;
      ASSERT_EQ(blocks.listed(v, first, count), c.listed || std::isnan(v)) << "level " << v;
      if (std::isnan(v)) {
        EXPECT_EQ(count, 0u) << "a level that is not a number starts nowhere";
        continue;
      }
      if (!c.listed) continue;
      EXPECT_EQ(std::vector<std::uint32_t>(first, first + count), admitted) << "level " << v;
      const std::uint32_t* four_first = nullptr;
      std::size_t four_count = 0;
      ASSERT_TRUE(on_four.listed(v, four_first, four_count));
      EXPECT_EQ(std::vector<std::uint32_t>(four_first, four_first + four_count), admitted) << "level " << v;
    }
    // A value that is none of the levels has no list and may start anywhere.
    const std::uint32_t* first = nullptr;
    std::size_t count = 0;
    EXPECT_FALSE(blocks.listed(12.25f, first, count));
    EXPECT_EQ(blocks.place_of(12.25f), -1);
    EXPECT_TRUE(blocks.may_start(1, 0, -1));
  }
}

// A grid of one column or one row has no edges to start from: no blocks,
// no lists, and the build is no failure.
TEST(StartEdgeBlocks, AGridOfOneColumnOrOneRowHasNoBlocks) {
  for (auto [nc, nr] : {std::pair{1, 50}, std::pair{50, 1}, std::pair{1, 1}}) {
    TestGrid g(nc, nr);
    g.fill([](float x, float y) { return x + y; });
    const ContourLevelList levels = level_list({0.5f, 3.5f});
    const ContourGrid cg{g.ncols, g.nrows, g.x.data(), g.y.data(), g.z.data()};
    StartEdgeBlocks blocks;
    ASSERT_TRUE(blocks.build(cg, 1, &levels)) << nc << "x" << nr;
    EXPECT_EQ(blocks.blocks_per_column(), 0u) << nc << "x" << nr;
    const std::uint32_t* first = nullptr;
    std::size_t count = 0;
    EXPECT_FALSE(blocks.listed(0.5f, first, count)) << nc << "x" << nr;
  }
}

// z = column number: a level between two columns' values lies in the range
// of the blocks of the first of them alone (their own column and the next
// one), a level on a column's values in those of the column before it (its
// values are the highest there, the lowest in its own).
TEST(StartEdgeBlocks, ALevelOfAFieldRisingAlongTheRowsListsTheBlocksOfOneColumn) {
  TestGrid g(30, 40);
  g.fill([](float x, float) { return x + 1; });
  const ContourLevelList levels = level_list({10.5f, 12.0f, 0.5f, 31.0f});
  const ContourGrid cg{g.ncols, g.nrows, g.x.data(), g.y.data(), g.z.data()};
  StartEdgeBlocks blocks;
  ASSERT_TRUE(blocks.build(cg, 1, &levels));
  ASSERT_EQ(blocks.blocks_per_column(), 3u);  // rows 1-16, 17-32, 33-39
  struct Expected {
    float level;
    std::vector<std::uint32_t> blocks;
  } expected[] = {
      {10.5f, {27, 28, 29}},  // column 10
      {12.0f, {30, 31, 32}},  // column 11
      {0.5f, {}},             // below every value
      {31.0f, {}},            // above every value
  };
  for (const Expected& e : expected) {
    const std::uint32_t* first = nullptr;
    std::size_t count = 0;
    ASSERT_TRUE(blocks.listed(e.level, first, count)) << e.level;
    EXPECT_EQ(std::vector<std::uint32_t>(first, first + count), e.blocks) << e.level;
  }
}

// One level traced into memory through the given blocks.
std::vector<std::uint8_t> traced_level(TestGrid& g, const StartEdgeBlocks& blocks, float level) {
  MemoryFileSystem files;
  MemorySink sink;
  OutputTarget target{false, false};
  DxfWriter w{sink, target};
  ContourOutput out{w, files, nullptr};
  EdgeMarks marks;
  EXPECT_EQ(marks.allocate(g.ncols, g.nrows), Status::ok);
  marks.clear();
  ContourPointFile points(files);
  EXPECT_EQ(points.open(), Status::ok);
  LabelPlacer labels;
  const ContourGrid cg{g.ncols, g.nrows, g.x.data(), g.y.data(), g.z.data()};
  EXPECT_EQ(trace_level(out, points, labels, cg, marks, blocks, {level, 1}), Status::ok);
  points.close_and_remove();
  return sink.bytes();
}

// The scan of a level visits the start edges in the order of the nodes
// whatever it skips: the blocks of the lists, the blocks may_start admits
// where the lists would be too large, no blocks at all (no memory for
// them) and blocks made without the levels give the same drawing; the
// grids pass a block of 64 rows (a whole word of flags and a part of one)
// and have contours in most blocks.
TEST(StartEdgeBlocks, TheScanTracesTheSameContoursThroughListsRangesOrNoBlocks) {
  struct Case {
    const char* name;
    int ncols, nrows;
    float (*value)(float, float);
    std::vector<float> levels;
    bool listed;
  } cases[] = {
      {"hills with holes", 70, 150,
       [](float x, float y) {
         if (static_cast<int>(x * 3 + y * 7) % 41 == 0) return kMissingValue;
         return 50 + 30 * std::sin(x / 6) * std::cos(y / 9) + 0.1f * y;
       },
       {35, 50.5f, 62, 79}, true},
      {"ripples across every block", 40, 130,
       [](float x, float y) { return 50 + 49 * std::sin(x * 1.3f) * std::cos(y * 1.7f); },
       {10, 20, 30, 40, 50, 60, 70, 80, 90}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGrid g(c.ncols, c.nrows);
    g.fill(c.value);
    const ContourLevelList levels = level_list(c.levels);
    const ContourGrid cg{g.ncols, g.nrows, g.x.data(), g.y.data(), g.z.data()};
    StartEdgeBlocks listed, without_levels, none;
    ASSERT_TRUE(listed.build(cg, 1, &levels));
    ASSERT_TRUE(without_levels.build(cg, 1));
    for (float v : c.levels) {
      const std::uint32_t* first = nullptr;
      std::size_t count = 0;
      ASSERT_EQ(listed.listed(v, first, count), c.listed) << "level " << v;
      const std::vector<std::uint8_t> everywhere = traced_level(g, none, v);
      EXPECT_GT(everywhere.size(), 1000u) << "level " << v << " draws contours";
      EXPECT_EQ(traced_level(g, listed, v), everywhere) << "level " << v;
      EXPECT_EQ(traced_level(g, without_levels, v), everywhere) << "level " << v;
    }
  }
}

}  // namespace
}  // namespace vrk::test
