#include "contour/edge_marks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace vrk::test {
namespace {

TEST(EdgeMarks, EdgesOfANodeLieSideBySideInTheOrderOfTheNodes) {
  EdgeMarks marks;
  ASSERT_EQ(marks.allocate(4, 3), Status::ok);
  // Node (i, j) is the ((i - 1) * 3 + (j - 1))-th; its row edge first.
  EXPECT_EQ(marks.index({1, 1, 1}), 0u);
  EXPECT_EQ(marks.index({1, 1, 2}), 1u);
  EXPECT_EQ(marks.index({1, 2, 1}), 2u);
  EXPECT_EQ(marks.index({2, 1, 1}), 6u);
  EXPECT_EQ(marks.index({4, 3, 2}), 23u);
  EXPECT_EQ(marks.allocate(0, 3), Status::failed);
  EXPECT_FALSE(marks.usable());
}

TEST(EdgeMarks, SettlingTurnsOnlyTheFirstPassMarks) {
  // 1024 x 600 nodes: the row edges alone (614400) are more than the first
  // pass remembers (524288), so the second case settles by the sweep.
  for (int columns : {5, 1024}) {
    const int rows = columns == 5 ? 5 : 600;
    EdgeMarks marks;
    ASSERT_EQ(marks.allocate(columns, rows), Status::ok);
    marks.clear();
    marks.set({2, 2, 2}, 1);
    for (int i = 1; i <= columns; ++i)
      for (int j = 1; j <= rows; ++j) marks.set({i, j, 1}, 2);
    marks.settle(0);
    EXPECT_EQ(marks.at({1, 1, 1}), 0) << columns;
    EXPECT_EQ(marks.at({columns, rows, 1}), 0) << columns;
    EXPECT_EQ(marks.at({2, 2, 2}), 1) << columns;

    // Settling for good keeps the edges the contour crossed.
    marks.set({3, 1, 1}, 2);
    marks.set({3, 2, 2}, 2);
    marks.settle(1);
    EXPECT_EQ(marks.at({3, 1, 1}), 1) << columns;
    EXPECT_EQ(marks.at({3, 2, 2}), 1) << columns;
    EXPECT_EQ(marks.at({3, 2, 1}), 0) << columns;

    marks.clear();
    EXPECT_EQ(marks.at({2, 2, 2}), 0) << columns;
    EXPECT_EQ(marks.at({3, 1, 1}), 0) << columns;
  }
}

TEST(EdgeMarks, ClearingUndoesEveryMarkWhicheverWayItDoes) {
  // 37 x 29 nodes, 2146 marks, cleared 300 times: the tags run out after
  // 126 clears and the grid is zeroed then.  Marks near the first and at the
  // last edge, settled both ways; on 1024 x 600 nodes the first pass passes
  // the bound of the list (see above) and the sweep settles it.
  for (MarkClearing clearing : {MarkClearing::new_tag, MarkClearing::whole_grid}) {
    for (int columns : {37, 1024}) {
      const int rows = columns == 37 ? 29 : 600;
      EdgeMarks marks;
      ASSERT_EQ(marks.allocate(columns, rows, clearing), Status::ok);
      const std::size_t size = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) * 2;
      for (int level = 0; level < (columns == 37 ? 300 : 3); ++level) {
        marks.clear();
        std::size_t left = 0;
        for (std::size_t k = 0; k < size; ++k) left += marks.at(k) != 0;
        ASSERT_EQ(left, 0u) << columns << " level " << level;
        marks.set({1, 1, 2}, 1);
        marks.set({2, 4, 1}, 2);
        marks.set({columns, rows, 2}, 2);
        if (columns == 1024)
          for (int i = 1; i <= columns; ++i)
            for (int j = 1; j <= rows; ++j) marks.set({i, j, 1}, 2);
        EXPECT_EQ(marks.at({2, 4, 1}), 2);
        marks.settle(level % 2 == 1 ? 0 : 1);
        EXPECT_EQ(marks.at({1, 1, 2}), 1);
        EXPECT_EQ(marks.at({2, 4, 1}), level % 2 == 1 ? 0 : 1);
        EXPECT_EQ(marks.at({columns, rows, 2}), level % 2 == 1 ? 0 : 1);
        marks.set({3 + level / rows, level % rows + 1, 2}, 2);  // an edge of its own
      }
    }
  }
}

// A mark reads as 0 on a page no mark was set on without the page being
// read: marks set every 4093 edges (a different place in each page, the
// first and last bytes of pages among them) and beside them read back as
// set, every other edge as 0, through settling by the list and by the
// sweep and through clearing either way.
TEST(EdgeMarks, MarksSpreadOverManyPagesReadBackExactlyWhereSet) {
  constexpr int kColumns = 700, kRows = 800;  // 1.12 MB of marks, 273 pages
  const std::size_t size = std::size_t{kColumns} * kRows * 2;
  auto edge_of = [](std::size_t index) {
    const std::size_t node = index / 2;
    return GridEdge{static_cast<int>(node / kRows) + 1, static_cast<int>(node % kRows) + 1,
                    static_cast<int>(index % 2) + 1};
  };
  for (MarkClearing clearing : {MarkClearing::new_tag, MarkClearing::whole_grid}) {
    EdgeMarks marks;
    ASSERT_EQ(marks.allocate(kColumns, kRows, clearing), Status::ok);
    for (int level = 0; level < 130; ++level) {
      marks.clear();
      // From the level's own place on, so that the marks of one level lie
      // where the last one had none.
      std::vector<std::size_t> set;
      for (std::size_t k = static_cast<std::size_t>(level) * 31; k < size; k += 4093) set.push_back(k);
      for (std::size_t k : set) marks.set(edge_of(k), 2);
      // 274 first-pass marks fit the list; on every tenth level a pass of
      // more edges than the list holds sends the settling to the sweep.
      if (level % 10 == 0)
        for (std::size_t k = 0; k < (std::size_t{1} << 19) + 1; ++k) marks.set(edge_of(set[0]), 2);
      marks.settle(1);
      std::size_t found = 0;
      for (std::size_t k = 0; k < size; ++k) found += marks.at(k) == 1;
      ASSERT_EQ(found, set.size()) << "level " << level;
      for (std::size_t k : set) {
        ASSERT_EQ(marks.at(k), 1) << "edge " << k << " level " << level;
        if (k > 0) {
          ASSERT_EQ(marks.at(k - 1), 0) << "edge " << k - 1 << " level " << level;
        }
        if (k + 1 < size) {
          ASSERT_EQ(marks.at(k + 1), 0) << "edge " << k + 1 << " level " << level;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vrk::test
