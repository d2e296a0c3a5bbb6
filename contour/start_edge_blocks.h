#pragma once
// The blocks of rows a level may start a contour in, which let the scan of
// a level visit those alone.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/status.h"
#include "contour/contour_grid.h"
#include "contour/contour_levels.h"

namespace vrk {

// Made once per drawing for its levels.  Each block of rows of a column
// (the start edges from the nodes of the block along the row and up the
// column) holds the places, among the drawing's distinct level values in
// rising order, of the levels that lie in the range of the block's values:
// a level outside that range starts no contour there.  The range of a
// block is the union of those of its column and of the next one over the
// rows of the block and the one above it (wider than the edges' own, which
// only costs a look at the block).  Blocks of 16 rows: a level crossing a
// column on a smooth field meets one or two of them; longer ones for a grid
// so large that the places would pass `limit` bytes.
//
// The blocks each level may start in are listed too, in the order of the
// scan (column after column, block after block).  The lists are kept only
// while they take no more room than four entries a block; beyond that (a
// field rising and falling across every block) the scan asks may_start of
// every block.
class StartEdgeBlocks {
 public:
  // The places' limit of a drawing: 4 MB.
  static constexpr std::size_t kPlacesLimit = std::size_t{4} << 20;
  // The rows of a block where the limit allows.
  static constexpr int kBlockRows = 16;

  // False when the memory cannot be had; the scan then looks at every
  // block, as it does for every level without `levels`.  The columns are
  // cut among `threads` threads.
  [[nodiscard]] bool build(const ContourGrid& grid, int threads = 1, const ContourLevelList* levels = nullptr,
                           std::size_t limit = kPlacesLimit);
  int rows() const { return rows_; }
  std::size_t blocks_per_column() const { return per_column_; }
  // The blocks (column i from 1, block b) as i - 1 times blocks_per_column()
  // plus b, those `level` may start in, in the order of the scan; false
  // where no list was made for that level (the scan then asks may_start of
  // every block).  A level that is not a number starts nowhere: an empty
  // list.
  bool listed(float level, const std::uint32_t*& first, std::size_t& count) const;
  // The place of `level` among the drawing's levels, for may_start; -1 for
  // a value that is none of them (it may start anywhere).
  int place_of(float level) const;
  // Whether block b of column i may hold a start edge of the level at
  // `place`.
  bool may_start(int i, std::size_t b, int place) const {
    if (place < 0 || first_ == nullptr) return true;
    const std::size_t at = static_cast<std::size_t>(i - 1) * per_column_ + b;
    return first_[at] <= place && place < end_[at];
  }
  // may_start of the `count` blocks (at most 64) of the scan from block
  // `at` (column i from 1, block b: i - 1 times blocks_per_column() plus b)
  // as bits, the first block the lowest; every bit set where no places
  // were made.
  std::uint64_t may_start_64(std::size_t at, std::size_t count, int place) const;

 private:
  // The places of columns first .. end - 1 (from 0), each over its own
  // values.
  void place_columns(const ContourGrid& grid, std::size_t first, std::size_t end);
  // The lists of the distinct level values.
  void list_levels();
  int rows_ = kBlockRows;
  std::size_t per_column_ = 0;
  std::size_t total_blocks_ = 0;
  // Block at of the scan may start the levels of places first_[at] ..
  // end_[at] - 1 (none where first_ is not below end_).
  Memory<std::uint8_t> first_, end_;
  // Distinct level values that are numbers, rising; list k of value k
  // runs from list_start_[k] to list_start_[k + 1] in listed_.
  float values_[kMaxContourLevels] = {};
  std::size_t value_count_ = 0;
  bool lists_ = false;
  std::size_t list_start_[kMaxContourLevels + 1] = {};
  Memory<std::uint32_t> listed_;
};

}  // namespace vrk
