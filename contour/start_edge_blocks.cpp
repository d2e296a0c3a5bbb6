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

bool StartEdgeBlocks::build(const ContourGrid& grid, int threads, const ContourLevelList* levels) {
  low_.reset();
  high_.reset();
  listed_.reset();
  value_count_ = 0;
  total_blocks_ = 0;
  if (grid.ncols < 2 || grid.nrows < 2) return true;
  const std::size_t run = static_cast<std::size_t>(grid.nrows - 1);
  const std::size_t columns = static_cast<std::size_t>(grid.ncols - 1);
  rows_ = static_cast<int>(kFlagBlock);
  while ((run + static_cast<std::size_t>(rows_) - 1) / static_cast<std::size_t>(rows_) * columns * 8 >
         (std::size_t{4} << 20))
    rows_ *= 2;
  const std::size_t rows = static_cast<std::size_t>(rows_);
  per_column_ = (run + rows - 1) / rows;
  total_blocks_ = per_column_ * columns;
  low_ = try_allocate<float>(total_blocks_);
  high_ = try_allocate<float>(total_blocks_);
  if (low_ == nullptr || high_ == nullptr) {
    low_.reset();
    high_.reset();
    return false;
  }
  const std::size_t fewest = std::max<std::size_t>(1, kNodesForAThread / static_cast<std::size_t>(grid.nrows));
  for_ranges(threads, columns, fewest, [&](std::size_t first, std::size_t end) { build_columns(grid, first, end); });
  if (levels != nullptr) list_levels(*levels);
  return true;
}

void StartEdgeBlocks::list_levels(const ContourLevelList& levels) {
  // A level that is not a finite number starts nowhere a list could say:
  // the scan asks may_start.
  std::size_t m = 0;
  for (int l = 0; l < levels.count; ++l) {
    const float v = levels.levels[static_cast<std::size_t>(l)].value;
    if (!std::isfinite(v)) return;
    values_[m++] = v;
  }
  std::sort(values_, values_ + m);
  m = static_cast<std::size_t>(std::unique(values_, values_ + m) - values_);
  if (m == 0) return;
  // A block may start the levels v with low < v <= high: the values from
  // the first above low to the last not above high.
  const float* begin = values_;
  const float* end = values_ + m;
  auto first_of = [&](std::size_t at) { return static_cast<std::size_t>(std::upper_bound(begin, end, low_[at]) - begin); };
  auto end_of = [&](std::size_t at) { return static_cast<std::size_t>(std::upper_bound(begin, end, high_[at]) - begin); };
  std::size_t counts[kMaxContourLevels + 1] = {};
  std::size_t total = 0;
  // Room for the lists: that of the ranges (two reals a block).
  const std::size_t room = total_blocks_ * 2;
  for (std::size_t at = 0; at < total_blocks_; ++at) {
    const std::size_t a = first_of(at), b = end_of(at);
    if (a >= b) continue;
    for (std::size_t k = a; k < b; ++k) ++counts[k];
    total += b - a;
    if (total > room) return;
  }
  listed_ = try_allocate<std::uint32_t>(total);
  if (listed_ == nullptr) return;
  list_start_[0] = 0;
  for (std::size_t k = 0; k < m; ++k) list_start_[k + 1] = list_start_[k] + counts[k];
  std::size_t fill[kMaxContourLevels] = {};
  for (std::size_t k = 0; k < m; ++k) fill[k] = list_start_[k];
  for (std::size_t at = 0; at < total_blocks_; ++at) {
    const std::size_t a = first_of(at), b = end_of(at);
    for (std::size_t k = a; k < b; ++k) listed_[fill[k]++] = static_cast<std::uint32_t>(at);
  }
  value_count_ = m;
}

bool StartEdgeBlocks::listed(float level, const std::uint32_t*& first, std::size_t& count) const {
  if (value_count_ == 0) return false;
  const float* at = std::lower_bound(values_, values_ + value_count_, level);
  if (at == values_ + value_count_ || *at != level) return false;
  const std::size_t k = static_cast<std::size_t>(at - values_);
  first = listed_.get() + list_start_[k];
  count = list_start_[k + 1] - list_start_[k];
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
