#pragma once
// The marks a contour leaves on the grid edges it crosses, so that the
// start-edge scan does not trace the same contour twice and a contour knows
// when it has closed.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/status.h"

namespace vrk {

// An edge of the grid: k = 1 from node (i, j) to (i+1, j), k = 2 from
// (i, j) to (i, j+1).
struct GridEdge {
  int i = 1, j = 1, k = 1;
};

// One byte per edge, two per node, in the order of the nodes: 0 not
// crossed, 2 crossed by the contour's first pass, 1 crossed for good.  The
// edges a first pass marks are remembered (up to a bound; beyond it the
// whole grid is swept), so that settling them costs what the contour costs.
class EdgeMarks {
 public:
  EdgeMarks() = default;
  // False when the memory cannot be had.
  [[nodiscard]] Status allocate(int ncols, int nrows);
  void release();
  bool usable() const { return marks_ != nullptr; }

  void clear();
  std::uint8_t at(const GridEdge& e) const { return marks_[index(e)]; }
  std::uint8_t at(std::size_t index) const { return marks_[index]; }
  void set(const GridEdge& e, std::uint8_t m);
  // Every mark 2 becomes `to` (0 or 1).
  void settle(std::uint8_t to);
  std::size_t index(const GridEdge& e) const {
    return (static_cast<std::size_t>(e.i - 1) * static_cast<std::size_t>(nrows_) + static_cast<std::size_t>(e.j - 1)) *
               2 +
           static_cast<std::size_t>(e.k - 1);
  }

 private:
  int ncols_ = 0, nrows_ = 0;
  std::size_t size_ = 0;
  std::unique_ptr<std::uint8_t[]> marks_;
  std::unique_ptr<std::uint32_t[]> pending_;
  std::size_t pending_capacity_ = 0;
  std::size_t pending_count_ = 0;
  bool pending_overflow_ = false;
};

}  // namespace vrk
