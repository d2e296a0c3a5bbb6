// vrkexport --threads: a block map and a contour map drawn on four threads
// are the files drawn on one, and read in ezdxf.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ezdxf_reader.h"
#include "tests/support/model_file_writer.h"
#include "tests/support/program_run.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"

namespace vrk::test {
namespace {

// A block result of ncols x nrows cells in `dir` with its model data file:
// the records `record(i, j)` gives (none where it gives nothing).
template <typename Record>
std::vector<ResultRecord> write_block_result(ScratchDir& dir, const std::string& name, int ncols, int nrows,
                                             Record record) {
  ResultHeader h = sample_result_header(ResultForm::block_result);
  h.ncols = ncols;
  h.nrows = nrows;
  std::vector<ResultRecord> records;
  for (int i = 1; i <= ncols; ++i)
    for (int j = 1; j <= nrows; ++j)
      if (const std::optional<ResultRecord> r = record(i, j)) records.push_back(*r);
  write_result_file(dir.file(name), h, records);
  dir.write("TEST.MDL", model_file_bytes(simple_model(2, 2, 5)));
  return records;
}

TEST(VrkexportThreads, ABlockMapOnFourThreadsIsTheFileOfOne) {
  ScratchDir dir;
  // 160 x 110 cells (three pieces for the hatching), classes in patches, a band
  // not meeting the conditions, a corner without records.
  const std::vector<ResultRecord> records =
      write_block_result(dir, "MAP.KRG", 160, 110, [](int i, int j) -> std::optional<ResultRecord> {
        if (i + j >= 240) return std::nullopt;
        return record_at(i, j, static_cast<float>((i / 9 + j / 4) % 11) * 100 + 50, i % 50 < 35 ? 1 : 0);
      });
  for (const bool binary : {false, true}) {
    std::vector<std::vector<unsigned char>> drawings;
    for (const char* threads : {"1", "4"}) {
      const ProgramRun r = run_program(dir.path(), program_path("vrkexport"),
                                       {binary ? "--binary" : "--ascii", "--threads", threads, "-o",
                                        std::string("T") + threads + ".DXF", "MAP.KRG"});
      ASSERT_EQ(r.status, 0) << r.err;
      drawings.push_back(dir.read(std::string("T") + threads + ".DXF"));
    }
    EXPECT_TRUE(drawings[0] == drawings[1]) << (binary ? "binary" : "ASCII");
    const EzdxfReport e = ezdxf_read(std::vector<std::uint8_t>(drawings[1].begin(), drawings[1].end()));
    ASSERT_TRUE(e.ok) << e.output;
    EXPECT_EQ(e.binary, binary);
    // A hatch block for every record, the legend's ten, and the data
    // points' symbols with the legend's.
    EXPECT_EQ(e.count("INSERT"), static_cast<int>(records.size()) + 10 + 5 + 1) << e.output;
  }
}

namespace fs = std::filesystem;

std::vector<unsigned char> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(VrkexportThreads, FourThreadsWriteTheBytesOfOne) {
  ScratchDir dir;
  dir.write("WALKER.KRP", file_bytes(sample_file("WALKER.KRP")));
  dir.write("WALKER.MDL", file_bytes(sample_file("WALKER.MDL")));
  for (const char* form : {"--ascii", "--binary"}) {
    SCOPED_TRACE(form);
    std::vector<std::vector<unsigned char>> drawings;
    for (const char* threads : {"1", "4"}) {
      const std::string out = std::string(form + 2) + threads;
      fs::create_directory(dir.path() / out);
      const ProgramRun r = run_program(dir.path(), program_path("vrkexport"),
                                       {form, "--density", "7", "--threads", threads, "--outdir", out, "WALKER.KRP"});
      ASSERT_EQ(r.status, 0) << r.err;
      drawings.push_back(dir.read(out + "/WALKER.DXF"));
      // The exports keep their point files elsewhere.
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / out), fs::directory_iterator()), 1);
    }
    ASSERT_GT(drawings[0].size(), 100000u);
    EXPECT_TRUE(drawings[0] == drawings[1]);
    const EzdxfReport e = ezdxf_read(std::vector<std::uint8_t>(drawings[1].begin(), drawings[1].end()));
    EXPECT_TRUE(e.ok) << e.output;
  }
}

