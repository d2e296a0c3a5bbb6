// The levels of one drawing on several threads: the same bytes as on one,
// whatever the count of threads, the target and the choices; failures of
// the drawing's sink and of the threads' point files stop the drawing and
// leave no point file of a thread behind.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "contour/column_ranges.h"
#include "contour/contour_map.h"
#include "contour/contour_tracing.h"
#include "contour/start_edge_blocks.h"
#include "dxf/byte_sink.h"
#include "dxf/memory_sink.h"
#include "tests/contour/contour_map_drawing.h"
#include "tests/contour/contour_test_helpers.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/status_printer.h"
#include "tests/support/work_directory.h"

namespace vrk::test {
namespace {

// The progress as the calling thread hears it: per level begun, the last
// contour count told.
struct HeardProgress final : TracingProgress {
  std::vector<int> levels, counts;
  bool elsewhere = false;
  std::thread::id caller = std::this_thread::get_id();
  void level_begun(int number) override {
    elsewhere = elsewhere || std::this_thread::get_id() != caller;
    levels.push_back(number);
    counts.push_back(0);
  }
  void contour_found(int count) override {
    elsewhere = elsewhere || std::this_thread::get_id() != caller;
    if (!counts.empty()) counts.back() = count;
  }
};

// Bumps and pits at many small levels, with a masked band and holes, so
// that each level has many short contours, open ones at the holes.
TestGrid masked_grid() {
  // Cells of 8 mm: the label window is 62 points, short enough for labels
  // on the longer contours.
  TestGrid g(61, 47, 8);
  g.fill([](float x, float y) { return 50 + 30 * std::sin(x * 0.05f) * std::cos(y * 0.045f) + 0.025f * x; });
  g.hole(20, 24, 1, 47);
  g.hole(40, 43, 10, 14);
  g.hole(5, 5, 30, 30);
  return g;
}

ContourLevelList many_levels() {
  ContourLevelList levels;
  for (int l = 0; l < kMaxContourLevels; ++l)
    levels.levels[levels.count++] = {18.5f + 1.25f * static_cast<float>(l), static_cast<std::uint8_t>(l % 4 == 0)};
  return levels;
}

struct Traced {
  Status result = Status::failed;
  bool refused = false;
  bool fault_met = false;  // the refused call came
  std::vector<std::uint8_t> bytes;
  std::size_t writes_after_refusal = 0;
  std::vector<std::string> files;  // left in the directory
  HeardProgress heard;
};

// A field rising along x only: every level is one line up the whole grid,
// longer than a point file's buffer, so that every thread writes and seeks
// its file while it traces.
TestGrid long_lines_grid() {
  TestGrid g(4, 4000, 0.5f);
  g.fill([](float x, float) { return x; });
  return g;
}

ContourLevelList long_lines_levels() {
  ContourLevelList levels;
  for (int l = 1; l <= 14; ++l) levels.levels[levels.count++] = {0.1f * static_cast<float>(l), 0};
  return levels;
}

struct TraceJob {
  int threads = 1;
  bool binary = false, cyrillic = false, label_gaps = false;
  bool long_lines = false;
  std::uint64_t sink_fail_after = UINT64_MAX;
  FileOp fail_op = FileOp::list;  // nothing refused
  int fail_call = 0;
};

Traced trace(const TraceJob& job) {
  TestGrid g = job.long_lines ? long_lines_grid() : masked_grid();
  const ContourLevelList levels = job.long_lines ? long_lines_levels() : many_levels();
  Traced t;
  ScratchDir dir;
  PosixFileSystem posix;
  FaultyFileSystem files(posix);
  if (job.fail_call > 0) files.fail_call(job.fail_op, job.fail_call);
  const std::string home = enter_directory(posix, dir.path());
  MemorySink sink;
  sink.fail_after(job.sink_fail_after);
  const OutputTarget target{job.binary, job.cyrillic};
  DxfWriter w{sink, target};
  ContourOutput out{w, files, &t.heard};
  out.threads = job.threads;
  out.choices.label_gaps = job.label_gaps;
  EdgeMarks marks;
  EXPECT_EQ(marks.allocate(g.ncols, g.nrows), Status::ok);
  t.result = trace_contours(out, {g.ncols, g.nrows, g.x.data(), g.y.data(), g.z.data()}, marks, levels);
  EXPECT_EQ(posix.change_directory(home), Status::ok);
  t.refused = out.point_file_refused;
  t.fault_met = files.refused_any();
  t.bytes = sink.bytes();
  t.writes_after_refusal = sink.writes_after_refusal();
  t.files = dir.names();
  EXPECT_FALSE(t.heard.elsewhere);
  return t;
}

TEST(ContourThreads, PointFileNamesOfTheThreads) {
  EXPECT_EQ(tracing_point_file("isol.tmp", 0), "isol.tmp");
  EXPECT_EQ(tracing_point_file("isol.tmp", 1), "isol1.tmp");
  EXPECT_EQ(tracing_point_file("/tmp/vrkexport-ab.c/isol.tmp", 15), "/tmp/vrkexport-ab.c/isol15.tmp");
  EXPECT_EQ(tracing_point_file("/tmp/d.x/points", 2), "/tmp/d.x/points2");
}

TEST(ContourThreads, ManySmallLevelsGiveTheBytesOfOneThread) {
  for (bool binary : {false, true}) {
    for (bool cyrillic : {false, true}) {
      for (bool gaps : {false, true}) {
        const Traced one = trace({1, binary, cyrillic, gaps});
        ASSERT_EQ(one.result, Status::ok);
        ASSERT_GT(one.bytes.size(), 100000u);
        // Labels, which the gaps cut the contours around.
        ASSERT_NE(std::string(one.bytes.begin(), one.bytes.end()).find("ISON"), std::string::npos);
        EXPECT_EQ(one.files, std::vector<std::string>{"isol.tmp"});
        for (int threads : {2, 3, 8}) {
          SCOPED_TRACE(testing::Message() << threads << " threads, binary " << binary << ", 1251 " << cyrillic
                                          << ", gaps " << gaps);
          const Traced t = trace({threads, binary, cyrillic, gaps});
          ASSERT_EQ(t.result, Status::ok);
          EXPECT_TRUE(t.bytes == one.bytes);
          // Only the first thread's file stays, as the one of one thread.
          EXPECT_EQ(t.files, std::vector<std::string>{"isol.tmp"});
          // Every level begun in order; its count told as its total.
          EXPECT_EQ(t.heard.levels, one.heard.levels);
          EXPECT_EQ(t.heard.counts, one.heard.counts);
        }
      }
    }
  }
}

// A write refused at byte after byte through the drawing: the tracing says
// so, the sink holds the bytes before the refusal and nothing after it, and
// no point file is left (after a failure the first one goes too).
TEST(ContourThreads, RefusedWritesStopEveryThread) {
  for (bool binary : {false, true}) {
    const Traced full = trace({1, binary});
    ASSERT_EQ(full.result, Status::ok);
    const std::size_t stride = full.bytes.size() / 97 + 1;
    for (std::size_t k = 0; k < full.bytes.size(); k += stride) {
      TraceJob job{4, binary};
      job.sink_fail_after = k;
      const Traced t = trace(job);
      ASSERT_EQ(t.result, Status::failed) << k;
      EXPECT_FALSE(t.refused);
      ASSERT_LE(t.bytes.size(), k);
      EXPECT_TRUE(std::equal(t.bytes.begin(), t.bytes.end(), full.bytes.begin())) << k;
      EXPECT_EQ(t.writes_after_refusal, 0u) << k;
      EXPECT_TRUE(t.files.empty()) << k;
    }
  }
}

// The point files of the threads fail like "isol.tmp": one that cannot be
// made refuses the drawing before anything is written; a write or seek of
// one fails the drawing, whichever thread's it is (the short contours of
// the masked grid stay in memory, and only the last one is written; the
// long lines go through every thread's file).  No point file is left.
TEST(ContourThreads, PointFileFailuresOfAnyThreadFailTheDrawing) {
  struct Case {
    FileOp op;
    int call;
    bool refused;
    bool long_lines;
  };
  std::vector<Case> cases{{FileOp::open, 1, true, false},
                          {FileOp::open, 2, true, false},
                          {FileOp::open, 4, true, false},
                          {FileOp::write, 1, false, false},
                          {FileOp::seek, 1, false, false}};
  TraceJob whole{4};
  whole.long_lines = true;
  const Traced full = trace(whole);
  ASSERT_EQ(full.result, Status::ok);
  EXPECT_EQ(full.files, std::vector<std::string>{"isol.tmp"});
  // Each line spills once while it is traced and once when it is finished.
  for (int call = 1; call <= 28; ++call) cases.push_back({FileOp::write, call, false, true});
  for (int call = 1; call <= 28; call += 3) cases.push_back({FileOp::seek, call, false, true});
  for (const Case c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.op) << " call " << c.call << " long " << c.long_lines);
    TraceJob job{4};
    job.long_lines = c.long_lines;
    job.fail_op = c.op;
    job.fail_call = c.call;
    const Traced t = trace(job);
    // On the masked grid only the first thread's last contour reaches its
    // file, at the end; which levels that thread traces depends on how the
    // threads are scheduled, and when it traced none, no write or seek is
    // made to refuse.  Such a run must be whole, as unrefused.
    if (!t.fault_met && !c.long_lines && c.op != FileOp::open) {
      EXPECT_EQ(t.result, Status::ok);
      EXPECT_EQ(t.files, std::vector<std::string>{"isol.tmp"});
      continue;
    }
    EXPECT_TRUE(t.fault_met);
    EXPECT_EQ(t.result, Status::failed);
    EXPECT_EQ(t.refused, c.refused);
    if (c.refused) {
      EXPECT_TRUE(t.bytes.empty());
    }
    EXPECT_TRUE(t.files.empty());
  }
  // One thread traces every level, so its last contour always reaches the
  // file: a refused write or seek of it always fails the drawing.
  for (FileOp op : {FileOp::write, FileOp::seek}) {
    TraceJob job{1};
    job.fail_op = op;
    job.fail_call = 1;
    const Traced t = trace(job);
    EXPECT_EQ(t.result, Status::failed) << static_cast<int>(op);
    EXPECT_TRUE(t.files.empty()) << static_cast<int>(op);
  }
}

