// Contour tracing of a large point result: an N x N smooth field with about
// 15 % of the nodes without data, 63 levels (ten classes at density 7),
// ASCII DXF into a sink that only counts, "isol.tmp" in a scratch
// directory.  Reports the vertices written per second; BM_TraceContoursOnThreads
// the time with the levels on 1, 2, 4 and 8 threads, bytes identical.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "contour/contour_levels.h"
#include "contour/contour_tracing.h"
#include "contour/level_nudge.h"
#include "contour/start_edge_blocks.h"
#include "contour/start_edge_flags.h"
#include "dxf/byte_sink.h"
#include "base/number_text.h"
#include "tests/support/scratch_dir.h"

namespace {

// Counts the bytes and the VERTEX groups (the group writer hands each group
// over as one piece).  The levels made on threads come in blocks, which are
// counted as bytes only: searching them would put the search on the
// writing thread, and the vertices are those of one thread anyway.
class CountingSink final : public vrk::ByteSink {
 public:
  vrk::Status write(const void* bytes, std::size_t n) override {
    total += n;
    // ASCII: "  0", CR LF, "VERTEX", CR LF.
    if (n == 13 && std::memcmp(static_cast<const char*>(bytes) + 5, "VERTEX", 6) == 0) ++vertices;
    return vrk::Status::ok;
  }
  std::uint64_t total = 0;
  std::uint64_t vertices = 0;
};

struct Field {
  int n = 0;
  std::vector<float> x, y, z;
  std::size_t masked = 0;
};

// Hills of a few dozen cells across; the holes are discs at fixed places
// that together cover about 15 % of the grid.
Field smooth_field(int n) {
  Field f;
  f.n = n;
  const float cell = 1.0f;
  for (int i = 0; i < n; ++i) f.x.push_back(static_cast<float>(i) * cell);
  f.y = f.x;
  f.z.resize(static_cast<std::size_t>(n) * n);
  const double tau = 2 * 3.141592653589793;
  const double holes[][3] = {{0.25, 0.3, 0.12}, {0.7, 0.65, 0.14}, {0.4, 0.8, 0.08}, {0.8, 0.2, 0.09}};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double u = static_cast<double>(i) / n, v = static_cast<double>(j) / n;
      bool hole = false;
      for (const auto& h : holes) hole |= (u - h[0]) * (u - h[0]) + (v - h[1]) * (v - h[1]) < h[2] * h[2];
      f.z[static_cast<std::size_t>(i) * n + j] =
          hole ? vrk::kMissingValue
               : static_cast<float>(500 + 300 * std::sin(tau * i / 60) * std::cos(tau * j / 80) +
                                    150 * std::sin(tau * (i + j) / 150));
      f.masked += hole;
    }
  return f;
}

// N x N, the levels on `threads` threads.
void trace_contours_of(benchmark::State& state, int threads) {
  const int n = static_cast<int>(state.range(0));
  const Field f = smooth_field(n);
  vrk::ClassBreaks breaks;
  breaks.count = 10;
  for (int c = 0; c < 10; ++c) breaks.bounds[static_cast<std::size_t>(c)] = 80.0f + 90.0f * static_cast<float>(c);
  const vrk::ContourLevelList levels = vrk::build_contour_levels(breaks, 7);

  vrk::test::ScratchDir dir;
  vrk::PosixFileSystem files;
  std::string home;
  (void)files.current_directory(home);
  (void)files.change_directory(dir.path().string());
  vrk::EdgeMarks marks;
  if (failed(marks.allocate(n, n))) {
    state.SkipWithError("memory");
    return;
  }
  std::uint64_t vertices = 0, bytes = 0;
  for (auto _ : state) {
    CountingSink sink;
    vrk::OutputTarget target;
    vrk::DxfWriter w{sink, target};
    vrk::ContourOutput out{w, files, nullptr};
    out.threads = threads;
    const vrk::ContourGrid grid{n, n, f.x.data(), f.y.data(), f.z.data()};
    if (failed(vrk::trace_contours(out, grid, marks, levels))) {
      state.SkipWithError("tracing failed");
      break;
    }
    vertices = sink.vertices;
    bytes = sink.total;
  }
  (void)files.change_directory(home);
  state.counters["levels"] = levels.count;
  state.counters["masked"] = static_cast<double>(f.masked) / (static_cast<double>(n) * n);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  if (threads == 1) {
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kIsIterationInvariantRate);
  }
}
void BM_TraceContours(benchmark::State& state) { trace_contours_of(state, 1); }
void BM_TraceContoursOnThreads(benchmark::State& state) { trace_contours_of(state, static_cast<int>(state.range(1))); }

BENCHMARK(BM_TraceContours)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();
// The levels on 1, 2, 4 and 8 threads.
BENCHMARK(BM_TraceContoursOnThreads)
    ->ArgsProduct({{1000, 2000, 4000}, {1, 2, 4, 8}})
    ->ArgNames({"N", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The two loops over every node on their own, in the build the processor
// and VRK_SCALAR choose (named in the label): the start-edge flags of every
// column at each level, and the nudge off the levels.
vrk::ContourLevelList levels_63() {
  vrk::ClassBreaks breaks;
  breaks.count = 10;
  for (int c = 0; c < 10; ++c) breaks.bounds[static_cast<std::size_t>(c)] = 80.0f + 90.0f * static_cast<float>(c);
  return vrk::build_contour_levels(breaks, 7);
}

const char* build_name() { return vrk::node_loops() == vrk::NodeLoops::avx2 ? "avx2" : "baseline"; }

void BM_StartFlags(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Field f = smooth_field(n);
  const vrk::ContourLevelList levels = levels_63();
  const std::size_t run = static_cast<std::size_t>(n - 1);
  for (auto _ : state) {
    for (int l = 0; l < levels.count; ++l)
      for (int i = 0; i + 1 < n; ++i) {
        const float* col = f.z.data() + static_cast<std::size_t>(i) * n;
        for (std::size_t j = 0; j < run; j += vrk::kFlagBlock) {
          const vrk::StartEdgeFlags flags = vrk::start_flags(
              col + j, col + n + j, levels.levels[static_cast<std::size_t>(l)].value, std::min(vrk::kFlagBlock, run - j));
          benchmark::DoNotOptimize(flags);
        }
      }
  }
  state.SetLabel(build_name());
  state.counters["node-levels/s"] = benchmark::Counter(static_cast<double>(n) * n * levels.count,
                                                       benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StartFlags)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The blocks each of the 63 levels may start in, on one thread: the pass
// over every node and the lists.
void BM_StartEdgeBlocks(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Field f = smooth_field(n);
  const vrk::ContourLevelList levels = levels_63();
  const vrk::ContourGrid grid{n, n, f.x.data(), f.y.data(), f.z.data()};
  for (auto _ : state) {
    vrk::StartEdgeBlocks blocks;
    if (!blocks.build(grid, 1, &levels)) {
      state.SkipWithError("memory");
      break;
    }
    benchmark::DoNotOptimize(blocks);
  }
  state.counters["nodes/s"] =
      benchmark::Counter(static_cast<double>(n) * n, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StartEdgeBlocks)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Nudge(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Field f = smooth_field(n);
  const vrk::LevelValueSet set(levels_63());
  for (auto _ : state) {
    // After the first pass no node is on a level: the same work each time.
    vrk::nudge_values_off_levels(f.z.data(), f.z.size(), set);
    benchmark::DoNotOptimize(f.z.data());
  }
  state.SetLabel(build_name());
  state.counters["nodes/s"] =
      benchmark::Counter(static_cast<double>(n) * n, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Nudge)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