// A block map of some 30 MB, its space set aside as it grows: the same bytes
// on one thread and on four, a whole drawing; a file size limit anywhere
// past the first 16 MB, up to its last byte, fails the drawing cleanly, the
// earlier file unchanged and no temporary file left.  (The writes past the
// cache, for drawings larger than the cache takes in, are the file sink's
// tests'.)
TEST(VrkexportThreads, ALargeDrawingIsWholeOrNotWritten) {
  ScratchDir dir;
  const std::vector<ResultRecord> records =
      write_block_result(dir, "BIG.KRG", 300, 300, [](int i, int j) -> std::optional<ResultRecord> {
        return record_at(i, j, static_cast<float>((i / 7 + j / 5) % 11) * 100 + 50, 1);
      });
  std::vector<std::vector<unsigned char>> drawings;
  for (const char* threads : {"1", "4"}) {
    const ProgramRun r = run_program(dir.path(), program_path("vrkexport"),
                                     {"--ascii", "--threads", threads, "-o", std::string("T") + threads + ".DXF", "BIG.KRG"});
    ASSERT_EQ(r.status, 0) << r.err;
    drawings.push_back(dir.read(std::string("T") + threads + ".DXF"));
  }
  const std::size_t size = drawings[0].size();
  ASSERT_GT(size, std::size_t{24} << 20);
  EXPECT_TRUE(drawings[0] == drawings[1]);
  const std::string end(drawings[0].end() - 10, drawings[0].end());
  EXPECT_EQ(end, "  0\r\nEOF\r\n");
  // Every cell's hatch block is there, in order of its column.
  const std::string text(drawings[0].begin(), drawings[0].end());
  std::size_t inserts = 0;
  for (std::size_t at = text.find("INSERT\r\n"); at != std::string::npos; at = text.find("INSERT\r\n", at + 1)) ++inserts;
  EXPECT_GE(inserts, records.size());

  for (const std::size_t limit : {(std::size_t{17} << 20) + 12345, std::size_t{24} << 20, size - 1}) {
    SCOPED_TRACE(limit);
    dir.write("OLD.DXF", std::vector<std::uint8_t>{'o', 'l', 'd'});
    for (const char* threads : {"1", "4"}) {
      const ProgramRun r = run_program(dir.path(), program_path("vrkexport"),
                                       {"--ascii", "--threads", threads, "-o", "OLD.DXF", "BIG.KRG"},
                                       ProgramOptions{static_cast<rlim_t>(limit), {}, "/dev/null"});
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.err.find("Write error"), std::string::npos) << r.err;
      const std::vector<unsigned char> old = dir.read("OLD.DXF");
      EXPECT_EQ(std::string(old.begin(), old.end()), "old");
      for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_NE(e.path().filename().string().rfind("vrk", 0), 0u) << e.path();
    }
  }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerReservesMemory = true;
#else
constexpr bool kSanitizerReservesMemory = false;
#endif

// A point result of n x n nodes, a hill of values, with its model data file.
void write_point_result(ScratchDir& dir, const std::string& name, int n) {
  ResultHeader h = sample_result_header(ResultForm::point_result);
  h.ncols = n;
  h.nrows = n;
  std::vector<ResultRecord> records;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const float x = static_cast<float>(i - n / 2), y = static_cast<float>(j - n / 2);
      records.push_back(record_at(i, j, 2000.0f - 3000.0f * (x * x + y * y) / static_cast<float>(n * n)));
    }
  write_result_file(dir.file(name), h, records);
  dir.write("TEST.MDL", model_file_bytes(simple_model(2, 2, 5)));
}

// Under a memory limit (as `ulimit -v`) a drawing is whole or "Not enough
// memory": never an end by a signal, never a write error, no file left.
// The limits rise from the least under which the program runs at all past
// the one the drawing needs, so that the allocations of the export (the
// grids, the point files' buffers, the tracing threads, the pieces in
// order, the sink's buffers and threads) meet their refusals at some step.
TEST(VrkexportThreads, UnderAMemoryLimitADrawingIsWholeOrNotEnoughMemory) {
  if (kSanitizerReservesMemory) GTEST_SKIP() << "a sanitizer reserves more address space than any limit leaves";
  ScratchDir dir;
  write_point_result(dir, "C.KRP", 400);
  // A block map whose class grid takes some megabytes, its cells mostly
  // empty so that the drawing stays small.
  write_block_result(dir, "B.KRG", 2000, 2000, [](int i, int j) -> std::optional<ResultRecord> {
    if ((i + j) % 97 != 0) return std::nullopt;
    return record_at(i, j, static_cast<float>((i / 7 + j / 5) % 11) * 100 + 50, 1);
  });
  ProgramOptions limited;
  auto under = [&](rlim_t megabytes, const std::vector<std::string>& args) {
    limited.address_space_limit = megabytes << 20;
    return run_program(dir.path(), program_path("vrkexport"), args, limited);
  };
  rlim_t least = 1;
  while (least < 512 && under(least, {"--info", "C.KRP"}).status != 0) ++least;
  ASSERT_LT(least, 512u);
  for (const char* result : {"C.KRP", "B.KRG"}) {
    for (const char* threads : {"1", "4"}) {
      SCOPED_TRACE(std::string(result) + " --threads " + threads);
      int refused = 0, written = 0;
      for (rlim_t mb = least; mb < least + 48; ++mb) {
        SCOPED_TRACE(testing::Message() << mb << " MB");
        const ProgramRun r = under(mb, {"--ascii", "--density", "7", "--threads", threads, "-o", "OUT.DXF", result});
        ASSERT_EQ(r.signal, 0) << r.err;
        if (r.status == 0) {
          ++written;
          EXPECT_EQ(r.err.find("not written"), std::string::npos) << r.err;
          fs::remove(dir.path() / "OUT.DXF");
          continue;
        }
        ++refused;
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(std::string(result) + ": not written: Not enough memory"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Write error"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir.path() / "OUT.DXF"));
        for (const auto& e : fs::directory_iterator(dir.path()))
          EXPECT_NE(e.path().filename().string().rfind("vrk", 0), 0u) << e.path();
      }
      EXPECT_GT(refused, 0);
      EXPECT_GT(written, 0);
    }
  }
}

}  // namespace
}  // namespace vrk::test
