// The blocks a level may start in (start_edge_blocks.h).

#include "contour/start_edge_blocks.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "base/status.h"
#include "contour/column_ranges.h"

namespace vrk {
namespace {

// The place of a block without data: above every place, so that the union
// with a block of data is that block's.
constexpr std::uint8_t kNoPlace = 0xff;
static_assert(kMaxContourLevels < kNoPlace, "a place of a level in a byte");

// The count of values[0 .. m - 1] not above x, looked for first beside
// `hint` (the answer for the block below, which on a smooth field is the
// answer again or next to it), and kept there for the next block.
inline std::size_t count_not_above(const float* values, std::size_t m, float x, std::size_t& hint) {
  std::size_t k = hint;
  if (k < m && values[k] <= x) {
    ++k;
    if (k < m && values[k] <= x) k = static_cast<std::size_t>(std::upper_bound(values + k, values + m, x) - values);
  } else if (k > 0 && values[k - 1] > x) {
    --k;
    if (k > 0 && values[k - 1] > x) k = static_cast<std::size_t>(std::upper_bound(values, values + k, x) - values);
  }
  hint = k;
  return k;
}

// The lowest and the highest of z[0 .. n - 1] with data (not the missing
// value, not NaN); low above high when none has.  Four at a time: the
// minimum of (z, low) keeps low where z is NaN, as the maximum keeps high,
// so only the missing value needs a mask.
struct Range {
  float low = INFINITY, high = -INFINITY;
};
inline Range range_of(const float* z, std::size_t n) {
  const __m128 missing = _mm_set1_ps(kMissingValue), inf = _mm_set1_ps(INFINITY), minus_inf = _mm_set1_ps(-INFINITY);
  __m128 low = inf, high = minus_inf;
  std::size_t j = 0;
  for (; j + 4 <= n; j += 4) {
    const __m128 v = _mm_loadu_ps(z + j);
    const __m128 none = _mm_cmpeq_ps(v, missing);
    const __m128 kept = _mm_andnot_ps(none, v);
    low = _mm_min_ps(_mm_or_ps(kept, _mm_and_ps(none, inf)), low);
    high = _mm_max_ps(_mm_or_ps(kept, _mm_and_ps(none, minus_inf)), high);
  }
  low = _mm_min_ps(low, _mm_movehl_ps(low, low));
  low = _mm_min_ss(low, _mm_shuffle_ps(low, low, 1));
  high = _mm_max_ps(high, _mm_movehl_ps(high, high));
  high = _mm_max_ss(high, _mm_shuffle_ps(high, high, 1));
  Range r{_mm_cvtss_f32(low), _mm_cvtss_f32(high)};
  for (; j < n; ++j) {
    const float v = z[j];
    if (v == kMissingValue || v != v) continue;
    r.low = std::min(r.low, v);
    r.high = std::max(r.high, v);
  }
  return r;
}

}  // namespace

bool StartEdgeBlocks::build(const ContourGrid& grid, int threads, const ContourLevelList* levels, std::size_t limit) {
  first_.reset();
  end_.reset();
  listed_.reset();
  lists_ = false;
  value_count_ = 0;
  total_blocks_ = 0;
  per_column_ = 0;
  // The distinct level values that are numbers, rising; a level that is
  // not a number starts nowhere.
  std::size_t m = 0;
  for (int l = 0; levels != nullptr && l < levels->count; ++l) {
    const float v = levels->levels[static_cast<std::size_t>(l)].value;
    if (v == v) values_[m++] = v;
  }
  std::sort(values_, values_ + m);
  value_count_ = static_cast<std::size_t>(std::unique(values_, values_ + m) - values_);
  if (grid.ncols < 2 || grid.nrows < 2) return true;
  const std::size_t run = static_cast<std::size_t>(grid.nrows - 1);
  const std::size_t ncols = static_cast<std::size_t>(grid.ncols);
  // Blocks of more rows than the column has hold them all: no more
  // doubling past that.
  std::size_t rows = kBlockRows;
  while ((run + rows - 1) / rows * ncols * 2 > limit && rows < run) rows *= 2;
  rows_ = static_cast<int>(std::min(rows, std::size_t{1} << 30));
  rows = static_cast<std::size_t>(rows_);
  per_column_ = (run + rows - 1) / rows;
  // Each column's own places first, then those of each block of the scan
  // (columns 1 .. ncols - 1) in their stead.
  first_ = try_allocate<std::uint8_t>(per_column_ * ncols);
  end_ = try_allocate<std::uint8_t>(per_column_ * ncols);
  if (first_ == nullptr || end_ == nullptr) {
    first_.reset();
    end_.reset();
    return false;
  }
  total_blocks_ = per_column_ * (ncols - 1);
  const std::size_t fewest = std::max<std::size_t>(1, kNodesForAThread / static_cast<std::size_t>(grid.nrows));
  for_ranges(threads, ncols, fewest, [&](std::size_t first, std::size_t end) { place_columns(grid, first, end); });
  list_levels();
  return true;
}

void StartEdgeBlocks::place_columns(const ContourGrid& grid, std::size_t first, std::size_t end) {
  const std::size_t run = static_cast<std::size_t>(grid.nrows - 1);
  const std::size_t rows = static_cast<std::size_t>(rows_);
  const std::size_t n = static_cast<std::size_t>(grid.nrows);
  const std::size_t m = value_count_;
  for (std::size_t c = first; c < end; ++c) {
    const float* col = grid.z + c * n;
    std::size_t low_hint = 0, high_hint = 0;
    for (std::size_t b = 0; b < per_column_; ++b) {
      const std::size_t j0 = b * rows, j1 = std::min(j0 + rows, run);
      // The block's rows and the one above: the values of its edges up
      // the column and of the next column's edges along the row.
      const Range r = range_of(col + j0, j1 - j0 + 1);
      const std::size_t at = c * per_column_ + b;
      if (r.low > r.high) {
        first_[at] = kNoPlace;
        end_[at] = 0;
        continue;
      }
      // A start edge has one end below the level and one not: the levels v
      // with low < v <= high, the places from the count of values not
      // above low to the count not above high.
      first_[at] = static_cast<std::uint8_t>(count_not_above(values_, m, r.low, low_hint));
      end_[at] = static_cast<std::uint8_t>(count_not_above(values_, m, r.high, high_hint));
    }
  }
}

namespace {

// The blocks from `at` of the sixteen from there that may start a level,
// as bits.
inline unsigned open_blocks(const std::uint8_t* first, const std::uint8_t* end, std::size_t at) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + at));
  const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end + at));
  const __m128i none = _mm_cmpeq_epi8(_mm_subs_epu8(e, a), _mm_setzero_si128());
  return ~static_cast<unsigned>(_mm_movemask_epi8(none)) & 0xffffu;
}

}  // namespace

