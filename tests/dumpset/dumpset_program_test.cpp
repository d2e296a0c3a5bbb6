// The command line, the exit codes and the "Return code 1" line, and the
// output file under every failure: never a partial file, never the loss of
// an earlier file of the same name.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>

#include "tests/dumpset/dumpset_run.h"
#include "tests/support/faulty_file_system.h"

namespace vrk::test {
namespace {

// Compared with the whole of standard output, so the CR LF line ends and leading blanks are fixed
// as well.
const std::string kUsage =
    " VRK 3.0 data files exporter\r\n"
    " USAGE : dumpset operation(1-4) option(1-4)\r\n"
    "         source-file  output-file  blanks\r\n";
const std::string kReturnCode1 = "Return code 1\r\n";

// Without arguments the usage is printed and counts as success. An operation outside 1 to 4 is not
// an error either: exit code 0, an empty console and no output file, although the source and both
// paths are good.
TEST(DumpsetArguments, UsageAndIgnoredOperations) {
  ScratchDir dir;
  PosixFileSystem files;
  DumpsetRun r = run_in_process(files, {});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.console, kUsage);
  dir.write("in.mdl", model_file_bytes(simple_model(2, 1, 1)));
  for (const char* operation : {"5", "0", "x", ""}) {
    r = run_in_process(files, {operation, "1", dir.file("in.mdl"), dir.file("out")});
    EXPECT_EQ(r.exit_code, 0) << operation;
    EXPECT_EQ(r.console, "") << operation;
    EXPECT_FALSE(dir.exists("out")) << operation;
  }
}

TEST(DumpsetArguments, RefusedArgumentsFailWithoutOutput) {
  ScratchDir dir;
  PosixFileSystem files;
  dir.write("in.mdl", model_file_bytes(simple_model(2, 1, 1)));
  const std::string in = dir.file("in.mdl"), out = dir.file("out");
  // Common start of the option messages; a case appends the refused value in quotes, so an empty
  // option still shows as "".
  const std::string kOptions = "the option must be 1 (no label), 2 (label first), 3 (quoted label first) or 4 (quoted label last), not ";
  struct Case {
    std::vector<std::string> args;
    std::string line;  // on standard error
  };
  const Case cases[] = {
      {{"1", "5", in, out}, kOptions + "\"5\""},
      {{"3", "", in, out}, kOptions + "\"\""},
      {{"3", "1"}, "no source file given"},
      {{"3", "1", in}, "no output file given"},
      {{"4", "1", in}, "no output file given"},
      {{"4", "1", in, out, "12,5"}, "the code of a missing value, \"12,5\", is not a number"},
      {{"4", "1", in, out, "abc"}, "the code of a missing value, \"abc\", is not a number"},
  };
  for (const Case& c : cases) {
    DumpsetRun r = run_in_process(files, c.args);
    EXPECT_EQ(r.exit_code, 1) << c.line;
    EXPECT_EQ(r.console, kReturnCode1) << c.line;
    // The whole of standard error is compared: the prefix, one reason and one line end. The fixed
    // "Return code 1" line goes to standard output instead.
    EXPECT_EQ(r.errors, "dumpset: " + c.line + "\n");
    // The exact listing rules out a leftover work file as well as an output, and lets all cases
    // share one directory.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"in.mdl"}) << c.line;
  }
}

// Coordinates and variables are counted together against the limit of the operation. Operation 3
// takes 3 + 509 = 512 and refuses 513; operation 4 takes 3 + 252 = 255 and refuses 256.
// Separately, there must be 1 to 3 coordinates, while zero variables are accepted.
TEST(DumpsetArguments, SourcesBeyondTheTablesAreRefused) {
  ScratchDir dir;
  PosixFileSystem files;
  struct Case {
    int ncoord, nvar;
    const char* operation;
    int exit_code;
  };
  const Case cases[] = {
      {0, 2, "3", 1}, {4, 1, "3", 1}, {4, 1, "4", 1},  {3, 509, "3", 0},
      {3, 510, "3", 1}, {3, 252, "4", 0}, {3, 253, "4", 1}, {1, 0, "4", 0},
  };
  for (const Case& c : cases) {
    dir.write("in.mdl", model_file_bytes(simple_model(c.ncoord, c.nvar, 2)));
    (void)std::filesystem::remove(dir.file("out"));
    DumpsetRun r = run_in_process(files, {c.operation, "1", dir.file("in.mdl"), dir.file("out")});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.ncoord << " coordinates, " << c.nvar << " variables";
    // Meaningful because "out" is removed before the run; otherwise the file from the accepted 3 +
    // 509 case would still be there when 3 + 510 is refused.
    EXPECT_EQ(dir.exists("out"), c.exit_code == 0);
  }
  // The largest table still reads back.
  dir.write("in.mdl", model_file_bytes(simple_model(3, 252, 2)));
  ASSERT_EQ(run_in_process(files, {"4", "1", dir.file("in.mdl"), dir.file("big.dbf")}).exit_code, 0);
  std::string seen = read_table_back(dir.file("big.dbf"));
  // The line end right after V252 shows that it is the last field, so no column was dropped at the
  // limit of 255.
  EXPECT_NE(seen.find(" V252:N:8:3\ncount 2\n"), std::string::npos);
}

// Every failure of the source, the output or the file system in the middle
// of an export leaves the earlier output as it was and nothing else.
TEST(DumpsetFaults, FailuresKeepTheEarlierOutputAndLeaveNoFile) {
  ScratchDir dir;
  PosixFileSystem real;
  ModelFileLayout many = simple_model(3, 2, 20000);  // several buffers of reading and writing
  dir.write("many.mdl", model_file_bytes(many));
  ModelFileLayout wrong = simple_model(3, 2, 1);
  wrong.magic = "V3KG";
  dir.write("wrong.mdl", model_file_bytes(wrong));
  ModelFileLayout cut = simple_model(3, 2, 1);
  cut.length = 100;
  dir.write("cut.mdl", model_file_bytes(cut));
  dir.write("empty.mdl", {});

  // A case fails either through its source file, with call 0 and op unused, or through the given
  // call of op, counted from 1.
  struct Case {
    const char* why;
    std::string source;
    FileOp op;
    int call;  // 0: no fault injected
    // The default is the largest value of the type, so the disk-full case alone sets a limit that
    // matters.
    std::uint64_t write_budget = UINT64_MAX;
  };
  const Case cases[] = {
      {"missing source", "absent.mdl", FileOp::open, 0},
      {"wrong magic", "wrong.mdl", FileOp::open, 0},
      {"header cut short", "cut.mdl", FileOp::open, 0},
      {"empty file", "empty.mdl", FileOp::open, 0},
      {"source cannot be opened", "many.mdl", FileOp::open, 1},
      {"output cannot be created", "many.mdl", FileOp::create_unique, 1},
      {"read error in the middle", "many.mdl", FileOp::read, 4},
      {"write error in the middle", "many.mdl", FileOp::write, 2},
      {"disk full in the middle", "many.mdl", FileOp::write, 0, 100000},
      {"close of the output fails", "many.mdl", FileOp::close, 2},  // 1: the earlier file looked at
      {"new file cannot take the name", "many.mdl", FileOp::replace, 1},
      {"second pass cannot start", "many.mdl", FileOp::seek, 1},
  };
  for (const char* operation : {"1", "4"}) {
    for (const Case& c : cases) {
      // Operation 4 has to know the largest value of a column before it can write the header,
      // hence its second pass. An operation that makes no seek would meet no fault and succeed,
      // and the checks below would then fail.
      if (c.op == FileOp::seek && operation[0] != '4') continue;
      // Written anew for each case, so that damage done by one case cannot show up as a failure of
      // the next.
      dir.write("out", {'o', 'l', 'd'});
      // A new wrapper per case starts with no calls counted and no fault armed; the real file
      // system underneath is shared.
      FaultyFileSystem files(real);
      if (c.call > 0) files.fail_call(c.op, c.call);
      files.fail_writes_after(c.write_budget);
      DumpsetRun r = run_in_process(files, {operation, "2", dir.file(c.source), dir.file("out")});
      EXPECT_EQ(r.exit_code, 1) << operation << ": " << c.why;
      EXPECT_EQ(r.console, kReturnCode1) << operation << ": " << c.why;
      EXPECT_TRUE(text_of(dir.read("out")) == "old") << operation << ": " << c.why;
      // The four sources and "out", and nothing else: a work file left in the directory would add
      // a name.
      EXPECT_EQ(dir.names(), (std::vector<std::string>{"cut.mdl", "empty.mdl", "many.mdl", "out", "wrong.mdl"}))
          << operation << ": " << c.why;
      EXPECT_EQ(files.open_handles(), 0u) << operation << ": " << c.why;
    }
  }
}

TEST(DumpsetFaults, OutputThatIsADirectoryOrInAMissingDirectory) {
  ScratchDir dir;
  PosixFileSystem files;
  dir.write("in.mdl", model_file_bytes(simple_model(2, 1, 1)));
  std::filesystem::create_directory(dir.path() / "sub");
  for (const std::string& out : {dir.file("sub"), dir.file("sub/"), dir.file("nodir/out.txt")}) {
    DumpsetRun r = run_in_process(files, {"3", "1", dir.file("in.mdl"), out});
    EXPECT_EQ(r.exit_code, 1) << out;
    EXPECT_EQ(r.console, kReturnCode1) << out;
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "sub"));
  // With "sub/" as the output, a work file could have been created inside the directory before the
  // failure; it must be empty again.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "sub"));
}

