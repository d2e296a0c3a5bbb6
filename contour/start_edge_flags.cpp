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

// Written without branches, as the AVX2 build compares.
inline std::uint64_t starts(float za, float zb, float level) {
  const bool both = (za != kMissingValue) & (zb != kMissingValue) & (za == za) & (zb == zb);
  return static_cast<std::uint64_t>(both & ((za < level) != (zb < level)));
}

}  // namespace

StartEdgeFlags start_flags_scalar(const float* __restrict col, const float* __restrict next, float level,
                                  std::size_t n) {
  StartEdgeFlags f;
  for (std::size_t t = 0; t < n; ++t) {
    f.along |= starts(col[t], next[t], level) << t;
    f.up |= starts(col[t], col[t + 1], level) << t;
  }
  return f;
}

// ---- The AVX2 build -------------------------------------------------------------

// Eight nodes at a time, from the same comparisons as starts(): "ordered
// and not equal" to the missing value is "has data and is a number";
// "ordered and less" is false for a value that is not a number, as `<` is.
// The lanes' signs are the bits.  The nodes past the last eight go as in
// the baseline build.
__attribute__((target("avx2"))) StartEdgeFlags start_flags_avx2(const float* col, const float* next, float level,
                                                                std::size_t n) {
  const __m256 lv = _mm256_set1_ps(level), missing = _mm256_set1_ps(kMissingValue);
  StartEdgeFlags f;
  std::size_t t = 0;
  for (; t + 8 <= n; t += 8) {
    const __m256 a = _mm256_loadu_ps(col + t), b = _mm256_loadu_ps(next + t), c = _mm256_loadu_ps(col + t + 1);
    const __m256 data_a = _mm256_cmp_ps(a, missing, _CMP_NEQ_OQ);
    const __m256 data_b = _mm256_cmp_ps(b, missing, _CMP_NEQ_OQ);
    const __m256 data_c = _mm256_cmp_ps(c, missing, _CMP_NEQ_OQ);
    const __m256 below_a = _mm256_cmp_ps(a, lv, _CMP_LT_OQ);
    const __m256 below_b = _mm256_cmp_ps(b, lv, _CMP_LT_OQ);
    const __m256 below_c = _mm256_cmp_ps(c, lv, _CMP_LT_OQ);
    const __m256 along = _mm256_and_ps(_mm256_and_ps(data_a, data_b), _mm256_xor_ps(below_a, below_b));
    const __m256 up = _mm256_and_ps(_mm256_and_ps(data_a, data_c), _mm256_xor_ps(below_a, below_c));
    f.along |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_ps(along))) << t;
    f.up |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_ps(up))) << t;
  }
  for (; t < n; ++t) {
    f.along |= starts(col[t], next[t], level) << t;
    f.up |= starts(col[t], col[t + 1], level) << t;
  }
  return f;
}

StartEdgeFlags start_flags(const float* col, const float* next, float level, std::size_t n) {
  return node_loops() == NodeLoops::avx2 ? start_flags_avx2(col, next, level, n)
                                         : start_flags_scalar(col, next, level, n);
}

}  // namespace vrk
