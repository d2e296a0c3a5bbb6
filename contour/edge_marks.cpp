#include "contour/edge_marks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/status.h"

namespace vrk {

namespace {
// Edges remembered per first pass before the settling sweeps the grid: 2 MB.
constexpr std::size_t kPendingEdges = std::size_t{1} << 19;
// The last tag a byte can hold beside its first-pass bit.
constexpr unsigned kLastTag = 127;
}  // namespace

Status EdgeMarks::allocate(int ncols, int nrows, MarkClearing clearing) {
  release();
  if (ncols < 1 || nrows < 1) return Status::failed;
  ncols_ = ncols;
  nrows_ = nrows;
  size_ = static_cast<std::size_t>(ncols) * static_cast<std::size_t>(nrows) * 2;
  marks_ = try_allocate<std::uint8_t>(size_);
  if (marks_ != nullptr) {
    page_offset_ = reinterpret_cast<std::uintptr_t>(marks_.get()) % kPage;
    written_ = try_allocate<std::uint64_t>(page_of(size_ - 1) / 64 + 1);
  }
  if (marks_ == nullptr || written_ == nullptr) {
    release();
    return Status::failed;
  }
  clearing_ = clearing;
  tag_ = 1;
  // Without the list the sweep alone settles the marks.
  if (size_ <= UINT32_MAX) pending_ = try_allocate<std::uint32_t>(kPendingEdges);
  pending_capacity_ = pending_ != nullptr ? kPendingEdges : 0;
  pending_count_ = 0;
  pending_overflow_ = false;
  return Status::ok;
}

void EdgeMarks::release() {
  marks_.reset();
  written_.reset();
  pending_.reset();
  pending_capacity_ = pending_count_ = size_ = 0;
}

template <typename F>
void EdgeMarks::each_written_run(F f) {
  if (size_ == 0) return;
  const std::size_t pages = page_of(size_ - 1) + 1;
  for (std::size_t p = 0; p < pages; ++p) {
    if ((written_[p / 64] >> (p % 64) & 1) == 0) continue;
    const std::size_t from = p == 0 ? 0 : p * kPage - page_offset_;
    f(from, std::min(size_, (p + 1) * kPage - page_offset_));
  }
}

void EdgeMarks::clear() {
  if (clearing_ == MarkClearing::whole_grid || tag_ == kLastTag) {
    // A page never written holds zeros still.
    std::uint8_t* m = marks_.get();
    each_written_run([m](std::size_t from, std::size_t end) { std::memset(m + from, 0, end - from); });
    tag_ = 1;
  } else {
    ++tag_;
  }
  pending_count_ = 0;
  pending_overflow_ = false;
}

void EdgeMarks::set(const GridEdge& e, std::uint8_t m) {
  const std::size_t at = index(e);
  const std::size_t p = page_of(at);
  written_[p / 64] |= std::uint64_t{1} << (p % 64);
  marks_[at] = byte_of(m);
  if (m != 2) return;
  if (pending_count_ < pending_capacity_)
    pending_[pending_count_++] = static_cast<std::uint32_t>(at);
  else
    pending_overflow_ = true;
}

void EdgeMarks::settle(std::uint8_t to) {
  const std::uint8_t first = byte_of(2), settled = byte_of(to);
  if (pending_overflow_) {
    std::uint8_t* m = marks_.get();
    each_written_run([&](std::size_t from, std::size_t end) {
      for (std::size_t k = from; k < end; ++k) m[k] = m[k] == first ? settled : m[k];
    });
  } else {
    for (std::size_t k = 0; k < pending_count_; ++k) {
      std::uint8_t& m = marks_[pending_[k]];
      if (m == first) m = settled;
    }
  }
  pending_count_ = 0;
  pending_overflow_ = false;
}

}  // namespace vrk