// The earlier file has 5000 bytes and the new one 16: a value field of 13, CR LF and the 0x1A end
// mark. Overwriting in place without cutting the file would leave a tail of x, which the full
// comparison would catch.
TEST(DumpsetFaults, SuccessfulExportReplacesTheEarlierFile) {
  ScratchDir dir;
  PosixFileSystem files;
  dir.write("in.mdl", model_file_bytes(simple_model(1, 0, 1)));
  dir.write("out.txt", std::vector<unsigned char>(5000, 'x'));
  ASSERT_EQ(run_in_process(files, {"3", "1", dir.file("in.mdl"), dir.file("out.txt")}).exit_code, 0);
  EXPECT_EQ(text_of(dir.read("out.txt")), "    10       \r\n\x1A");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.mdl", "out.txt"}));
  // The new file is as readable as any created file, not private to its owner.
  mode_t mask = umask(0);
  // The mask can be read only by setting it, so it was set to 0 above and is put back here at
  // once, before anything else creates a file.
  umask(mask);
  auto perms = std::filesystem::status(dir.file("out.txt")).permissions();
  // With a mask of 022, for example, 0666 becomes 0644.
  EXPECT_EQ(static_cast<unsigned>(perms) & 0777u, 0666u & ~static_cast<unsigned>(mask));
}