void StartEdgeBlocks::list_levels() {
  // The union of each column's places with the next column's, in place
  // (each block's own read before it is replaced), sixteen blocks at a
  // time; the counts of the lists on the way.
  const std::size_t m = value_count_;
  std::ptrdiff_t starts[kMaxContourLevels + 1] = {};
  std::size_t total = 0;
  std::uint8_t* first = first_.get();
  std::uint8_t* end = end_.get();
  auto count = [&](std::size_t at) {
    ++starts[first[at]];
    --starts[end[at]];
    total += static_cast<std::size_t>(end[at] - first[at]);
  };
  std::size_t at = 0;
  for (; at + 16 <= total_blocks_; at += 16) {
    auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i a = _mm_min_epu8(load(first + at), load(first + at + per_column_));
    const __m128i e = _mm_max_epu8(load(end + at), load(end + at + per_column_));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(first + at), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(end + at), e);
    for (unsigned open = open_blocks(first, end, at); open != 0; open &= open - 1)
      count(at + static_cast<std::size_t>(__builtin_ctz(open)));
  }
  for (; at < total_blocks_; ++at) {
    first[at] = std::min(first[at], first[at + per_column_]);
    end[at] = std::max(end[at], end[at + per_column_]);
    if (first[at] < end[at]) count(at);
  }
  // Room for the lists: four entries a block.
  if (m == 0 || total > total_blocks_ * 4) return;
  listed_ = try_allocate<std::uint32_t>(total);
  if (listed_ == nullptr) return;
  std::size_t fill[kMaxContourLevels] = {};
  std::ptrdiff_t open = 0;
  list_start_[0] = 0;
  for (std::size_t k = 0; k < m; ++k) {
    // starts[] holds the change of the count of blocks at each place.
    open += starts[k];
    fill[k] = list_start_[k];
    list_start_[k + 1] = list_start_[k] + static_cast<std::size_t>(open);
  }
  auto enter = [&](std::size_t at) {
    for (std::size_t k = first[at]; k < end[at]; ++k) listed_[fill[k]++] = static_cast<std::uint32_t>(at);
  };
  for (at = 0; at + 16 <= total_blocks_; at += 16)
    for (unsigned bits = open_blocks(first, end, at); bits != 0; bits &= bits - 1)
      enter(at + static_cast<std::size_t>(__builtin_ctz(bits)));
  for (; at < total_blocks_; ++at) enter(at);
  lists_ = true;
}

std::uint64_t StartEdgeBlocks::may_start_64(std::size_t at, std::size_t count, int place) const {
  const std::uint64_t all = count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  if (place < 0 || first_ == nullptr) return all;
  std::uint64_t bits = 0;
  std::size_t t = 0;
  if (count == 64) {
    // first <= place where the larger of the two is the place, place < end
    // where the larger of end and place + 1 is end.
    const __m128i p = _mm_set1_epi8(static_cast<char>(place)), after = _mm_set1_epi8(static_cast<char>(place + 1));
    for (; t < 64; t += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first_.get() + at + t));
      const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end_.get() + at + t));
      const __m128i in = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(a, p), p), _mm_cmpeq_epi8(_mm_max_epu8(e, after), e));
      bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(in))) << t;
    }
    return bits;
  }
  for (; t < count; ++t)
    bits |= static_cast<std::uint64_t>(first_[at + t] <= place && place < end_[at + t]) << t;
  return bits;
}

int StartEdgeBlocks::place_of(float level) const {
  const float* at = std::lower_bound(values_, values_ + value_count_, level);
  if (at == values_ + value_count_ || *at != level) return -1;
  return static_cast<int>(at - values_);
}

bool StartEdgeBlocks::listed(float level, const std::uint32_t*& first, std::size_t& count) const {
  if (level != level) {
    first = nullptr;
    count = 0;
    return true;
  }
  if (!lists_) return false;
  const int k = place_of(level);
  if (k < 0) return false;
  first = listed_.get() + list_start_[static_cast<std::size_t>(k)];
  count = list_start_[static_cast<std::size_t>(k) + 1] - list_start_[static_cast<std::size_t>(k)];
  return true;
}

}  // namespace vrk