// The samples' point result, whole drawings: the same bytes on any count of
// threads.
TEST(ContourThreads, SampleMapGivesTheBytesOfOneThread) {
  Job job;
  job.result_path = sample_file("WALKER.KRP");
  job.model_path = sample_file("WALKER.MDL");
  job.units_per_mm = 2;
  job.answer.contour_density = 7;
  for (bool binary : {false, true}) {
    for (bool cyrillic : {false, true}) {
      for (bool gaps : {false, true}) {
        job.binary = binary;
        job.windows_cyrillic = cyrillic;
        job.label_gaps = job.upright_labels = gaps;
        job.threads = 1;
        const Drawing one = draw(job);
        ASSERT_EQ(one.outcome, Status::ok);
        for (int threads : {2, 3, 8}) {
          SCOPED_TRACE(testing::Message() << threads << " threads, binary " << binary << ", 1251 " << cyrillic
                                          << ", gaps " << gaps);
          job.threads = threads;
          const Drawing d = draw(job);
          ASSERT_EQ(d.outcome, Status::ok);
          EXPECT_TRUE(d.bytes == one.bytes);
        }
      }
    }
  }
}

}  // namespace
// Every item once, in ranges of at least the fewest asked for, on no more
// threads than asked for.
TEST(ForRanges, EveryItemOnceOnTheThreadsAskedFor) {
  struct Case {
    int threads;
    std::size_t count, smallest, ranges;
  };
  for (const Case c : {Case{4, 0, 1, 0}, Case{4, 1, 1, 1}, Case{4, 3, 1, 3}, Case{4, 1000, 1, 4}, Case{4, 1000, 300, 3},
                       Case{4, 1000, 2000, 1}, Case{1, 1000, 1, 1}, Case{0, 10, 1, 1}, Case{7, 100, 1, 7}}) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.count << " items, fewest " << c.smallest);
    std::vector<std::atomic<int>> seen(c.count);
    std::atomic<std::size_t> ranges{0};
    for_ranges(c.threads, c.count, c.smallest, [&](std::size_t begin, std::size_t end) {
      ASSERT_LT(begin, end);
      ++ranges;
      for (std::size_t k = begin; k < end; ++k) ++seen[k];
    });
    for (std::size_t k = 0; k < c.count; ++k) ASSERT_EQ(seen[k].load(), 1) << "item " << k;
    EXPECT_EQ(ranges.load(), c.ranges);
  }
}

