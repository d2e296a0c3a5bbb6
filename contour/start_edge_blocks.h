#pragma once
// The ranges of the start edges' values by blocks of rows, which let the
// scan of a level skip the blocks it cannot start a contour in.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/status.h"
#include "contour/contour_grid.h"
#include "contour/contour_levels.h"

namespace vrk {

// The range of the values along the start edges of each block of rows of
// a column (the edges from the nodes of the block along the row and up the
// column), made once per drawing: a level outside a block's range starts
// no contour there, and the scan of that level skips the block.  Blocks of
// 64 rows, longer ones for a grid so large that the ranges would pass 4 MB.
//
// Given the levels, the blocks each level may start in are listed too, in
// the order of the scan (column after column, block after block), so that
// the scan of a level visits those alone instead of asking every block of
// the grid: on a smooth field a level meets a few blocks of each column.
// The lists are kept only while they take no more room than the ranges;
// beyond that (a field rising and falling across every block) the scan
// asks every block.
class StartEdgeBlocks {
 public:
  // False when the memory cannot be had; the scan then looks at every block.
  // The columns are cut among `threads` threads.
  [[nodiscard]] bool build(const ContourGrid& grid, int threads = 1, const ContourLevelList* levels = nullptr);
  int rows() const { return rows_; }
  std::size_t blocks_per_column() const { return per_column_; }
  // The blocks (column i from 1, block b) as i - 1 times blocks_per_column()
  // plus b, those `level` may start in, in the order of the scan; false
  // where no list was made for that level (the scan then asks may_start of
  // every block).
  bool listed(float level, const std::uint32_t*& first, std::size_t& count) const;
  // Whether block b of column i may hold a start edge of `level`.
  bool may_start(int i, std::size_t b, float level) const {
    if (low_ == nullptr) return true;
    const std::size_t at = static_cast<std::size_t>(i - 1) * per_column_ + b;
    return low_[at] < level && level <= high_[at];
  }

 private:
  // The ranges of columns first .. end - 1 (from 0).
  void build_columns(const ContourGrid& grid, std::size_t first, std::size_t end);
  // The lists of the distinct level values, in rising order.
  void list_levels(const ContourLevelList& levels);
  int rows_ = 64;
  std::size_t per_column_ = 0;
  std::size_t total_blocks_ = 0;
  Memory<float> low_, high_;
  // Distinct level values, rising; list k of value k runs from
  // list_start_[k] to list_start_[k + 1] in listed_.
  float values_[kMaxContourLevels] = {};
  std::size_t value_count_ = 0;
  std::size_t list_start_[kMaxContourLevels + 1] = {};
  Memory<std::uint32_t> listed_;
};

}  // namespace vrk
