// The built dumpset run as a user runs it: every failure says why on
// standard error, one line, before the unchanged "Return code 1"; the usage
// on request; the output written through symbolic links with the
// permissions of the file it replaces, never over its own source, never
// into a FIFO or device, synced before it takes its name; and every system
// call failing or killed in turn leaves every file intact.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/model_file_writer.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/strace_faults.h"

namespace vrk::test {
namespace {

namespace fs = std::filesystem;

const std::string kUsage =
    " VRK 3.0 data files exporter\r\n"
    " USAGE : dumpset operation(1-4) option(1-4)\r\n"
    "         source-file  output-file  blanks\r\n";

ProgramRun dumpset(const ScratchDir& dir, const std::vector<std::string>& args, const ProgramOptions& options = {}) {
  return run_program(dir.path(), program_path("dumpset"), args, options);
}

ModelFileLayout with(ModelFileLayout layout, auto change) {
  change(layout);
  return layout;
}

// The files every failure case starts from: sources of every kind of
// fault, an earlier output "out", and names that lead to no place for an
// output.
void lay_out_failure_files(const ScratchDir& dir) {
  dir.write("in.mdl", model_file_bytes(simple_model(2, 1, 3)));
  dir.write("big.mdl", model_file_bytes(simple_model(3, 2, 200)));
  dir.write("wrong.mdl", model_file_bytes(with(simple_model(2, 1, 1), [](auto& m) { m.magic = "V3KG"; })));
  dir.write("empty.mdl", {});
  dir.write("cut.mdl", model_file_bytes(with(simple_model(2, 1, 1), [](auto& m) { m.length = 100; })));
  dir.write("negative.mdl", model_file_bytes(with(simple_model(2, 1, 1), [](auto& m) { m.nvar = -2; })));
  dir.write("none.mdl", model_file_bytes(simple_model(0, 2, 1)));
  dir.write("four.mdl", model_file_bytes(simple_model(4, 1, 1)));
  dir.write("wide.mdl", model_file_bytes(simple_model(3, 510, 1)));
  dir.write("wide4.mdl", model_file_bytes(simple_model(3, 253, 1)));
  dir.write("out", {'o', 'l', 'd'});
  fs::create_directory(dir.path() / "sub");
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  fs::create_symlink("nowhere", dir.path() / "dangling");
  fs::create_symlink("in.mdl", dir.path() / "alias.mdl");
  fs::create_hard_link(dir.path() / "in.mdl", dir.path() / "same.mdl");
}

TEST(DumpsetProcess, EveryFailureSaysWhyBeforeReturnCode1) {
  ASSERT_TRUE(fs::exists(program_path("dumpset"))) << program_path("dumpset");
  struct Case {
    std::vector<std::string> args;
    std::string line;  // on standard error, after "dumpset: "
    std::vector<std::string> strace = {};
    std::optional<rlim_t> file_size_limit = {};
    bool output_written = false;  // the output is complete in spite of the failure
  };
  const std::string options =
      "the option must be 1 (no label), 2 (label first), 3 (quoted label first) or 4 (quoted label last), not ";
  const Case cases[] = {
      {{"1", "1", "NOFILE.MDL", "out"}, "cannot open NOFILE.MDL: No such file or directory"},
      {{"1", "1", "NO\nFILE", "out"}, "cannot open NO?FILE: No such file or directory"},  // one line
      {{"3", "1", "fifo", "out"}, "cannot open fifo: Not a regular file"},
      {{"3", "1", "sub", "out"}, "cannot open sub: Is a directory"},
      {{"3", "1", "/dev/zero", "out"}, "cannot open /dev/zero: Not a regular file"},
      {{"1", "2", "wrong.mdl", "out"}, "wrong.mdl is not a VRK 3.0 model data file (it does not begin with V3MD)"},
      {{"4", "1", "empty.mdl", "out"}, "empty.mdl is not a VRK 3.0 model data file (it is empty)"},
      {{"2", "1", "cut.mdl", "out"}, "cut.mdl is not a VRK 3.0 model data file (it ends inside its header)"},
      {{"3", "1", "negative.mdl", "out"},
       "negative.mdl is not a VRK 3.0 model data file (a count below zero in its header)"},
      {{"3", "1", "none.mdl", "out"}, "none.mdl has 0 coordinates; dumpset takes 1 to 3"},
      {{"4", "1", "four.mdl", "out"}, "four.mdl has 4 coordinates; dumpset takes 1 to 3"},
      {{"3", "1", "wide.mdl", "out"},
       "wide.mdl has 513 coordinates and variables; this operation takes at most 512"},
      {{"4", "1", "wide4.mdl", "out"},
       "wide4.mdl has 256 coordinates and variables; this operation takes at most 255"},
      {{"3", "1"}, "no source file given"},
      {{"4", "1", "in.mdl"}, "no output file given"},
      {{"1", "7", "in.mdl", "out"}, options + "\"7\""},
      {{"2", "", "in.mdl", "out"}, options + "\"\""},
      {{"4", "1", "in.mdl", "out", "12,5"}, "the code of a missing value, \"12,5\", is not a number"},
      {{"3", "1", "in.mdl", "sub"}, "cannot write sub: Is a directory"},
      {{"3", "1", "in.mdl", "sub/"}, "cannot write sub/: Is a directory"},
      {{"3", "1", "in.mdl", "fifo"}, "cannot write fifo: Not a regular file"},
      {{"4", "1", "in.mdl", "/dev/null"}, "cannot write /dev/null: Not a regular file"},
      {{"3", "1", "in.mdl", "dangling"}, "cannot write dangling: Dangling symbolic link"},
      {{"3", "1", "in.mdl", "nodir/out.txt"}, "cannot create a new file in nodir/: No such file or directory"},
      {{"3", "1", "in.mdl", "in.mdl"}, "cannot write in.mdl: it is the source file in.mdl"},
      {{"4", "1", "in.mdl", "./in.mdl"}, "cannot write ./in.mdl: it is the source file in.mdl"},
      {{"1", "1", "in.mdl", "same.mdl"}, "cannot write same.mdl: it is the source file in.mdl"},
      {{"3", "1", "in.mdl", "alias.mdl"}, "cannot write alias.mdl: it is the source file in.mdl"},
      {{"1", "1", "big.mdl", "out"}, "writing out: File too large", {}, 1024},
      {{"4", "1", "in.mdl", "walker.dbf"}, "writing walker.dbf: No space left on device",
       {"-e", "trace=write", "-e", "inject=write:error=ENOSPC:when=#1"}},
      {{"3", "1", "in.mdl", "out"}, "reading in.mdl: Input/output error",
       {"-P", "@in.mdl", "-e", "inject=read:error=EIO:when=1"}},
      {{"4", "1", "in.mdl", "out"}, "reading in.mdl: Input/output error",
       {"-P", "@in.mdl", "-e", "inject=lseek:error=EIO:when=1"}},
      {{"3", "1", "in.mdl", "out"}, "writing out: Input/output error",
       {"-e", "inject=fsync:error=EIO:when=1"}},
      {{"3", "1", "in.mdl", "out"},
       "cannot give the new out the permissions of the earlier one: Operation not permitted",
       {"-e", "inject=chmod,fchmod,fchmodat:error=EPERM:when=1"}},
      {{"3", "1", "in.mdl", "out"}, "cannot give the new file the name out: Invalid cross-device link",
       {"-e", "inject=rename,renameat,renameat2:error=EXDEV:when=1"}},
      {{"3", "1", "in.mdl", "out"}, "out is written, but its directory could not be synced: Input/output error",
       {"-e", "inject=fsync:error=EIO:when=2"}, {}, true},
  };
  int without_strace = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScratchDir dir;
    lay_out_failure_files(dir);
    const DirectoryState before = directory_state(dir.path());
    if (!run_failure_case(dir.path(), "dumpset", c.args, {c.file_size_limit, c.strace}, c.line)) {
      ++without_strace;
      continue;
    }
    DirectoryState after = directory_state(dir.path());
    if (c.output_written) {
      EXPECT_NE(after["out"], before.at("out"));
      after["out"] = before.at("out");
    }
    EXPECT_EQ(after, before) << "a file changed, or a work file is left";
  }  if (without_strace > 0) GTEST_SKIP() << without_strace << " cases need strace, which is not installed";
}

TEST(DumpsetProcess, HelpGivesTheUsageAndOperation4TakesAnyOption) {
  ScratchDir dir;
  dir.write("in.mdl", model_file_bytes(simple_model(2, 1, 3)));
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-h"}, {"--help"}, {"--help", "1", "1"}}) {
    const ProgramRun r = dumpset(dir, args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_EQ(r.out, kUsage) << args[0];
    EXPECT_EQ(r.err, "") << args[0];
  }
  const ProgramRun reference = dumpset(dir, {"4", "1", "in.mdl", "t1.dbf", "-9"});
  ASSERT_EQ(reference.status, 0);
  for (const char* option : {"", "0", "9", "x"}) {
    const ProgramRun r = dumpset(dir, {"4", option, "in.mdl", "t.dbf", "-9"});
    EXPECT_EQ(r.status, 0) << "option \"" << option << "\"";
    EXPECT_EQ(r.out + r.err, "") << "option \"" << option << "\"";
    EXPECT_EQ(dir.read("t.dbf"), dir.read("t1.dbf")) << "option \"" << option << "\"";
  }
}

// A symbolic link, and a chain of two, as the output: the file at the end
// of the chain gets the export and keeps its permissions; the links stay.
TEST(DumpsetProcess, OutputThroughSymbolicLinksReplacesTheirTarget) {
  ScratchDir dir;
  dir.write("in.mdl", model_file_bytes(simple_model(1, 0, 1)));
  fs::create_directory(dir.path() / "data");
  dir.write("data/target.txt", {'o', 'l', 'd'});
  fs::permissions(dir.path() / "data/target.txt", fs::perms(0640));
  fs::create_symlink("data/target.txt", dir.path() / "link.txt");
  fs::create_symlink(dir.file("link.txt"), dir.path() / "chain.txt");
  for (const char* output : {"link.txt", "chain.txt"}) {
    SCOPED_TRACE(output);
    dir.write("data/target.txt", {'o', 'l', 'd'});
    const ProgramRun r = dumpset(dir, {"3", "1", "in.mdl", output});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.txt"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "chain.txt"));
    EXPECT_EQ(slurp(dir.file("data/target.txt")), "    10       \r\n\x1A");
    EXPECT_EQ(static_cast<unsigned>(fs::status(dir.path() / "data/target.txt").permissions()) & 0777u, 0640u);
    EXPECT_EQ(directory_state(dir.path() / "data").size(), 1u) << "a work file is left";
  }
}

// The new file is on the disk before the rename that gives it its name, and
// the name is on the disk after it: a new output and one over an earlier
// file.
TEST(DumpsetProcess, SyncsTheNewFileBeforeTheRenameAndTheDirectoryAfter) {
  VRK_REQUIRE_STRACE();
  ScratchDir dir;
  dir.write("in.mdl", model_file_bytes(simple_model(2, 1, 3)));
  const std::vector<std::string> expected{"sync", "rename", "sync"};
  EXPECT_EQ(syncs_and_renames(dir.path(), "dumpset", {"4", "1", "in.mdl", "t.dbf"}), expected);
  EXPECT_EQ(syncs_and_renames(dir.path(), "dumpset", {"4", "1", "in.mdl", "t.dbf"}), expected);  // over it
}

// Ended by SIGTERM (sent at the sync of the new file), dumpset takes its
// unfinished file away and leaves the earlier output as it was.
TEST(DumpsetProcess, TerminatedRunLeavesNoWorkFile) {
  VRK_REQUIRE_STRACE();
  ScratchDir dir;
  dir.write("in.mdl", model_file_bytes(simple_model(2, 1, 3)));
  dir.write("out", {'o', 'l', 'd'});
  const DirectoryState before = directory_state(dir.path());
  ProgramOptions options;
  options.strace = {"-e", "trace=fsync", "-e", "inject=fsync:signal=TERM:when=1"};
  const ProgramRun r = dumpset(dir, {"1", "1", "in.mdl", "out"}, options);
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_EQ(directory_state(dir.path()), before);
}

// Every system call of an export over a symbolic link to an earlier file
// failed with an I/O error, or the program killed there: the source stays,
// the link stays, its target holds the earlier file or the whole new one
// with the earlier permissions, and only a killed run may leave a work file.
TEST(DumpsetProcess, EverySystemCallFailedOrKilledKeepsEveryFile) {
  VRK_REQUIRE_STRACE();
  const std::vector<unsigned char> source = model_file_bytes(simple_model(3, 2, 40));
  const std::string earlier = "earlier";
  auto lay_out = [&](const ScratchDir& dir) {
    dir.write("in.mdl", source);
    fs::create_directory(dir.path() / "data");
    dir.write("data/table.dbf", {earlier.begin(), earlier.end()});
    fs::permissions(dir.path() / "data/table.dbf", fs::perms(0604));
    fs::create_symlink("data/table.dbf", dir.path() / "link.dbf");
  };
  std::string complete;
  {
    ScratchDir dir;
    lay_out(dir);
    ASSERT_EQ(dumpset(dir, {"4", "1", "in.mdl", "link.dbf", "-9"}).status, 0);
    complete = slurp(dir.file("data/table.dbf"));
  }
  const int tried = sweep_system_call_faults(
      program_path("dumpset"), {"4", "1", "in.mdl", "link.dbf", "-9"}, lay_out,
      [&](const ScratchDir& dir, const ProgramRun& r, const FaultPoint& point) {
        EXPECT_EQ(dir.read("in.mdl"), source);
        EXPECT_EQ(r.err.find("dumpset: the export failed"), std::string::npos) << "a failure without its cause";
        ASSERT_TRUE(fs::is_symlink(dir.path() / "link.dbf"));
        const std::string now = slurp(dir.file("data/table.dbf"));
        EXPECT_TRUE(now == earlier || now == complete) << now.size() << " bytes";
        if (r.status == 0) {
          EXPECT_EQ(now, complete);
        }
        EXPECT_EQ(static_cast<unsigned>(fs::status(dir.path() / "data/table.dbf").permissions()) & 0777u, 0604u);
        if (point.fault == Fault::io_error) {
          EXPECT_TRUE(work_files(directory_state(dir.path() / "data")).empty());
          EXPECT_EQ(directory_state(dir.path()).size(), 3u);
        }
      });
  EXPECT_GT(tried, 100);
  std::cout << tried << " fault points tried\n";
}

}  // namespace
}  // namespace vrk::test
