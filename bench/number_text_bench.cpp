// Speed of the ASCII DXF real, the number text behind most of every drawing.
#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/decimal_rounding.h"
#include "base/number_text.h"

namespace {

// Drawing coordinates and sizes in millimetres: the values a drawing holds.
std::vector<float> drawing_values() {
  // A fixed seed gives the same values on every call, so the benchmarks that use this function
  // work on equal input and their rates can be compared.
  std::mt19937 gen(1);
  std::uniform_real_distribution<float> mm(-2000.0f, 2000.0f);
  // The count is a power of two because the loops wrap their index with & 4095: index 4096 becomes
  // 0 again without a division. Another size needs another mask.
  std::vector<float> v(4096);
  for (auto& x : v) x = mm(gen);
  return v;
}

// Any finite bit pattern: exponent forms and denormals included.
std::vector<float> any_values() {
  std::mt19937 gen(2);
  std::uniform_int_distribution<std::uint32_t> bits;
  std::vector<float> v;
  // Rejected patterns add nothing, so the loop runs until 4096 values are kept, however many draws
  // that takes.
  while (v.size() < 4096) {
    const std::uint32_t b = bits(gen);
    // All exponent bits set means infinity or NaN: 7F800000 is refused, 7F7FFFFF, the largest
    // finite float, is kept. The sign bit is outside the mask, so negative values pass too.
    if ((b & 0x7F800000u) != 0x7F800000u) v.push_back(std::bit_cast<float>(b));
  }
  return v;
}

// The timed loop of both DXF real benchmarks. The callers build the vector before the call, so
// generating the values is not part of the measured time.
void run(benchmark::State& state, const std::vector<float>& values) {
  char out[15];
  std::size_t i = 0;
  for (auto _ : state) {
    vrk::format_dxf_real(values[i++ & 4095], out);
    // Without this the compiler could drop the formatting, as nothing else reads the buffer.
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_DxfRealDrawingValues(benchmark::State& state) { run(state, drawing_values()); }
void BM_DxfRealAnyBits(benchmark::State& state) { run(state, any_values()); }

void BM_Real12(benchmark::State& state) {
  const auto values = drawing_values();
  std::size_t i = 0;
  for (auto _ : state) {
    auto t = vrk::format_real12(values[i++ & 4095]);
    benchmark::DoNotOptimize(t);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// A table column of dumpset: 8 characters, 2 decimals.
void BM_FixedTableColumn(benchmark::State& state) {
  const auto values = drawing_values();
  char out[8];
  std::size_t i = 0;
  for (auto _ : state) {
    // The longest text in the range, -2000.00, takes exactly the 8 characters of the column.
    vrk::format_fixed(values[i++ & 4095], 8, 2, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The two rounding paths alone, 2 decimals of a drawing value.
void BM_RoundingFastPath(benchmark::State& state) {
  const auto values = drawing_values();
  char out[202];
  int count = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    const float v = values[i++ & 4095];
    // The rounding works on magnitudes, so the sign is taken off first. The fast path may decline
    // a value by returning false; such a call still counts as an item, so the rate is one of
    // attempts, not of answers.
    benchmark::DoNotOptimize(vrk::rounding_paths::decimals_fast(v < 0 ? -v : v, 2, out, count));
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Runs on the same values as the fast path benchmark, with the sign removed in the same way, so
// the two rates differ by the path alone.
void BM_RoundingExactPath(benchmark::State& state) {
  const auto values = drawing_values();
  char out[202];
  std::size_t i = 0;
  for (auto _ : state) {
    const float v = values[i++ & 4095];
    benchmark::DoNotOptimize(vrk::rounding_paths::decimals_exact(v < 0 ? -v : v, 2, out));
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

BENCHMARK(BM_DxfRealDrawingValues);
BENCHMARK(BM_DxfRealAnyBits);
BENCHMARK(BM_Real12);
BENCHMARK(BM_FixedTableColumn);
BENCHMARK(BM_RoundingFastPath);
BENCHMARK(BM_RoundingExactPath);

}  // namespace

BENCHMARK_MAIN();
