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

void BM_ReadPointCells(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  vrk::test::ScratchDir dir;
  vrk::ResultHeader h = vrk::test::sample_result_header(vrk::ResultForm::point_result);
  h.ncols = static_cast<std::int16_t>(side);
  h.nrows = static_cast<std::int16_t>(side);
  std::vector<vrk::test::ResultRecord> records;
  // The cast comes first so that the product is formed in std::size_t instead of int.
  records.reserve(static_cast<std::size_t>(side) * side);
  for (int row = 1; row <= side; ++row)
    for (int col = 1; col <= side; ++col) records.push_back(vrk::test::record_at(col, row, static_cast<float>(col)));
  vrk::test::write_result_file(dir.file("big.krp"), h, records);
  // The records are on disk now; their memory is given back so that the timed loop does not run
  // with a second copy of the grid resident.
  records.clear();
  records.shrink_to_fit();

  vrk::PosixFileSystem files;
  std::vector<float> grid(static_cast<std::size_t>(side) * side);
  // Every iteration opens the file anew and goes to byte 512, so each one reads the same records
  // from the same place.
  for (auto _ : state) {
    vrk::FileHandle f;
    if (files.open(dir.file("big.krp"), vrk::OpenMode::read, f) != vrk::Status::ok ||
        files.seek(f, 512) != vrk::Status::ok) {
      state.SkipWithError("open");
      return;
    }
    auto keep = [&](const vrk::GridCell& c) {
      // Columns and rows count from 1, the vector from 0, row after row: with side 2000, column 3
      // of row 2 lands at 1 * 2000 + 2 = 2002.
      grid[static_cast<std::size_t>(c.row - 1) * side + static_cast<std::size_t>(c.col - 1)] = c.value;
    };
    if (vrk::read_point_cells(files, f, h, 1, keep) != vrk::Status::ok) state.SkipWithError("read");
    (void)files.close(f);
    benchmark::DoNotOptimize(grid.data());
  }
  // An item is one grid node, so the reported rate is nodes per second. The product runs from the
  // left, starting with the 64-bit iteration count, and so does not overflow int.
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_ReadPointCells)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
