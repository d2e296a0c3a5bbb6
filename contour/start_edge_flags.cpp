#include "contour/start_edge_flags.h"

#include <immintrin.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "base/number_text.h"

namespace vrk {

// ---- The choice of the build ---------------------------------------------------

bool avx2_available() {
  // Also false where the system does not keep the AVX registers.
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

namespace {

// A choice of the tests (-1: none); the contour levels may be traced on
// several threads at once, all of which read it.
std::atomic<int> chosen{-1};

NodeLoops first_choice() {
  // The variable is the benchmarks' switch to the baseline build; it is
  // read once, so a run keeps one build throughout.
  static const NodeLoops first = [] {
    const char* scalar = std::getenv("VRK_SCALAR");
    const bool forced = scalar != nullptr && std::strcmp(scalar, "1") == 0;
    return !forced && avx2_available() ? NodeLoops::avx2 : NodeLoops::scalar;
  }();
  return first;
}

}  // namespace

NodeLoops node_loops() {
  const int c = chosen.load(std::memory_order_relaxed);
  return c < 0 ? first_choice() : static_cast<NodeLoops>(c);
}

void choose_node_loops(NodeLoops loops) {
  if (loops == NodeLoops::avx2 && !avx2_available()) loops = NodeLoops::scalar;
  chosen.store(static_cast<int>(loops), std::memory_order_relaxed);
}

// ---- The baseline build -------------------------------------------------------

namespace {

// Written without branches so that the loop over a block compiles to
// straight vector code even in the baseline build.
inline unsigned starts(float za, float zb, float level) {
  const bool both = (za != kMissingValue) & (zb != kMissingValue) & (za == za) & (zb == zb);
  return static_cast<unsigned>(both & ((za < level) != (zb < level)));
}

inline std::uint8_t start_flag(const float* col, const float* next, std::size_t j, float level) {
  return static_cast<std::uint8_t>(starts(col[j], next[j], level) | starts(col[j], col[j + 1], level) << 1);
}

// One block of at most kFlagBlock nodes; a whole block has a fixed count,
// which lets the loop be vectorised.
void block_flags(const float* __restrict col, const float* __restrict next, float level, std::size_t n,
                 std::uint8_t* __restrict flags) {
  if (n == kFlagBlock) {
    for (std::size_t j = 0; j < kFlagBlock; ++j) flags[j] = start_flag(col, next, j, level);
    return;
  }
  for (std::size_t j = 0; j < n; ++j) flags[j] = start_flag(col, next, j, level);
}

}  // namespace

void start_flags_scalar(const float* __restrict col, const float* __restrict next, float level, std::size_t n,
                        std::uint8_t* __restrict flags) {
  for (std::size_t at = 0; at < n; at += kFlagBlock)
    block_flags(col + at, next + at, level, n - at < kFlagBlock ? n - at : kFlagBlock, flags + at);
}

// ---- The AVX2 build -------------------------------------------------------------

namespace {

// The flags of the eight nodes from col[0] as 32-bit lanes (0 .. 3), from
// the same comparisons as starts(): "ordered and not equal" to the missing
// value is "has data and is a number"; "ordered and less" is false for a
// value that is not a number, as `<` is.
__attribute__((target("avx2"))) inline __m256i flags_of_eight(const float* col, const float* next, __m256 level,
                                                               __m256 missing) {
  const __m256 a = _mm256_loadu_ps(col), b = _mm256_loadu_ps(next), c = _mm256_loadu_ps(col + 1);
  const __m256 data_a = _mm256_cmp_ps(a, missing, _CMP_NEQ_OQ);
  const __m256 data_b = _mm256_cmp_ps(b, missing, _CMP_NEQ_OQ);
  const __m256 data_c = _mm256_cmp_ps(c, missing, _CMP_NEQ_OQ);
  const __m256 below_a = _mm256_cmp_ps(a, level, _CMP_LT_OQ);
  const __m256 below_b = _mm256_cmp_ps(b, level, _CMP_LT_OQ);
  const __m256 below_c = _mm256_cmp_ps(c, level, _CMP_LT_OQ);
  const __m256 along = _mm256_and_ps(_mm256_and_ps(data_a, data_b), _mm256_xor_ps(below_a, below_b));
  const __m256 up = _mm256_and_ps(_mm256_and_ps(data_a, data_c), _mm256_xor_ps(below_a, below_c));
  return _mm256_or_si256(_mm256_and_si256(_mm256_castps_si256(along), _mm256_set1_epi32(1)),
                         _mm256_and_si256(_mm256_castps_si256(up), _mm256_set1_epi32(2)));
}

}  // namespace

__attribute__((target("avx2"))) void start_flags_avx2(const float* col, const float* next, float level,
                                                      std::size_t n, std::uint8_t* flags) {
  const __m256 lv = _mm256_set1_ps(level), missing = _mm256_set1_ps(kMissingValue);
  std::size_t j = 0;
  // 32 nodes: four vectors of lanes packed into 32 bytes.  The packs work
  // within the 128-bit halves, so the 4-byte groups come out in the order
  // 0 4 1 5 2 6 3 7 and are put back in place.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  for (; j + 32 <= n; j += 32) {
    const __m256i f0 = flags_of_eight(col + j, next + j, lv, missing);
    const __m256i f1 = flags_of_eight(col + j + 8, next + j + 8, lv, missing);
    const __m256i f2 = flags_of_eight(col + j + 16, next + j + 16, lv, missing);
    const __m256i f3 = flags_of_eight(col + j + 24, next + j + 24, lv, missing);
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(f0, f1), _mm256_packs_epi32(f2, f3));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(flags + j), _mm256_permutevar8x32_epi32(bytes, order));
  }
  for (; j + 8 <= n; j += 8) {
    const __m256i f = flags_of_eight(col + j, next + j, lv, missing);
    const __m256i words = _mm256_packs_epi32(f, f);
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const std::uint32_t low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(bytes)));
    const std::uint32_t high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
    std::memcpy(flags + j, &low, 4);
    std::memcpy(flags + j + 4, &high, 4);
  }
  for (; j < n; ++j) flags[j] = start_flag(col, next, j, level);
}

void start_flags(const float* col, const float* next, float level, std::size_t n, std::uint8_t* flags) {
  if (node_loops() == NodeLoops::avx2)
    start_flags_avx2(col, next, level, n, flags);
  else
    start_flags_scalar(col, next, level, n, flags);
}

}  // namespace vrk