// The nudge and the start-edge ranges cut among threads give what one
// thread gives, on a grid large enough to be cut (values on the levels and
// without data included).
TEST(ForRanges, NudgeAndStartEdgeRangesAsOnOneThread) {
  constexpr int kCols = 700, kRows = 400;
  ContourLevelList levels;
  for (int l = 0; l < 12; ++l) levels.levels[levels.count++] = {100.0f + 50.0f * static_cast<float>(l), 1};
  auto fill = [&](ValueGrid& g) {
    ASSERT_EQ(g.allocate(kCols, kRows), Status::ok);
    for (int i = 1; i <= kCols; ++i)
      for (int j = 1; j <= kRows; ++j) {
        const int k = i * 7 + j * 13;
        g.z(i, j) = k % 97 == 0   ? kMissingValue
                    : k % 5 == 0 ? levels.levels[static_cast<std::size_t>(k % levels.count)].value
                                 : 400.0f + 300.0f * std::sin(static_cast<float>(i) / 37) * std::cos(static_cast<float>(j) / 23);
      }
  };
  ValueGrid one, four;
  fill(one);
  fill(four);
  nudge_nodes_off_levels(one, levels, 1);
  nudge_nodes_off_levels(four, levels, 4);
  const std::size_t nodes = std::size_t{kCols} * kRows;
  ASSERT_EQ(std::memcmp(one.values(), four.values(), nodes * sizeof(float)), 0);
  const ContourGrid cg{one.ncols(), one.nrows(), one.x(), one.y(), one.values()};
  StartEdgeBlocks b1, b4;
  ASSERT_TRUE(b1.build(cg, 1, &levels));
  ASSERT_TRUE(b4.build(cg, 4, &levels));
  ASSERT_EQ(b1.rows(), b4.rows());
  const std::size_t blocks = (std::size_t{kRows} - 2) / static_cast<std::size_t>(b1.rows()) + 1;
  for (int l = 0; l < levels.count; ++l) {
    const float level = levels.levels[static_cast<std::size_t>(l)].value;
    const int place = b1.place_of(level);
    ASSERT_EQ(place, b4.place_of(level));
    for (int i = 1; i < kCols; ++i)
      for (std::size_t b = 0; b < blocks; ++b)
        ASSERT_EQ(b1.may_start(i, b, place), b4.may_start(i, b, place)) << "column " << i << " block " << b;
    const std::uint32_t *first1 = nullptr, *first4 = nullptr;
    std::size_t count1 = 0, count4 = 0;
    ASSERT_EQ(b1.listed(level, first1, count1), b4.listed(level, first4, count4));
    EXPECT_EQ(std::vector<std::uint32_t>(first1, first1 + count1), std::vector<std::uint32_t>(first4, first4 + count4));
  }
}

}  // namespace vrk::test
