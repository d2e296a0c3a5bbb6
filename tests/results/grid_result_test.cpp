#include "results/grid_result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/file_system_wrapper.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/status_printer.h"

namespace vrk {
namespace {

using test::ResultRecord;

// What a loop handed on, in order.
struct Collected {
  std::vector<GridCell> cells;
  CellReadSummary summary;
  Status status = Status::failed;
};

class GridResultFile : public ::testing::Test {
 protected:
  // Writes the file, opens it at the first record and runs the loop of
  // header.form.
  Collected read(const ResultHeader& header, const std::vector<ResultRecord>& records, int choice,
                 std::size_t cut = 0, FileSystem* through = nullptr) {
    // Each call overwrites the same file, and cut takes that many bytes off its end. Writing goes
    // through dir_, so faults set on a file system given in through act on the reading side alone.
    dir_.write("r.kr", [&] {
      auto b = test::result_file_bytes(header, records, cut);
      return std::vector<unsigned char>(b.begin(), b.end());
    }());
    FileSystem& files = through != nullptr ? *through : real_;
    Collected out;
    FileHandle h;
    // Records begin right after the 512-byte header. The loop takes up the file at its current
    // position, so without the seek header bytes would be read as cells.
    if (failed(files.open(dir_.file("r.kr"), OpenMode::read, h)) || failed(files.seek(h, 512))) return out;
    auto keep = [&out](const GridCell& c) { out.cells.push_back(c); };
    // The form must choose the loop, because block records hold two flag bytes that point records
    // lack.
    out.status = header.form == ResultForm::block_result
                     ? read_block_cells(files, h, header, choice, keep, &out.summary)
                     : read_point_cells(files, h, header, choice, keep, &out.summary);
    // Checked even when the loop failed, since a read error must leave the handle fit to be
    // closed.
    EXPECT_EQ(files.close(h), Status::ok);
    return out;
  }

  test::ScratchDir dir_;
  PosixFileSystem real_;
};

ResultHeader header_with(ResultForm form, int first, int second, int third) {
  ResultHeader h = test::sample_result_header(form);
  h.first_present = static_cast<std::int16_t>(first);
  h.second_present = static_cast<std::int16_t>(second);
  h.third_present = static_cast<std::int16_t>(third);
  return h;
}

// Every quantity of record k distinct: 10 * k + quantity number.
ResultRecord distinct_record(int k) {
  ResultRecord r;
  r.col = static_cast<std::int16_t>(k);
  // Column and row add up to 9, an odd number, so they are never equal and a swap of the two is
  // noticed. Records 1 to 4 use rows 8 to 5, inside the 8 rows of the sample grid.
  r.row = static_cast<std::int16_t>(9 - k);
  r.first_value = static_cast<float>(10 * k + 1);
  r.first_variance = static_cast<float>(10 * k + 2);
  r.second_value = static_cast<float>(10 * k + 3);
  r.second_variance = static_cast<float>(10 * k + 4);
  r.third_value = static_cast<float>(10 * k + 5);
  r.flag_1 = static_cast<std::int8_t>(k % 2);
  // With -1 here the effective flag is flag_1, which alternates with k.
  r.flag_2 = -1;
  return r;
}

TEST_F(GridResultFile, PresenceFlagsFixTheRecordLayout) {
  struct Case {
    ResultForm form;
    int first, second, third;
    // Column and row take 4 bytes, the two flags 2 more in block records, the first and second
    // variable 8 each for value and variance, and the third 4. A block record with all three has 6
    // + 8 + 8 + 4 = 26 bytes, a point record 24.
    std::size_t size;
  } cases[] = {
      {ResultForm::block_result, 0, 0, 1, 10}, {ResultForm::block_result, 1, 1, 1, 26},
      {ResultForm::block_result, 1, 0, 0, 14}, {ResultForm::block_result, 0, 1, 0, 14},
      {ResultForm::block_result, 0, 0, 0, 6},  {ResultForm::block_result, 1, 1, 0, 22},
      {ResultForm::point_result, 0, 0, 1, 8},  {ResultForm::point_result, 1, 1, 1, 24},
      {ResultForm::point_result, 1, 1, 0, 20}, {ResultForm::point_result, 0, 0, 0, 4},
  };
  std::vector<ResultRecord> records;
  for (int k = 1; k <= 4; ++k) records.push_back(distinct_record(k));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.form == ResultForm::block_result ? "block " : "point ") << c.first
                                    << c.second << c.third);
    ResultHeader h = header_with(c.form, c.first, c.second, c.third);
    EXPECT_EQ(cell_record_layout(h, c.form).size, c.size);
    EXPECT_EQ(test::result_file_bytes(h, records).size(), 512 + 4 * c.size);
    // Indexed by choice, with entry 0 as filler: 1 and 2 are value and variance of the first
    // variable, 3 and 4 of the second, 5 the third value.
    const bool present[6] = {false, c.first != 0, c.first != 0, c.second != 0, c.second != 0, c.third != 0};
    for (int choice = 1; choice <= 5; ++choice) {
      Collected got = read(h, records, choice);
      ASSERT_EQ(got.status, Status::ok);
      ASSERT_EQ(got.cells.size(), 4u) << "choice " << choice;
      for (int k = 1; k <= 4; ++k) {
        const GridCell& cell = got.cells[k - 1];
        EXPECT_EQ(cell.col, k);
        EXPECT_EQ(cell.row, 9 - k);
        // An absent quantity must come out as 0, not as the neighbour that occupies its place in
        // the shorter record. For k = 2 and choice 3 this is 23 if the second variable is stored,
        // otherwise 0.
        EXPECT_EQ(cell.value, present[choice] ? static_cast<float>(10 * k + choice) : 0.0f) << "choice " << choice;
        // Point records store no flags, so their cells are handed on with flag 1.
        EXPECT_EQ(cell.flag, c.form == ResultForm::block_result ? k % 2 : 1);
      }
    }
  }
}

