// vrkexport --threads: a block map and a contour map drawn on four threads
// are the files drawn on one, and read in ezdxf.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ezdxf_reader.h"
#include "tests/support/model_file_writer.h"
#include "tests/support/program_run.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"

namespace vrk::test {
namespace {

TEST(VrkexportThreads, ABlockMapOnFourThreadsIsTheFileOfOne) {
  ScratchDir dir;
  // 160 x 110 cells (three pieces for the hatching), classes in patches, a band
  // not meeting the conditions, a corner without records.
  ResultHeader h = sample_result_header(ResultForm::block_result);
  h.ncols = 160;
  h.nrows = 110;
  std::vector<ResultRecord> records;
  for (int i = 1; i <= h.ncols; ++i)
    for (int j = 1; j <= h.nrows; ++j)
      if (i + j < 240)
        records.push_back(record_at(i, j, static_cast<float>((i / 9 + j / 4) % 11) * 100 + 50, i % 50 < 35 ? 1 : 0));
  write_result_file(dir.file("MAP.KRG"), h, records);
  dir.write("TEST.MDL", model_file_bytes(simple_model(2, 2, 5)));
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

}  // namespace
}  // namespace vrk::test