// The built program itself, run as a process in a scratch directory.
TEST(DumpsetProgram, RunsAsAProcess) {
  // The environment variable selects the directory of the program at run time; without it the path
  // compiled into the test is used.
  const char* bin_dir = std::getenv("VRK_BIN_DIR");
  const std::string program = bin_dir ? std::string(bin_dir) + "/dumpset" : std::string(VRK_DUMPSET_PROGRAM);
  ScratchDir dir;
  dir.write("in.mdl", model_file_bytes(simple_model(2, 1, 3)));
  // The shell changes into the scratch directory first, so the relative names in args and
  // console.txt belong there. The paths are quoted against blanks, while args is left unquoted for
  // the shell to split. console.txt is overwritten by each run and so holds the output of the
  // latest one.
  auto run = [&](const std::string& args) {
    std::string command = "cd '" + dir.path().string() + "' && '" + program + "' " + args + " > console.txt";
    int status = std::system(command.c_str());
    // A shell that did not exit normally gives -1, which matches none of the expected codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run(""), 0);
  EXPECT_EQ(text_of(dir.read("console.txt")), kUsage);
  EXPECT_EQ(run("4 1 in.mdl table.dbf -1"), 0);
  EXPECT_EQ(text_of(dir.read("console.txt")), "");
  EXPECT_NE(read_table_back(dir.file("table.dbf")).find("count 3\n"), std::string::npos);
  EXPECT_EQ(run("3 1 in.mdl lines.txt"), 0);
  // Three lines of 16 + 16 + 13 characters and CR LF make 3 * 47 = 141 bytes, and the end mark
  // makes 142.
  EXPECT_EQ(dir.read("lines.txt").size(), 3u * (16 + 16 + 13 + 2) + 1);
  EXPECT_EQ(run("3 1 absent.mdl lines.txt"), 1);
  EXPECT_EQ(text_of(dir.read("console.txt")), kReturnCode1);
  // The failed run named the same output, so the unchanged size shows that the earlier export
  // survived.
  EXPECT_EQ(dir.read("lines.txt").size(), 3u * (16 + 16 + 13 + 2) + 1);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"console.txt", "in.mdl", "lines.txt", "table.dbf"}));
}

}  // namespace
}  // namespace vrk::test
