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

// How clear() undoes the marks: by a new tag, so that the marks of earlier
// tags read as 0 without being touched (the whole grid is zeroed only when
// the tags run out), or by zeroing the whole grid each time.
enum class MarkClearing { new_tag, whole_grid };

// One byte per edge, two per node, in the order of the nodes: 0 not
// crossed, 2 crossed by the contour's first pass, 1 crossed for good.  The
// edges a first pass marks are remembered (up to a bound; beyond it the
// whole grid is swept), so that settling them costs what the contour costs.
// A byte holds the tag of the clear it was set after and whether it is a
// first-pass mark; a byte of another tag is a 0, so that clearing costs
// nothing for the levels of a drawing.
//
// The marks start as zeroed memory that the system gives page by page as
// it is first used.  A mark on a page no mark was ever set on reads as 0
// without being read: a read would have the system lend the page a shared
// page of zeros, and the first mark set there would then replace it, which
// on a process of several threads stops every other thread's processor
// for the replaced address.  Clearing and sweeping leave such pages
// alone too.
class EdgeMarks {
 public:
  EdgeMarks() = default;
  // Status::failed when the memory cannot be had.
  [[nodiscard]] Status allocate(int ncols, int nrows, MarkClearing clearing = MarkClearing::new_tag);
  void release();
  bool usable() const { return marks_ != nullptr; }

  // Every mark 0.
  void clear();
  std::uint8_t at(const GridEdge& e) const { return at(index(e)); }
  std::uint8_t at(std::size_t index) const {
    if (!written(index)) return 0;
    const std::uint8_t b = marks_[index];
    return (b >> 1) == tag_ ? static_cast<std::uint8_t>(1 + (b & 1)) : 0;
  }
  void set(const GridEdge& e, std::uint8_t m);
  // The cache line of the edge's mark asked for ahead of its use.
  [[gnu::always_inline]] void prefetch(const GridEdge& e) const { __builtin_prefetch(marks_.get() + index(e)); }
  // Every mark 2 becomes `to` (0 or 1).
  void settle(std::uint8_t to);
  std::size_t index(const GridEdge& e) const {
    return (static_cast<std::size_t>(e.i - 1) * static_cast<std::size_t>(nrows_) + static_cast<std::size_t>(e.j - 1)) *
               2 +
           static_cast<std::size_t>(e.k - 1);
  }

 private:
  // The pages of the marks, counted from the one the first mark lies on.
  static constexpr std::size_t kPage = 4096;
  std::size_t page_of(std::size_t index) const { return (page_offset_ + index) / kPage; }
  bool written(std::size_t index) const {
    const std::size_t p = page_of(index);
    return (written_[p / 64] >> (p % 64) & 1) != 0;
  }
  // The marks of the pages written, from..end, in turn.
  template <typename F>
  void each_written_run(F f);
  // The byte of mark m (0, 1, 2) under the current tag.
  std::uint8_t byte_of(std::uint8_t m) const {
    return m == 0 ? 0 : static_cast<std::uint8_t>(tag_ << 1 | (m == 2 ? 1 : 0));
  }

  int ncols_ = 0, nrows_ = 0;
  std::size_t size_ = 0;
  Memory<std::uint8_t> marks_;
  // The place of the first mark in its page, and a bit for each page that
  // a mark was set on (or that was cleared whole).
  std::size_t page_offset_ = 0;
  Memory<std::uint64_t> written_;
  MarkClearing clearing_ = MarkClearing::new_tag;
  // From 1 to 127; a zeroed byte belongs to no tag.
  unsigned tag_ = 1;
  Memory<std::uint32_t> pending_;
  std::size_t pending_capacity_ = 0;
  std::size_t pending_count_ = 0;
  bool pending_overflow_ = false;
};

}  // namespace vrk
