#pragma once
// The ranges of the start edges' values by blocks of rows, which let the
// scan of a level skip the blocks it cannot start a contour in.

#include <cstddef>
#include <memory>

#include "base/status.h"
#include "contour/contour_grid.h"

namespace vrk {

// The range of the values along the start edges of each block of rows of
// a column (the edges from the nodes of the block along the row and up the
// column), made once per drawing: a level outside a block's range starts
// no contour there, and the scan of that level skips the block.  Blocks of
// 64 rows, longer ones for a grid so large that the ranges would pass 4 MB.
class StartEdgeBlocks {
 public:
  // False when the memory cannot be had; the scan then looks at every block.
  // The columns are cut among `threads` threads.
  [[nodiscard]] bool build(const ContourGrid& grid, int threads = 1);
  int rows() const { return rows_; }
  // Whether block b of column i may hold a start edge of `level`.
  bool may_start(int i, std::size_t b, float level) const {
    if (low_ == nullptr) return true;
    const std::size_t at = static_cast<std::size_t>(i - 1) * per_column_ + b;
    return low_[at] < level && level <= high_[at];
  }

 private:
  // The ranges of columns first .. end - 1 (from 0).
  void build_columns(const ContourGrid& grid, std::size_t first, std::size_t end);
  int rows_ = 64;
  std::size_t per_column_ = 0;
  Memory<float> low_, high_;
};

}  // namespace vrk
