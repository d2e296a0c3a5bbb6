// The start-edge ranges (start_edge_blocks.h).

#include "contour/start_edge_blocks.h"

#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "base/status.h"
#include "contour/column_ranges.h"
#include "contour/start_edge_flags.h"

namespace vrk {
namespace {

// A value the start edges take into a block's range.
inline bool in_range(float z) { return z != kMissingValue && z == z; }

}  // namespace

bool StartEdgeBlocks::build(const ContourGrid& grid, int threads) {
  low_.reset();
  high_.reset();
  if (grid.ncols < 2 || grid.nrows < 2) return true;
  const std::size_t run = static_cast<std::size_t>(grid.nrows - 1);
  const std::size_t columns = static_cast<std::size_t>(grid.ncols - 1);
  rows_ = static_cast<int>(kFlagBlock);
  while ((run + static_cast<std::size_t>(rows_) - 1) / static_cast<std::size_t>(rows_) * columns * 8 >
         (std::size_t{4} << 20))
    rows_ *= 2;
  const std::size_t rows = static_cast<std::size_t>(rows_);
  per_column_ = (run + rows - 1) / rows;
  low_ = try_allocate<float>(per_column_ * columns);
  high_ = try_allocate<float>(per_column_ * columns);
  if (low_ == nullptr || high_ == nullptr) {
    low_.reset();
    high_.reset();
    return false;
  }
  const std::size_t fewest = std::max<std::size_t>(1, kNodesForAThread / static_cast<std::size_t>(grid.nrows));
  for_ranges(threads, columns, fewest, [&](std::size_t first, std::size_t end) { build_columns(grid, first, end); });
  return true;
}

void StartEdgeBlocks::build_columns(const ContourGrid& grid, std::size_t first, std::size_t end) {
  const std::size_t run = static_cast<std::size_t>(grid.nrows - 1);
  const std::size_t rows = static_cast<std::size_t>(rows_);
  const std::size_t n = static_cast<std::size_t>(grid.nrows);
  for (std::size_t i = first; i < end; ++i) {
    const float* col = grid.z + i * n;
    const float* next = col + n;
    for (std::size_t b = 0; b < per_column_; ++b) {
      const std::size_t j0 = b * rows, j1 = std::min(j0 + rows, run);
      // An empty range (low above high) when no value has data.
      float low = INFINITY, high = -INFINITY;
      auto take = [&](float z) {
        if (!in_range(z)) return;
        low = std::min(low, z);
        high = std::max(high, z);
      };
      for (std::size_t j = j0; j < j1; ++j) {
        take(col[j]);
        take(next[j]);
      }
      take(col[j1]);
      // A start edge has one end below the level and one not: the lowest
      // value lies below it and the highest not.
      low_[i * per_column_ + b] = low;
      high_[i * per_column_ + b] = high;
    }
  }
}

}  // namespace vrk
