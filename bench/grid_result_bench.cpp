// Reading the records of a large point result (a 2000 x 2000 grid holds 4
// million nodes): the loop the contour and block-map exports run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "results/grid_result.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"

namespace {

// "big.krp" in `dir`: a side x side point result, its records row after
// row, node (col, row) holding col + row.
vrk::ResultHeader write_big_result(const vrk::test::ScratchDir& dir, int side) {
  vrk::ResultHeader h = vrk::test::sample_result_header(vrk::ResultForm::point_result);
  h.ncols = static_cast<std::int16_t>(side);
  h.nrows = static_cast<std::int16_t>(side);
  std::vector<vrk::test::ResultRecord> records;
  records.reserve(static_cast<std::size_t>(side) * side);
  for (int row = 1; row <= side; ++row)
    for (int col = 1; col <= side; ++col)
      records.push_back(vrk::test::record_at(col, row, static_cast<float>(col + row)));
  vrk::test::write_result_file(dir.file("big.krp"), h, records);
  return h;
}

// The benchmark's loop over read(files, file, header, grid), each time
// from the first record of big.krp, the grid's pages touched before.
template <typename Read>
void run_reading(benchmark::State& state, int side, Read read) {
  vrk::test::ScratchDir dir;
  const vrk::ResultHeader h = write_big_result(dir, side);
  vrk::PosixFileSystem files;
  std::vector<float> grid(static_cast<std::size_t>(side) * side);
  for (auto _ : state) {
    vrk::FileHandle f;
    if (files.open(dir.file("big.krp"), vrk::OpenMode::read, f) != vrk::Status::ok ||
        files.seek(f, 512) != vrk::Status::ok) {
      state.SkipWithError("open");
      return;
    }
    if (read(files, f, h, grid) != vrk::Status::ok) state.SkipWithError("read");
    (void)files.close(f);
    benchmark::DoNotOptimize(grid.data());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_ReadPointCells(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  run_reading(state, side, [side](vrk::FileSystem& files, vrk::FileHandle f, const vrk::ResultHeader& h,
                                  std::vector<float>& grid) {
    auto keep = [&](const vrk::GridCell& c) {
      grid[static_cast<std::size_t>(c.row - 1) * side + static_cast<std::size_t>(c.col - 1)] = c.value;
    };
    return vrk::read_point_cells(files, f, h, 1, keep);
  });
}
BENCHMARK(BM_ReadPointCells)->Arg(2000)->Unit(benchmark::kMillisecond);

// The contour map's reading into its grid (read_point_values), on 1 or
// more threads; the file stays in the system's cache.
void BM_ReadPointValues(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0)), threads = static_cast<int>(state.range(1));
  run_reading(state, side, [side, threads](vrk::FileSystem& files, vrk::FileHandle f, const vrk::ResultHeader& h,
                                           std::vector<float>& grid) {
    return vrk::read_point_values(files, f, h, 1, vrk::NodeValues{grid.data(), side, side}, nullptr, threads);
  });
}
BENCHMARK(BM_ReadPointValues)
    ->ArgsProduct({{2000, 4000}, {1, 2, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
