#include "contour/edge_marks.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vrk::test
