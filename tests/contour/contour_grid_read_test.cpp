// read_contour_grid, which nudges the inner nodes off the levels as their
// records are read and the outer ones after the frame placement, on one
// thread and on several, against the reading of every record, the frame
// placement and a nudge of the whole grid, in both builds of the node
// loops: the same grid to the bit.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "contour/contour_map.h"
#include "contour/start_edge_flags.h"
#include "tests/contour/contour_map_drawing.h"
#include "tests/support/node_values_check.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/status_printer.h"

namespace vrk::test {
namespace {

struct ReadGrid {
  ContourGridRead outcome = ContourGridRead::read_failed;
  std::vector<float> z;
  CellReadSummary summary;
};

class ContourGridReading : public ::testing::Test {
 protected:
  void TearDown() override { choose_node_loops(avx2_available() ? NodeLoops::avx2 : NodeLoops::scalar); }

  // The export's reading (`threads` > 0) or, with threads 0, the records
  // one by one, the frame, then the nudge over the whole grid.
  ReadGrid read(const ResultHeader& h, const ContourLevelList& levels, int threads) {
    ReadGrid out;
    DrawingSettings settings;
    settings.units_per_mm = settings.vert_units_per_mm = 1;
    const ContourSheetGeometry g = contour_sheet_geometry(h, settings);
    const WorkingCounts n = working_counts(h, g);
    ValueGrid grid;
    FileHandle f;
    if (failed(grid.allocate(n.ncols, n.nrows)) || failed(files_.open(dir_.file("p.kr"), OpenMode::read, f)) ||
        failed(files_.seek(f, 512))) {
      ADD_FAILURE() << "set-up";
      return out;
    }
    if (threads > 0) {
      Status status = Status::ok;
      out.outcome = read_contour_grid(files_, f, h, 1, g, levels, grid, status, threads, &out.summary);
    } else {
      auto keep = [&](const GridCell& c) {
        if (c.col <= grid.ncols() && c.row <= grid.nrows()) grid.z(c.col, c.row) = c.value;
      };
      out.outcome = failed(read_point_cells(files_, f, h, 1, keep, &out.summary)) ? ContourGridRead::read_failed
                    : out.summary.non_finite > 0                                 ? ContourGridRead::damaged
                                                                                 : ContourGridRead::ok;
      if (out.outcome == ContourGridRead::ok) {
        place_nodes_on_frame(grid, g);
        nudge_nodes_off_levels(grid, levels);
      }
    }
    EXPECT_EQ(files_.close(f), Status::ok);
    out.z.assign(grid.values(), grid.values() + static_cast<std::size_t>(grid.ncols()) * grid.nrows());
    return out;
  }

  ScratchDir dir_;
  PosixFileSystem files_;
};

// The levels the values below meet: 0 (which -0 equals as well), a level
// and the value it is nudged to, a negative one.
ContourLevelList test_levels() {
  ContourLevelList levels;
  for (float v : {0.0f, 100.0f, 200.0f, 250.5f, 250.5f * 1.00002f, -300.0f}) levels.levels[levels.count++] = {v, 1};
  return levels;
}

// Values on the levels, beside them, -0 and the missing value, in a
// pattern that puts each on the frame, next to it and inside.
float value_at(int col, int row, int pass) {
  static const float kValues[] = {0.0f, -0.0f, 100.0f, 200.0f, 250.5f, 17.25f, kMissingValue, -300.0f, 99.0f};
  return kValues[static_cast<unsigned>(col * 3 + row * 5 + pass * 7) % 9];
}

// The nodes of an ncols x nrows result row after row, with records outside
// the grid; `twice`: every node written again with other values (the
// later must win, on one thread as on several).
std::vector<ResultRecord> records_of(int ncols, int nrows, bool twice) {
  std::vector<ResultRecord> r;
  for (int pass = 0; pass < (twice ? 2 : 1); ++pass)
    for (int row = 1; row <= nrows; ++row)
      for (int col = 1; col <= ncols; ++col) {
        if ((col * row) % 31 == 5) r.push_back(record_at(ncols + 1, row, 200.0f));
        if ((col * row) % 37 == 6) r.push_back(record_at(col, 0, 200.0f));
        // A node left without a record keeps the missing value.
        if ((col + 2 * row) % 23 == 0) continue;
        r.push_back(record_at(col, row, value_at(col, row, pass)));
      }
  return r;
}

ResultHeader header_of(int ncols, int nrows) {
  ResultHeader h = point_header(ncols, nrows);
  h.grid_width = static_cast<float>((ncols - 1) * 10) - 3;  // the last column is dropped
  h.grid_height = static_cast<float>((nrows - 1) * 10) + 2;
  return h;
}

void expect_same_grid(const ReadGrid& want, const ReadGrid& got, const std::string& what) {
  EXPECT_EQ(want.outcome, got.outcome) << what;
  expect_same_reading(want.summary, want.z, got.summary, got.z, what);
}

TEST_F(ContourGridReading, TheGridOfTheRecordsTheFrameAndTheNudgeToTheBit) {
  // Grids too small for inner nodes (3 and 4 across), the smallest with
  // one, others; 700 x 400 holds 5.6 MB of records, which four threads
  // read in ranges of their own.
  struct Size {
    int ncols, nrows;
  };
  const Size sizes[] = {{4, 4}, {5, 6}, {6, 5}, {7, 9}, {13, 8}, {40, 31}, {701, 401}};
  const ContourLevelList levels = test_levels();
  std::vector<NodeLoops> builds = {NodeLoops::scalar};
  if (avx2_available()) builds.push_back(NodeLoops::avx2);
  long nudged = 0;
  for (const Size& size : sizes)
    for (bool twice : {false, true})
      for (std::size_t cut : {std::size_t{0}, std::size_t{9}}) {
        const ResultHeader h = header_of(size.ncols, size.nrows);
        write_result_file(dir_.file("p.kr"), h, records_of(size.ncols, size.nrows, twice), cut);
        for (NodeLoops build : builds) {
          choose_node_loops(build);
          const ReadGrid want = read(h, levels, 0);
          ASSERT_EQ(want.outcome, ContourGridRead::ok);
          EXPECT_EQ(want.summary.cut_record, cut != 0);
          for (float z : want.z) nudged += z == 100.0f * 1.00002f;
          for (int threads : {1, 4}) {
            const std::string what = std::to_string(size.ncols) + " x " + std::to_string(size.nrows) +
                                     (twice ? " twice" : "") + " cut " + std::to_string(cut) +
                                     (build == NodeLoops::avx2 ? " avx2" : " baseline") + " threads " +
                                     std::to_string(threads);
            expect_same_grid(want, read(h, levels, threads), what);
          }
        }
      }
  EXPECT_GT(nudged, 0);  // the levels were met
}

TEST_F(ContourGridReading, AValueThatIsNotANumberDamagesTheResultOnEveryThreadCount) {
  for (bool at_end : {false, true}) {
    std::vector<ResultRecord> records = records_of(701, 401, false);
    records[at_end ? records.size() - 1 : 1000] = record_at(5, 5, std::nanf(""));
    const ResultHeader h = header_of(701, 401);
    write_result_file(dir_.file("p.kr"), h, records);
    for (int threads : {1, 4}) {
      const ReadGrid got = read(h, test_levels(), threads);
      EXPECT_EQ(got.outcome, ContourGridRead::damaged) << threads;
      EXPECT_EQ(got.summary.non_finite, 1u) << threads;
    }
  }
}

}  // namespace
}  // namespace vrk::test