TEST_F(GridResultFile, EffectiveFlagIsFlag2UnlessItIsMinusOne) {
  struct Case {
    std::int8_t flag_1, flag_2, effective;
  } cases[] = {{1, -1, 1}, {0, -1, 0}, {1, 0, 0}, {0, 1, 1}, {1, 1, 1}, {-1, -1, -1}, {3, -1, 3}, {1, 2, 2}};
  ResultHeader h = test::sample_result_header(ResultForm::block_result);
  std::vector<ResultRecord> records;
  for (const Case& c : cases) records.push_back(test::record_at(1, 1, 5.0f, c.flag_1, c.flag_2));
  Collected got = read(h, records, 1);
  // Must hold before the loop below, which indexes got.cells by case number.
  ASSERT_EQ(got.cells.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(got.cells[i].flag, cases[i].effective) << int(cases[i].flag_1) << "," << int(cases[i].flag_2);
}

TEST_F(GridResultFile, LaterRecordForTheSameCellWins) {
  // A value grid as the exports keep it: the last record stored wins.
  ResultHeader h = test::sample_result_header(ResultForm::point_result);
  Collected got = read(h, {test::record_at(3, 4, 1.0f), test::record_at(2, 2, 7.0f), test::record_at(3, 4, 2.0f)}, 3);
  // The reader does not merge duplicates: both records for cell (3, 4) are handed on in file
  // order, and the overwrite happens in the grid below.
  ASSERT_EQ(got.cells.size(), 3u);
  // Columns run from 1 to 10 and rows from 1 to 8, so one extra element each way allows direct
  // indexing.
  float grid[11][9] = {};
  for (const GridCell& c : got.cells) grid[c.col][c.row] = c.value;
  EXPECT_EQ(grid[3][4], 2.0f);
  EXPECT_EQ(grid[2][2], 7.0f);
}

TEST_F(GridResultFile, RecordCutByTheEndOfTheFileIsDropped) {
  ResultHeader h = test::sample_result_header(ResultForm::block_result);  // 22-byte records
  std::vector<ResultRecord> records = {test::record_at(1, 1, 1.0f), test::record_at(2, 1, 2.0f),
                                       test::record_at(3, 1, 3.0f)};
  struct Case {
    std::size_t cut;
    std::size_t cells;
    // The three records take 66 bytes. Cutting 21 leaves a single byte of the last one, which is
    // dropped and reported; cutting 22 removes it whole, so the file ends on a record boundary and
    // nothing is reported. The status stays ok in both cases.
    bool cut_record;
  } cases[] = {{0, 3, false}, {1, 2, true}, {2, 2, true}, {21, 2, true}, {22, 2, false}, {66, 0, false}};
  for (const Case& c : cases) {
    Collected got = read(h, records, 1, c.cut);
    EXPECT_EQ(got.status, Status::ok) << "cut " << c.cut;
    EXPECT_EQ(got.cells.size(), c.cells) << "cut " << c.cut;
    EXPECT_EQ(got.summary.cut_record, c.cut_record) << "cut " << c.cut;
    // The values 1, 2, 3 in order show that it is the last record that goes, and that no partly
    // read one is handed on.
    for (std::size_t i = 0; i < got.cells.size(); ++i) EXPECT_EQ(got.cells[i].value, static_cast<float>(i + 1));
  }
}

TEST_F(GridResultFile, RecordsOutsideTheGridAreRejected) {
  // The sample grid is 10 columns by 8 rows.
  for (ResultForm form : {ResultForm::block_result, ResultForm::point_result}) {
    ResultHeader h = test::sample_result_header(form);
    // Valid positions start at 1, so column or row 0 is outside, as are 11 and 9 just past the far
    // edges. Kept records stand between and after rejected ones, which shows that a rejection does
    // not end the loop; the four kept are the grid's corners.
    std::vector<ResultRecord> records = {
        test::record_at(0, 1, 1),  test::record_at(1, 1, 2),   test::record_at(11, 1, 3), test::record_at(10, 8, 4),
        test::record_at(5, 0, 5),  test::record_at(5, 9, 6),   test::record_at(-1, 3, 7), test::record_at(3, -32768, 8),
        test::record_at(32767, 2, 9), test::record_at(10, 1, 10), test::record_at(1, 8, 11),
    };
    Collected got = read(h, records, 1);
    EXPECT_EQ(got.status, Status::ok);
    std::vector<std::pair<int, int>> kept;
    for (const GridCell& c : got.cells) kept.emplace_back(c.col, c.row);
    EXPECT_EQ(kept, (std::vector<std::pair<int, int>>{{1, 1}, {10, 8}, {10, 1}, {1, 8}}));
    EXPECT_EQ(got.summary.handed, 4u);
    // Eleven records less the four kept.
    EXPECT_EQ(got.summary.rejected, 7u);
  }
}

TEST_F(GridResultFile, GridWithoutColumnsOrRowsTakesNoRecord) {
  // Counts of zero or below leave no valid position, so even (1, 1) is rejected; it is still
  // counted.
  for (auto [ncols, nrows] : {std::pair{0, 8}, std::pair{10, 0}, std::pair{-3, -3}}) {
    ResultHeader h = test::sample_result_header(ResultForm::block_result);
    h.ncols = static_cast<std::int16_t>(ncols);
    h.nrows = static_cast<std::int16_t>(nrows);
    Collected got = read(h, {test::record_at(1, 1, 1)}, 1);
    EXPECT_EQ(got.cells.size(), 0u) << ncols << " x " << nrows;
    EXPECT_EQ(got.summary.rejected, 1u);
  }
}

TEST_F(GridResultFile, FileEndingAfterTheHeaderHasNoRecords) {
  // The file is exactly the header, so the first read finds its end. This is ok with no cells, not
  // a cut record.
  Collected got = read(test::sample_result_header(ResultForm::point_result), {}, 1);
  EXPECT_EQ(got.status, Status::ok);
  EXPECT_TRUE(got.cells.empty());
  EXPECT_FALSE(got.summary.cut_record);
}

TEST_F(GridResultFile, ReadErrorIsAFailureAfterWhatWasRead) {
  ResultHeader h = test::sample_result_header(ResultForm::block_result);
  test::FaultyFileSystem faulty(real_);
  // Read 1 brings the whole small file; read 2, which would find its end,
  // fails.
  faulty.fail_call(FileOp::read, 2, true);
  Collected got = read(h, {test::record_at(1, 1, 1), test::record_at(2, 2, 2)}, 1, 0, &faulty);
  EXPECT_EQ(got.status, Status::failed);
  // Cells already handed on are not taken back, so a caller has to look at the status before using
  // them.
  EXPECT_EQ(got.cells.size(), 2u);
}

TEST_F(GridResultFile, LargeFilesAreReadInBlocksNotRecordByRecord) {
  ResultHeader h = test::sample_result_header(ResultForm::point_result);
  // The grid must be enlarged to match the records, or those beyond the sample's 10 by 8 would be
  // rejected.
  h.ncols = 400;
  h.nrows = 250;
  std::vector<ResultRecord> records;
  for (int row = 1; row <= 250; ++row)
    for (int col = 1; col <= 400; ++col) records.push_back(test::record_at(col, row, static_cast<float>(col * row)));
  test::FaultyFileSystem counting(real_);
  Collected got = read(h, records, 1, 0, &counting);
  ASSERT_EQ(got.status, Status::ok);
  ASSERT_EQ(got.cells.size(), 100000u);
  EXPECT_EQ(got.cells.back().value, 100000.0f);
  // 2 MB of records: a few dozen reads at most.
  EXPECT_LT(counting.calls(FileOp::read), 200);
}

// Reads that bring at most `cap` bytes each, as a pipe or a network file
// may: the records cut between two reads must come out whole.
class ShortReads final : public FileSystemWrapper {
 public:
  ShortReads(FileSystem& inner, std::size_t cap) : FileSystemWrapper(inner), cap_(cap) {}
  Status read(FileHandle h, void* b, std::size_t n, std::size_t& count) override {
    return inner_.read(h, b, std::min(n, cap_), count);
  }

 private:
  std::size_t cap_;
};

// The grid the contour map keeps, filled by read_point_cells and a sink
// that stores (the rule every export follows) and by read_point_values.
struct StoredGrid {
  std::vector<float> z;
  CellReadSummary summary;
  Status status = Status::failed;
};

class PointValuesFile : public GridResultFile {
 protected:
  // Both readings of the same file into a grid of ncols x nrows (the
  // header's or fewer) through `through`, each from the first record.
  std::pair<StoredGrid, StoredGrid> both(const ResultHeader& header, const std::vector<ResultRecord>& records,
                                         int choice, int ncols, int nrows, std::size_t cut = 0,
                                         FileSystem* through = nullptr) {
    dir_.write("p.kr", [&] {
      auto b = test::result_file_bytes(header, records, cut);
      return std::vector<unsigned char>(b.begin(), b.end());
    }());
    FileSystem& files = through != nullptr ? *through : real_;
    std::pair<StoredGrid, StoredGrid> out;
    for (StoredGrid* g : {&out.first, &out.second}) {
      g->z.assign(static_cast<std::size_t>(ncols) * static_cast<std::size_t>(nrows), -1.0f);
      FileHandle h;
      if (failed(files.open(dir_.file("p.kr"), OpenMode::read, h)) || failed(files.seek(h, 512))) return out;
      if (g == &out.first) {
        auto keep = [&](const GridCell& c) {
          if (c.col <= ncols && c.row <= nrows) g->z[static_cast<std::size_t>((c.col - 1) * nrows + c.row - 1)] = c.value;
        };
        g->status = read_point_cells(files, h, header, choice, keep, &g->summary);
      } else {
        g->status = read_point_values(files, h, header, choice, NodeValues{g->z.data(), ncols, nrows}, &g->summary);
      }
      EXPECT_EQ(files.close(h), Status::ok);
    }
    return out;
  }
};

void expect_same(const std::pair<StoredGrid, StoredGrid>& got, const std::string& what) {
  EXPECT_EQ(got.first.status, got.second.status) << what;
  EXPECT_EQ(got.first.summary.handed, got.second.summary.handed) << what;
  EXPECT_EQ(got.first.summary.rejected, got.second.summary.rejected) << what;
  EXPECT_EQ(got.first.summary.cut_record, got.second.summary.cut_record) << what;
  EXPECT_EQ(got.first.summary.non_finite, got.second.summary.non_finite) << what;
  EXPECT_TRUE(got.first.z == got.second.z) << what;
}

TEST_F(PointValuesFile, StoresWhatTheRecordLoopHandsOnForEveryLayoutAndChoice) {
  // Records outside the grid, a node written twice (the later wins), a
  // value that is not a number, nodes in the last column and row, which a
  // grid of one column and row fewer leaves out.
  std::vector<ResultRecord> records;
  for (int k = 0; k < 12; ++k) records.push_back(distinct_record(k));
  records.push_back(test::record_at(3, 4, 1.0f));
  records.push_back(test::record_at(10, 8, 2.0f));
  records.push_back(test::record_at(3, 4, std::nanf("")));
  records.push_back(test::record_at(3, 4, 5.0f));
  records.push_back(test::record_at(32767, -32768, 6.0f));
  for (int first : {0, 1})
    for (int second : {0, 1})
      for (int third : {0, 1}) {
        const ResultHeader h = header_with(ResultForm::point_result, first, second, third);
        for (int choice = 0; choice <= 6; ++choice)
          for (int less : {0, 1})
            for (std::size_t cut : {std::size_t{0}, std::size_t{3}}) {
              const std::string what = "flags " + std::to_string(first) + std::to_string(second) +
                                       std::to_string(third) + " choice " + std::to_string(choice) + " less " +
                                       std::to_string(less) + " cut " + std::to_string(cut);
              expect_same(both(h, records, choice, h.ncols - less, h.nrows - less, cut), what);
            }
      }
}

TEST_F(PointValuesFile, RecordsAcrossBlocksAndShortReadsComeOutWhole) {
  // 24-byte records over more than two blocks of a megabyte, so that
  // records are cut between blocks; then the same through reads of 1000
  // bytes, which cut records at every read.
  ResultHeader h = header_with(ResultForm::point_result, 1, 1, 1);
  h.ncols = 400;
  h.nrows = 300;
  std::vector<ResultRecord> records;
  for (int col = 1; col <= 400; ++col)
    for (int row = 1; row <= 300; ++row) records.push_back(test::record_at(col, row, static_cast<float>(col * 1000 + row)));
  ShortReads short_reads(real_, 1000);
  for (FileSystem* fs : {static_cast<FileSystem*>(&real_), static_cast<FileSystem*>(&short_reads)}) {
    const auto got = both(h, records, 1, 400, 300, 5, fs);
    expect_same(got, fs == &real_ ? "blocks" : "short reads");
    EXPECT_EQ(got.second.summary.handed, 119999u);
    EXPECT_TRUE(got.second.summary.cut_record);
    EXPECT_EQ(got.second.z[299 * 300], 300001.0f);  // node (300, 1)
    EXPECT_EQ(got.second.z.back(), -1.0f);          // the cut record's
  }
}

TEST_F(PointValuesFile, ReadErrorIsAFailureAfterWhatWasRead) {
  // The reading of read_point_cells makes reads 1 and 2 (the second finds
  // the end), that of read_point_values reads 3 and 4: read 4 fails, after
  // read 3 brought the whole small file.
  ResultHeader h = test::sample_result_header(ResultForm::point_result);
  test::FaultyFileSystem faulty(real_);
  faulty.fail_call(FileOp::read, 4, true);
  const auto got = both(h, {test::record_at(1, 1, 1), test::record_at(2, 2, 2)}, 1, 10, 8, 0, &faulty);
  EXPECT_EQ(got.first.status, Status::ok);
  EXPECT_EQ(got.second.status, Status::failed);
  EXPECT_EQ(got.second.summary.handed, 2u);
  EXPECT_TRUE(got.first.z == got.second.z);
}

// Holds no status, because read_demo checks each step itself.
struct DemoRead {
  ResultHeader header;
  std::vector<GridCell> cells;
  CellReadSummary summary;
};

DemoRead read_demo(const char* name, int choice) {
  PosixFileSystem files;
  DemoRead out;
  FileHandle f;
  EXPECT_EQ(files.open(test::sample_file(name), OpenMode::read, f), Status::ok);
  std::optional<ResultForm> form;
  EXPECT_EQ(read_result_form(files, f, form), Status::ok);
  EXPECT_TRUE(form.has_value());
  // Finding out the form moves the file position, and the header has to be read from the start. No
  // seek follows the header, since reading it leaves the file at the first record.
  EXPECT_EQ(files.seek(f, 0), Status::ok);
  EXPECT_EQ(read_result_header(files, f, *form, out.header), Status::ok);
  auto keep = [&out](const GridCell& c) { out.cells.push_back(c); };
  Status s = *form == ResultForm::block_result ? read_block_cells(files, f, out.header, choice, keep, &out.summary)
                                               : read_point_cells(files, f, out.header, choice, keep, &out.summary);
  EXPECT_EQ(s, Status::ok);
  EXPECT_EQ(files.close(f), Status::ok);
  return out;
}

TEST(GridResultDemo, BlockMapSampleHoldsEveryCellAndItsConditions) {
  DemoRead d = read_demo("WALKERB.KRG", 1);
  ASSERT_EQ(d.cells.size(), 780u);
  EXPECT_EQ(d.summary.rejected, 0u);
  EXPECT_FALSE(d.summary.cut_record);
  // A set drops repeated positions, so 780 entries from 780 records mean that no cell occurs
  // twice.
  std::set<std::pair<int, int>> cells;
  int met = 0;
  // Starting beyond the data on both sides lets the first cell replace both limits.
  float lo = 1e30f, hi = -1e30f;
  for (const GridCell& c : d.cells) {
    cells.emplace(c.col, c.row);
    // Counts cells whose effective flag is exactly 1; other non-zero flags do not add to it.
    met += c.flag == 1;
    lo = std::min(lo, c.value);
    hi = std::max(hi, c.value);
  }
  EXPECT_EQ(cells.size(), 780u);
  EXPECT_EQ(met, 86);
  EXPECT_FLOAT_EQ(lo, -39.10764f);
  EXPECT_FLOAT_EQ(hi, 1161.986f);
}

TEST(GridResultDemo, PointMapSampleHoldsEveryNode) {
  // Choice 4 is the second variable's variance, so this also reads past the first variable's
  // fields in a real file.
  DemoRead d = read_demo("WALKER.KRP", 4);
  ASSERT_EQ(d.cells.size(), 54u * 62u);
  std::set<std::pair<int, int>> nodes;
  float lo = 1e30f, hi = -1e30f;
  for (const GridCell& c : d.cells) {
    nodes.emplace(c.col, c.row);
    lo = std::min(lo, c.value);
    hi = std::max(hi, c.value);
  }
  // As many different nodes as records, so each position in the 54 by 62 total is used once.
  EXPECT_EQ(nodes.size(), 54u * 62u);
  EXPECT_FLOAT_EQ(lo, 527262.3f);
  EXPECT_FLOAT_EQ(hi, 608284.2f);
}

}  // namespace
}  // namespace vrk
