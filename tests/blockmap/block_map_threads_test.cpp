// Whole block maps drawn with several threads: the bytes of one thread, and
// a refused write stops every thread and is told.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "blockmap/block_map.h"
#include "dxf/memory_sink.h"
#include "screen/scripted_console.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/screen_cells.h"
#include "tests/support/status_printer.h"
#include "tests/support/work_directory.h"
#include "tests/support/write_failure_sweep.h"
#include "tests/support/screen_export.h"

namespace vrk::test {
namespace {

// Draws whole block maps into memory and compares them byte for byte. draw_result opens a result
// file by name in its directory, runs draw_block_map and returns the status, the bytes, the
// recorded screen frames and the count of writes tried after a refusal. The one-thread drawing is
// the reference: one test compares 2, 4 and 8 threads with it, the other hands it to
// expect_refused_drawing along with a four-thread drawing cut short by a write budget.
struct Drawn {
  Status outcome = Status::failed;
  std::vector<std::uint8_t> bytes;
  std::string screen;
  std::size_t writes_after_refusal = 0;
};

// The block result `name` in `dir` (its model data file looked for there).
Drawn draw_result(const std::filesystem::path& dir, const std::string& name, int threads, bool binary,
                  std::uint64_t fail_after = UINT64_MAX) {
  Drawn d;
  PosixFileSystem files;
  const std::string home = enter_directory(files, dir);
  FileHandle result;
  ResultHeader header;
  EXPECT_EQ(files.open(name, OpenMode::read, result), Status::ok);
  EXPECT_EQ(read_result_header(files, result, ResultForm::block_result, header), Status::ok);
  ScriptedConsole console;
  console.record_frames = true;
  Screen screen(console);
  MemorySink sink;
  sink.fail_after(fail_after);
  OutputTarget target{binary, true};
  DxfWriter w{sink, target};
  DrawingSettings settings;
  settings.units_per_mm = 1;
  settings.scale_text.assign("  Scale 1 : 1000");
  settings.threads = threads;
  const MapFormAnswer choice{1, FixedText<60>("Map of V."), FixedText<60>()};
  d.outcome = draw_on_screen(screen, draw_block_map, ExportContext{files, w, settings, header, result}, choice).status;
  EXPECT_EQ(files.close(result), Status::ok);
  EXPECT_EQ(files.change_directory(home), Status::ok);
  d.bytes = sink.bytes();
  d.screen = frames_text(console);
  d.writes_after_refusal = sink.writes_after_refusal();
  return d;
}

// 200 x 100 cells (three pieces for each pass over the columns), the
// classes in patches, a band not meeting the conditions and a corner
// without records.
void write_patchy_result(const ScratchDir& dir) {
  // Values run from 50 to 1050 in steps of 100: cell (7, 5) gives (1 + 1) % 11 = 2, so 250.
  // Columns 45 to 59, 105 to 119 and 165 to 179 get flag 0. Columns up to 149 are full; column 200
  // has records for rows 1 to 49 only.
  ResultHeader h = sample_result_header(ResultForm::block_result);
  h.ncols = 200;
  h.nrows = 100;
  std::vector<ResultRecord> records;
  for (int i = 1; i <= h.ncols; ++i)
    for (int j = 1; j <= h.nrows; ++j)
      if (i + j < 250)
        records.push_back(record_at(i, j, static_cast<float>((i / 7 + j / 5) % 11) * 100 + 50, i % 60 < 45 ? 1 : 0));
  write_result_file(dir.file("BIG.KRG"), h, records);
}

TEST(BlockMapThreads, TheSampleAndALargerGridAreTheSameBytesOnAnyCountOfThreads) {
  const char* source = std::getenv("VRK_SOURCE_DIR");
  // Must stop the test here: a path cannot be built from a null pointer.
  ASSERT_NE(source, nullptr) << "run under ctest";
  ScratchDir dir;
  write_patchy_result(dir);
  const struct {
    std::filesystem::path dir;
    std::string name;
  } results[] = {{std::filesystem::path(source) / "samples" / "demo", "WALKERB.KRG"}, {dir.path(), "BIG.KRG"}};
  for (const auto& r : results)
    for (const bool binary : {false, true}) {
      const Drawn one = draw_result(r.dir, r.name, 1, binary);
      // Equal bytes prove nothing if the reference itself failed, so the comparison ends here in
      // that case.
      ASSERT_EQ(one.outcome, Status::ok);
      for (const int threads : {2, 4, 8}) {
        SCOPED_TRACE(testing::Message() << r.name << (binary ? " binary, " : " ASCII, ") << threads << " threads");
        const Drawn d = draw_result(r.dir, r.name, threads, binary);
        EXPECT_EQ(d.outcome, Status::ok);
        EXPECT_TRUE(d.bytes == one.bytes);
      }
    }
}

TEST(BlockMapThreads, ARefusedWriteAnywhereIsAWriteErrorAndNothingFollowsIt) {
  ScratchDir dir;
  write_patchy_result(dir);
  for (const bool binary : {false, true}) {
    const std::vector<std::uint8_t> full = draw_result(dir.path(), "BIG.KRG", 1, binary).bytes;
    // Budgets stay below the full size, so at least one write is refused each time. For 1310 bytes
    // the step is 100 and k runs 0, 100, .. 1300.
    for (std::size_t k = 0; k < full.size(); k += full.size() / 13) {
      SCOPED_TRACE(testing::Message() << (binary ? "binary" : "ASCII") << ", budget " << k << " of " << full.size());
      expect_refused_drawing(draw_result(dir.path(), "BIG.KRG", 4, binary, k), k, full);
    }
  }
}

}  // namespace
}  // namespace vrk::test
