// The program as the user runs it: usage, exit statuses, and the built
// executable converting a model in its current directory, the result then
// exported by dumpset.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/upconv/upconv_fixture.h"
#include "tests/support/status_printer.h"

namespace vrk::test {
namespace {

std::string read_text(const ScratchDir& dir, const std::string& name) {
  Bytes b = dir.read(name);
  return std::string(b.begin(), b.end());
}

// Runs a command in `dir` with its standard output in the file "stdout".
int run_in(const ScratchDir& dir, const std::string& command) {
  std::string line = "cd '" + dir.path().string() + "' && " + command + " > stdout 2> stderr";
  int rc = std::system(line.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The programs' directory: VRK_BIN_DIR, else the one this test was built with.
std::string bin_dir() {
  const char* d = std::getenv("VRK_BIN_DIR");
  return d && *d ? d : UPCONV_TEST_BIN_DIR;
}

Bytes sample_model() {
  Model20Layout s;
  s.ncoord = 2;
  s.title = "Old model";
  s.names = {" A  B", "CU"};
  s.points = {{1, 5, 0.5f, 1.0E-30f}, {-3, 7, 2, 3}, {4, -2, 1, 1}};
  return model20_bytes(s);
}

TEST(UpconvProgram, UsageWithoutAnArgument) {
  const char* argv[] = {"upconv"};
  std::ostringstream out, err;
  PosixFileSystem files;
  EXPECT_EQ(run_upconv(1, argv, files, out, err), Status::ok);
  EXPECT_EQ(out.str(), " VRK 2.0 to 3.0 file convertor\r\n USAGE : upconv mdl-file\r\n");
}

TEST(UpconvProgram, MissingModelFileFails) {
  ScratchDir dir;
  PosixFileSystem files;
  UpconvRun r = run_upconv_on(files, dir.file("none.mdl"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kReturnCode1);
  EXPECT_TRUE(dir.names().empty());
}

TEST(UpconvProgram, BuiltProgramConvertsAModelInItsCurrentDirectory) {
  const std::string upconv = bin_dir() + "/upconv";
  ASSERT_TRUE(std::filesystem::exists(upconv)) << upconv;
  ScratchDir dir;
  EXPECT_EQ(run_in(dir, "'" + upconv + "'"), 0);
  EXPECT_EQ(read_text(dir, "stdout"), " VRK 2.0 to 3.0 file convertor\r\n USAGE : upconv mdl-file\r\n");

  const Bytes original = sample_model();
  dir.write("MODEL", original);
  dir.write("TRD", Bytes(340, 0));
  EXPECT_EQ(run_in(dir, "'" + upconv + "' MODEL"), 0);
  EXPECT_EQ(read_text(dir, "stdout"), "");
  EXPECT_EQ(dir.read("MOBAK"), original);
  EXPECT_FALSE(dir.exists("TRD"));
  EXPECT_EQ(dir.read("TVA").size(), 4u + 2 * 1474u);

  // The second run finds a 3.0 file and changes nothing.
  const DirectoryContent converted = content_of(dir);
  EXPECT_EQ(run_in(dir, "'" + upconv + "' MODEL"), 1);
  EXPECT_EQ(read_text(dir, "stdout"), kReturnCode1);
  EXPECT_EQ(read_text(dir, "stderr"), "upconv: MODEL is not a VRK 2.0 model (it is a VRK 3.0 model data file already)\n");
  DirectoryContent now = content_of(dir);
  DirectoryContent before = converted;
  for (DirectoryContent* c : {&now, &before}) {
    c->erase("stdout");
    c->erase("stderr");
  }
  EXPECT_EQ(now, before);

  // The column list of dumpset names the converted file's columns.
  const std::string dumpset = bin_dir() + "/dumpset";
  if (!std::filesystem::exists(dumpset)) GTEST_SKIP() << "dumpset is not built";
  ASSERT_EQ(run_in(dir, "'" + dumpset + "' 2 1 MODEL list.txt"), 0);
  const std::string list = read_text(dir, "list.txt");
  EXPECT_NE(list.find("Old model"), std::string::npos) << list;
  EXPECT_NE(list.find("\r\n     4      \r\n"), std::string::npos) << list;
  for (const char* name : {"X_Coord", "Y_Coord", "A B", "CU"}) EXPECT_NE(list.find(name), std::string::npos) << name;
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back(), '\x1a');
}

}  // namespace
}  // namespace vrk::test
