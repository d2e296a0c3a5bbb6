#include "contour/level_nudge.h"

#include <immintrin.h>

#include "base/number_text.h"
#include "contour/start_edge_flags.h"

namespace vrk {

static_assert(kMaxContourLevels * 16 <= LevelValueSet::kSlots);

namespace {

constexpr float kNudge = 1.00002f;

inline void nudge_one(float& z, const LevelValueSet& levels) {
  if (z != kMissingValue && levels.holds(z)) z = z * kNudge;
}

}  // namespace

void nudge_values_scalar(float* z, std::size_t n, const LevelValueSet& levels) {
  for (std::size_t k = 0; k < n; ++k) nudge_one(z[k], levels);
}

// Eight values at a time: their patterns, their first places and what the
// table holds there (one gather; the places are those of holds()).  A place holding the pattern answers
// "on a level", an empty one "off every level"; where a place holds another
// level's pattern the look goes on at the next place, for those values only,
// as holds() does.  The raised values come from the same single
// multiplication as in the baseline build.
__attribute__((target("avx2"))) void nudge_values_avx2(float* z, std::size_t n, const LevelValueSet& levels) {
  const __m256 missing = _mm256_set1_ps(kMissingValue), zero = _mm256_setzero_ps(), nudge = _mm256_set1_ps(kNudge);
  const __m256i spread = _mm256_set1_epi32(static_cast<int>(LevelValueSet::kSpread));
  const __m256i empty = _mm256_set1_epi32(static_cast<int>(LevelValueSet::kEmpty));
  const __m256i one = _mm256_set1_epi32(1), last = _mm256_set1_epi32(static_cast<int>(LevelValueSet::kSlots - 1));
  const int* table = reinterpret_cast<const int*>(levels.places());
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256 v = _mm256_loadu_ps(z + k);
    // -0 and 0 are one pattern, as in pattern().
    const __m256i key = _mm256_andnot_si256(_mm256_castps_si256(_mm256_cmp_ps(v, zero, _CMP_EQ_OQ)),
                                            _mm256_castps_si256(v));
    __m256i at = _mm256_srli_epi32(_mm256_mullo_epi32(key, spread), 32 - LevelValueSet::kSlotBits);
    __m256i held = _mm256_i32gather_epi32(table, at, 4);
    __m256i on = _mm256_cmpeq_epi32(held, key);
    __m256i open = _mm256_andnot_si256(_mm256_or_si256(on, _mm256_cmpeq_epi32(held, empty)), _mm256_set1_epi32(-1));
    // The table always has empty places, so every look ends.
    while (!_mm256_testz_si256(open, open)) {
      at = _mm256_and_si256(_mm256_add_epi32(at, one), last);
      held = _mm256_mask_i32gather_epi32(empty, table, at, open, 4);
      const __m256i found = _mm256_and_si256(open, _mm256_cmpeq_epi32(held, key));
      on = _mm256_or_si256(on, found);
      open = _mm256_andnot_si256(_mm256_or_si256(found, _mm256_cmpeq_epi32(held, empty)), open);
    }
    // A value that is not a number is "not equal" to the missing value
    // here, but no place ever holds its pattern.
    const __m256 raise = _mm256_and_ps(_mm256_castsi256_ps(on), _mm256_cmp_ps(v, missing, _CMP_NEQ_UQ));
    if (_mm256_movemask_ps(raise) != 0) _mm256_storeu_ps(z + k, _mm256_blendv_ps(v, _mm256_mul_ps(v, nudge), raise));
  }
  for (; k < n; ++k) nudge_one(z[k], levels);
}

void nudge_values_off_levels(float* z, std::size_t n, const LevelValueSet& levels) {
  if (node_loops() == NodeLoops::avx2)
    nudge_values_avx2(z, n, levels);
  else
    nudge_values_scalar(z, n, levels);
}

}  // namespace vrk
