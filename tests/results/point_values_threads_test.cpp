// read_point_values on several threads and with a change of the stored
// values, against the record loop of read_point_cells and a sink that
// stores (the later record of a node wins).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/file_system_wrapper.h"
#include "results/grid_result.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/node_values_check.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/status_printer.h"

namespace vrk {
namespace {

using test::ResultRecord;

// Counts the bytes read, and fails the test when two calls overlap (a
// seek and its reads are one thread's turn): a file system that keeps
// state of its own (serves_threads answers no) must be called one call at
// a time.  Its counters are plain on purpose, so that the thread sanitizer
// sees any call that is not ordered after the last.
class OneAtATime final : public FileSystemWrapper {
 public:
  OneAtATime(FileSystem& inner, std::size_t cap) : FileSystemWrapper(inner), cap_(cap) {}
  Status read(FileHandle h, void* b, std::size_t n, std::size_t& count) override {
    EXPECT_EQ(inside_++, 0) << "two reads at once";
    const Status s = inner_.read(h, b, std::min(n, cap_), count);
    if (!failed(s)) bytes_ += count;
    --inside_;
    return s;
  }
  Status seek(FileHandle h, std::uint64_t offset) override {
    EXPECT_EQ(inside_++, 0) << "a seek beside another call";
    const Status s = inner_.seek(h, offset);
    --inside_;
    return s;
  }
  std::uint64_t bytes() const { return bytes_; }

 private:
  std::size_t cap_;
  int inside_ = 0;
  std::uint64_t bytes_ = 0;
};

// Raises 2.5 by half and leaves every other value: a change made by the
// value alone, as the nudge off the levels is.
void raise_two_and_a_half(float& value, const void* context) {
  EXPECT_EQ(context, &raise_two_and_a_half);
  if (value == 2.5f) value *= 1.5f;
}

struct Grid {
  std::vector<float> z;
  CellReadSummary summary;
  Status status = Status::failed;
};

class PointValuesOnThreads : public ::testing::Test {
 protected:
  // 24-byte records (every quantity present).
  static ResultHeader header(int ncols, int nrows) {
    ResultHeader h = test::sample_result_header(ResultForm::point_result);
    h.first_present = h.second_present = h.third_present = 1;
    h.ncols = static_cast<std::int16_t>(ncols);
    h.nrows = static_cast<std::int16_t>(nrows);
    return h;
  }

  void write(const ResultHeader& h, const std::vector<ResultRecord>& records, std::size_t cut = 0) {
    test::write_result_file(dir_.file("p.kr"), h, records, cut);
  }

  // The later record of each node, from the record loop; the change where
  // `change` says.
  Grid expected(const ResultHeader& h, int ncols, int nrows, const StoredValueChange& change) {
    Grid g;
    g.z.assign(static_cast<std::size_t>(ncols) * static_cast<std::size_t>(nrows), -1.0f);
    FileHandle f;
    if (failed(real_.open(dir_.file("p.kr"), OpenMode::read, f)) || failed(real_.seek(f, 512))) return g;
    auto keep = [&](const GridCell& c) {
      if (c.col > ncols || c.row > nrows) return;
      float v = c.value;
      if (change.change != nullptr && c.col >= change.first_col && c.col <= change.last_col &&
          c.row >= change.first_row && c.row <= change.last_row)
        change.change(v, change.context);
      g.z[static_cast<std::size_t>((c.col - 1) * nrows + c.row - 1)] = v;
    };
    g.status = read_point_cells(real_, f, h, 1, keep, &g.summary);
    EXPECT_EQ(real_.close(f), Status::ok);
    return g;
  }

  Grid values(FileSystem& files, const ResultHeader& h, int ncols, int nrows, const StoredValueChange& change,
              int threads) {
    Grid g;
    g.z.assign(static_cast<std::size_t>(ncols) * static_cast<std::size_t>(nrows), -1.0f);
    FileHandle f;
    if (failed(files.open(dir_.file("p.kr"), OpenMode::read, f)) || failed(files.seek(f, 512))) return g;
    NodeValues out{g.z.data(), ncols, nrows};
    out.change = change;
    g.status = read_point_values(files, f, h, 1, out, &g.summary, threads);
    EXPECT_EQ(files.close(f), Status::ok);
    return g;
  }

