#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace vrk::test {
namespace {

namespace fs = std::filesystem;

TEST(VrkacadCommandLine, OptionsAndTheStartingDirectory) {
  ScratchDir dir;
  fs::create_directory(dir.path() / "maps");
  fs::create_directory(dir.path() / "-dashed");
  const fs::path previous = fs::current_path();
  struct Case {
    std::vector<const char*> args;
    bool start;
    int status;
    const char* out;  // a piece of the standard output, or "" for none
    const char* err;  // a piece of the standard error, or "" for none
    const char* now;  // the current directory afterwards, below the scratch one ("." itself)
  } cases[] = {
      {{}, true, 0, "", "", "."},
      {{"maps"}, true, 0, "", "", "maps"},
      {{"--help"}, false, 0, "Usage: vrkacad [DIRECTORY]", "", "."},
      {{"-h", "nothere"}, false, 0, "Usage: vrkacad [DIRECTORY]", "", "."},
      {{"--version"}, false, 0, "vrkacad (VRK 3.0 export programs)", "", "."},
      {{"--colour"}, false, 2, "", "vrkacad: unknown option \"--colour\" (vrkacad --help lists the options)", "."},
      {{"-x", "maps"}, false, 2, "", "unknown option \"-x\"", "."},
      {{"maps", "other"}, false, 2, "", "one directory at most: \"other\" is one too many", "."},
      {{"nothere"}, false, 1, "", "vrkacad: cannot enter the directory \"nothere\": No such file or directory", "."},
      {{"--", "-dashed"}, true, 0, "", "", "-dashed"},
      {{"-"}, false, 1, "", "cannot enter the directory \"-\"", "."},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const char* a : c.args) what += std::string(a) + " ";
    fs::current_path(dir.path());
    PosixFileSystem files;
    const CommandLineOutcome o = read_vrkacad_command_line(c.args, files);
    EXPECT_EQ(o.start, c.start) << what;
    if (!c.start) {
      EXPECT_EQ(o.status, c.status) << what;
    }
    EXPECT_NE(o.out.find(c.out), std::string::npos) << what << o.out;
    EXPECT_EQ(o.out.empty(), *c.out == 0) << what << o.out;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << what << o.err;
    EXPECT_EQ(o.err.empty(), *c.err == 0) << what << o.err;
    // One line.
    EXPECT_LE(std::count(o.err.begin(), o.err.end(), '\n'), 1) << what;
    EXPECT_EQ(fs::current_path(), fs::canonical(dir.path() / c.now)) << what;
  }
  fs::current_path(previous);
}

}  // namespace
}  // namespace vrk::test
