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

// How clear() finds the marks to undo: by the lines of marks changed since
// the last clear, or by zeroing the whole grid (also what happens when the
// memory for the lines cannot be had).
enum class MarkClearing { changed_lines, whole_grid };

// One byte per edge, two per node, in the order of the nodes: 0 not
// crossed, 2 crossed by the contour's first pass, 1 crossed for good.  The
// edges a first pass marks are remembered (up to a bound; beyond it the
// whole grid is swept), so that settling them costs what the contour costs.
// Every line of kMarkLine marks that a mark was set in since the last clear
// is flagged, so that clearing costs what the level's contours cost, not
// what the grid costs.
class EdgeMarks {
 public:
  static constexpr std::size_t kMarkLine = 64;

  EdgeMarks() = default;
  // False when the memory cannot be had.
  [[nodiscard]] Status allocate(int ncols, int nrows, MarkClearing clearing = MarkClearing::changed_lines);
  void release();
  bool usable() const { return marks_ != nullptr; }

  // Every mark 0.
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
  // One flag per line of marks, null when the whole grid is zeroed.
  std::unique_ptr<std::uint8_t[]> changed_;
  std::size_t lines_ = 0;
  std::unique_ptr<std::uint32_t[]> pending_;
  std::size_t pending_capacity_ = 0;
  std::size_t pending_count_ = 0;
  bool pending_overflow_ = false;
};

}  // namespace vrk