  std::uint64_t file_records_bytes() {
    FileHandle f;
    std::uint64_t n = 0;
    EXPECT_EQ(real_.open(dir_.file("p.kr"), OpenMode::read, f), Status::ok);
    EXPECT_EQ(real_.length(f, n), Status::ok);
    EXPECT_EQ(real_.close(f), Status::ok);
    return n - 512;
  }

  test::ScratchDir dir_;
  PosixFileSystem real_;
};

void expect_same(const Grid& want, const Grid& got, const std::string& what) {
  EXPECT_EQ(want.status, got.status) << what;
  test::expect_same_reading(want.summary, want.z, got.summary, got.z, what);
}

// A field of 600 x 400 nodes (5.8 MB of records: six blocks), with
// records outside the grid, values the change raises and that are not a
// number, in the order the case names.
enum class Order { by_rows, by_cols, rows_downward, twice, one_late_repeat, shuffled, rows_then_cols, close_repeats };

std::vector<ResultRecord> field(Order order) {
  constexpr int kCols = 600, kRows = 400;
  std::vector<ResultRecord> r;
  auto node = [&](int col, int row, float v) {
    if ((col * 7 + row * 3) % 97 == 0) v = 2.5f;
    if ((col + row) % 1013 == 0) r.push_back(test::record_at(col + kCols, row, 9.0f));  // outside: rejected
    r.push_back(test::record_at(col, row, v));
  };
  if (order == Order::by_cols) {
    for (int col = 1; col <= kCols; ++col)
      for (int row = 1; row <= kRows; ++row) node(col, row, static_cast<float>(col * 1000 + row));
    return r;
  }
  // Every node twice in no order, the two records of a node with values
  // of their own, so that only the later one read may stay.
  if (order == Order::shuffled) {
    for (int pass = 0; pass < 2; ++pass)
      for (int row = 1; row <= kRows; ++row)
        for (int col = 1; col <= kCols; ++col) node(col, row, static_cast<float>(pass * 1000000 + col * 1000 + row));
    std::mt19937 shuffle(27);
    std::shuffle(r.begin(), r.end(), shuffle);
    return r;
  }
  // The first rows by rows, then all of the grid by columns (the nodes of
  // those rows again), then one row by rows once more: the order changes
  // twice within the file.
  if (order == Order::rows_then_cols) {
    for (int row = 1; row <= 150; ++row)
      for (int col = 1; col <= kCols; ++col) node(col, row, static_cast<float>(col * 1000 + row));
    for (int col = 1; col <= kCols; ++col)
      for (int row = 1; row <= kRows; ++row) node(col, row, static_cast<float>(-col * 1000 - row));
    for (int col = 1; col <= kCols; ++col) node(col, 200, 0.5f * static_cast<float>(col));
    return r;
  }
  // Rows in order, every node of each seventh row written twice in a row
  // and the whole row before the row after it written again: repeats
  // close together and a row apart.
  if (order == Order::close_repeats) {
    for (int row = 1; row <= kRows; ++row) {
      for (int col = 1; col <= kCols; ++col) {
        node(col, row, static_cast<float>(col * 1000 + row));
        if (row % 7 == 0) node(col, row, static_cast<float>(-col * 1000 - row));
      }
      if (row % 7 == 0 && row > 1)
        for (int col = kCols; col >= 1; --col) node(col, row - 1, static_cast<float>(col) + 0.25f);
    }
    return r;
  }
  for (int k = 0; k < kRows; ++k) {
    const int row = order == Order::rows_downward ? kRows - k : k + 1;
    for (int col = 1; col <= kCols; ++col) node(col, row, static_cast<float>(col * 1000 + row));
  }
  if (order == Order::twice)
    for (int row = 1; row <= kRows; ++row)
      for (int col = 1; col <= kCols; ++col) node(col, row, static_cast<float>(-col * 1000 - row));
  // The last whole record writes a node of the first block again (the
  // one after it is what a cut takes).
  if (order == Order::one_late_repeat) {
    r.push_back(test::record_at(3, 1, 77.0f));
    r.push_back(test::record_at(kCols, kRows, 5.0f));
  }
  return r;
}

TEST_F(PointValuesOnThreads, EveryThreadCountGivesTheGridAndSummaryOfOneThread) {
  // Records in rising order, by rows or by columns, need one reading;
  // blocks that may meet at a node (a later block of lower rows, the grid
  // written twice, one late repeat, no order, an order that changes,
  // repeats a row apart) are read again from the first record, the last
  // where a range starts between a row and its repeat.
  enum Again { no, yes, where_cut };
  struct Case {
    const char* name;
    Order order;
    Again read_again;
  };
  const Case cases[] = {{"rows", Order::by_rows, no},
                        {"columns", Order::by_cols, no},
                        {"rows downward", Order::rows_downward, yes},
                        {"twice", Order::twice, yes},
                        {"one late repeat", Order::one_late_repeat, yes},
                        {"shuffled", Order::shuffled, yes},
                        {"rows then columns", Order::rows_then_cols, yes},
                        {"close repeats", Order::close_repeats, where_cut}};
  const ResultHeader h = header(600, 400);
  const StoredValueChange change{raise_two_and_a_half, reinterpret_cast<const void*>(&raise_two_and_a_half), nullptr, 2,
                                 598, 3, 397};
  for (const Case& c : cases)
    for (std::size_t cut : {std::size_t{0}, std::size_t{7}}) {
      write(h, field(c.order), cut);
      const std::uint64_t bytes = file_records_bytes();
      for (int less : {0, 1}) {
        const Grid want = expected(h, 600 - less, 400 - 2 * less, change);
        ASSERT_EQ(want.status, Status::ok);
        EXPECT_EQ(want.summary.cut_record, cut != 0);
        for (int threads : {1, 2, 4, 7})
          for (std::size_t cap : {std::size_t{1} << 30, std::size_t{100000}}) {
            const std::string what = std::string(c.name) + " cut " + std::to_string(cut) + " less " +
                                     std::to_string(less) + " threads " + std::to_string(threads) + " reads of " +
                                     std::to_string(cap);
            OneAtATime files(real_, cap);
            expect_same(want, values(files, h, 600 - less, 400 - 2 * less, change, threads), what);
            if (c.read_again == where_cut) {
              EXPECT_TRUE(files.bytes() == bytes || files.bytes() == 2 * bytes) << what;
              continue;
            }
            const bool again = threads > 1 && c.read_again == yes;
            EXPECT_EQ(files.bytes(), again ? 2 * bytes : bytes) << what;
          }
      }
    }
}

TEST_F(PointValuesOnThreads, AValueThatIsNotANumberIsCountedOnEveryThreadCount) {
  std::vector<ResultRecord> r = field(Order::by_rows);
  r[r.size() / 3].first_value = std::nanf("");
  r[r.size() / 2].first_value = INFINITY;
  const ResultHeader h = header(600, 400);
  write(h, r);
  const Grid want = expected(h, 600, 400, {});
  EXPECT_EQ(want.summary.non_finite, 2u);
  for (int threads : {2, 4}) expect_same(want, values(real_, h, 600, 400, {}, threads), std::to_string(threads));
}

TEST_F(PointValuesOnThreads, AReadErrorFailsTheReadingOnThreads) {
  // Reads of 100000 bytes: the eleventh read falls in the second block.
  const ResultHeader h = header(600, 400);
  write(h, field(Order::by_rows));
  for (int threads : {2, 4}) {
    test::FaultyFileSystem faulty(real_);
    OneAtATime files(faulty, 100000);
    faulty.fail_call(FileOp::read, 11, true);
    const Grid got = values(files, h, 600, 400, {}, threads);
    EXPECT_EQ(got.status, Status::failed) << threads;
    EXPECT_GT(got.summary.handed, 0u) << threads;
    EXPECT_LT(got.summary.handed, 240000u) << threads;
  }
}

TEST_F(PointValuesOnThreads, ATinyFileAndAnEmptyOneOnThreads) {
  const ResultHeader h = header(10, 8);
  const std::vector<std::vector<ResultRecord>> files = {
      {}, {test::record_at(2, 3, 2.5f), test::record_at(11, 3, 1.0f), test::record_at(2, 3, 4.0f)}};
  const StoredValueChange change{raise_two_and_a_half, reinterpret_cast<const void*>(&raise_two_and_a_half), nullptr, 1,
                                 10, 1, 8};
  for (const auto& records : files)
    for (std::size_t cut : {std::size_t{0}, std::size_t{5}}) {
      if (records.empty() && cut != 0) continue;
      write(h, records, cut);
      const Grid want = expected(h, 10, 8, change);
      for (int threads : {2, 4})
        expect_same(want, values(real_, h, 10, 8, change, threads),
                    std::to_string(records.size()) + " records cut " + std::to_string(cut));
    }
}

}  // namespace
}  // namespace vrk
