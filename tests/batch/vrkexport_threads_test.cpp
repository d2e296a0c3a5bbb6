// vrkexport with the levels of each contour map on several threads: the
// drawings of the sample's point result hold the bytes of one thread, and
// ezdxf reads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ezdxf_reader.h"
#include "tests/support/program_run.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"

namespace vrk::test {
namespace {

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
