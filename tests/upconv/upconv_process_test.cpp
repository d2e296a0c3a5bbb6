// The built upconv run as a user runs it: every failure says why on
// standard error, one line, before the unchanged "Return code 1"; the usage
// on request; a file size limit, a FIFO, a device or a directory never ends
// or stops it; a signal leaves no work file; and every system call failing
// or killed in turn leaves the model, its backup and its side files intact.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/model20_writer.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/strace_faults.h"

namespace vrk::test {
namespace {

namespace fs = std::filesystem;


ProgramRun upconv(const ScratchDir& dir, const std::vector<std::string>& args, const ProgramOptions& options = {}) {
  return run_program(dir.path(), program_path("upconv"), args, options);
}

Model20Layout small_model() {
  Model20Layout m;
  m.ncoord = 2;
  m.names = {"CU"};
  m.points = {{1, 5, 0.5f}, {-3, 7, 2}, {4, -2, 1}};
  return m;
}

Model20Layout changed(Model20Layout m, auto change) {
  change(m);
  return m;
}

std::string text(const Bytes& b) { return {b.begin(), b.end()}; }

// m.mdl with its three side files, and models and names of every kind of
// fault beside it.
void lay_out_models(const ScratchDir& dir) {
  dir.write("m.mdl", model20_bytes(small_model()));
  Trend20Layout trend;
  trend.flags[0] = 1;
  dir.write("m.TRD", trend20_bytes(trend));
  dir.write("m.VRG", variogram20_bytes({Variogram20Record{}}));
  std::array<PriorModel20Variable, 5> prior{};
  prior[0].present = 1;
  prior[0].kind = 1;
  dir.write("m.APR", prior_model20_bytes(prior));
  dir.write("v3.mdl", {'V', '3', 'M', 'D', 0, 0, 0, 0});
  dir.write("v2.mdl", model20_bytes(changed(small_model(), [](auto& m) { m.version = 2; })));
  dir.write("c4.mdl", model20_bytes(changed(small_model(), [](auto& m) { m.ncoord = 4; })));
  dir.write("neg.mdl", model20_bytes(changed(small_model(), [](auto& m) { m.npoints = -1; })));
  dir.write("long.mdl", model20_bytes(changed(small_model(), [](auto& m) { m.ncomment = 5; })));
  dir.write("short.mdl", Bytes(10, 0));
  dir.write("cut.mdl", model20_bytes(changed(small_model(), [](auto& m) { m.length = 80; })));
  Model20Layout big = small_model();
  for (int i = 0; i < 200; ++i) big.points.push_back({1, 2, 3});
  dir.write("big.mdl", model20_bytes(big));
  dir.write("x.BAK", model20_bytes(small_model()));
  dir.write("x.TRD", model20_bytes(small_model()));
  for (const char* name : {"p.mdl", "d.mdl", "g.mdl", "t.mdl"}) dir.write(name, model20_bytes(small_model()));
  ASSERT_EQ(mkfifo(dir.file("p.TRD").c_str(), 0644), 0);
  fs::create_directory(dir.path() / "d.VRG");
  fs::create_symlink("nowhere", dir.path() / "g.APR");
  dir.write("z.mdl", model20_bytes(small_model()));
  fs::create_symlink("/dev/zero", dir.path() / "z.TRD");
  dir.write("t.TVA", {'o', 'l', 'd'});
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  fs::create_directory(dir.path() / "sub");
}

TEST(UpconvProcess, EveryFailureSaysWhyBeforeReturnCode1) {
  ASSERT_TRUE(fs::exists(program_path("upconv"))) << program_path("upconv");
  // The converted small model, as a run without faults makes it.
  Bytes converted;
  {
    ScratchDir dir;
    dir.write("m.mdl", model20_bytes(small_model()));
    ASSERT_EQ(upconv(dir, {"m.mdl"}).status, 0);
    converted = dir.read("m.mdl");
  }
  struct Case {
    std::string model;
    std::string line;  // on standard error, after "upconv: "
    std::vector<std::string> strace = {};
    std::optional<rlim_t> file_size_limit = {};
    // The model is converted already when the failure comes: it and its
    // backup have changed, and these names besides.
    bool converted = false;
    std::set<std::string> also_changed = {};
  };
  const std::string not_v2 = " is not a VRK 2.0 model (";
  const Case cases[] = {
      {"NOFILE.MDL", "cannot open NOFILE.MDL: No such file or directory"},
      {"", "no model file given"},
      {"nodir/m.mdl", "cannot open nodir/m.mdl: No such file or directory"},
      {"fifo", "cannot open fifo: Not a regular file"},
      {"sub", "cannot open sub: Is a directory"},
      {"/dev/null", "cannot open /dev/null: Not a regular file"},
      {"z.mdl", "cannot read the side file z.TRD: Not a regular file"},
      {"v3.mdl", "v3.mdl" + not_v2 + "it is a VRK 3.0 model data file already)"},
      {"v2.mdl", "v2.mdl" + not_v2 + "version 2, not 1)"},
      {"c4.mdl", "c4.mdl" + not_v2 + "4 coordinates, not 1 to 3)"},
      {"neg.mdl", "neg.mdl" + not_v2 + "a count below zero in its header)"},
      {"long.mdl", "long.mdl" + not_v2 + "its names and comments go beyond its first 300 bytes)"},
      {"short.mdl", "short.mdl" + not_v2 + "it ends inside its header)"},
      {"cut.mdl", "cut.mdl" + not_v2 + "bad header length: the file has 80 bytes, its header gives 88)"},
      {"x.BAK", "cannot convert x.BAK: it bears the name of its own backup"},
      {"x.TRD", "cannot convert x.TRD: it bears the name of one of its own side files"},
      {"p.mdl", "cannot read the side file p.TRD: Not a regular file"},
      {"d.mdl", "cannot read the side file d.VRG: Is a directory"},
      {"g.mdl", "cannot read the side file g.APR: No such file or directory"},
      {"big.mdl", "writing the converted big.mdl: File too large", {}, 1024},
      {"m.mdl", "reading m.mdl: Input/output error", {"-P", "@m.mdl", "-e", "inject=read:error=EIO:when=1"}},
      {"m.mdl", "writing the converted m.mdl: No space left on device",
       {"-e", "trace=write", "-e", "inject=write:error=ENOSPC:when=#1"}},
      {"m.mdl", "writing the converted m.mdl: Input/output error", {"-e", "inject=fsync:error=EIO:when=1"}},
      {"m.mdl", "cannot give the converted file the name m.mdl: Invalid cross-device link",
       {"-e", "inject=rename,renameat,renameat2:error=EXDEV:when=1"}},
      {"m.mdl", "cannot rename m.mdl to m.BAK: Invalid cross-device link",
       {"-e", "inject=link,linkat:error=EPERM", "-e", "inject=rename,renameat,renameat2:error=EXDEV:when=1"}},
      // Past the model's conversion.
      {"t.mdl", "t.TVA exists already (t.mdl itself is converted)", {}, {}, true},
      {"m.mdl", "m.mdl is converted, but its directory could not be synced: Input/output error",
       {"-e", "inject=fsync:error=EIO:when=2"}, {}, true},
      {"m.mdl", "writing m.TVA: File too large (m.mdl itself is converted)", {}, 1024, true},
      {"m.mdl", "writing m.TVA: No space left on device (m.mdl itself is converted)",
       {"-e", "trace=write", "-e", "inject=write:error=ENOSPC:when=#4"}, {}, true},
      {"m.mdl", "cannot read the directory .: Input/output error (m.mdl itself is converted)",
       {"-e", "inject=getdents64:error=EIO:when=1"}, {}, true},
      {"m.mdl", "reading m.TRD: Input/output error (m.mdl itself is converted)", {"-P", "@m.TRD", "-e", "inject=read:error=EIO:when=1"}, {},
       true, {"m.TVA"}},
      {"m.mdl", "writing m.TVA: Input/output error (m.mdl itself is converted)", {"-P", "@m.TVA", "-e", "inject=fsync:error=EIO:when=1"}, {},
       true, {"m.TVA"}},
  };
  int without_strace = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScratchDir dir;
    lay_out_models(dir);
    const DirectoryState before = directory_state(dir.path());
    if (!run_failure_case(dir.path(), "upconv", {c.model}, {c.file_size_limit, c.strace}, c.line)) {
      ++without_strace;
      continue;
    }
    DirectoryState after = directory_state(dir.path());
    if (c.converted) {
      const std::string stem = c.model.substr(0, c.model.size() - 3);
      EXPECT_EQ(after[c.model].bytes, text(converted));
      EXPECT_EQ(after[stem + "BAK"], before.at(c.model));
      after[c.model] = before.at(c.model);
      after.erase(stem + "BAK");
    }
    DirectoryState expected = before;
    for (const std::string& name : c.also_changed) {
      after.erase(name);
      expected.erase(name);
    }
    EXPECT_EQ(after, expected) << "a file changed, or a work file is left";
  }  if (without_strace > 0) GTEST_SKIP() << without_strace << " cases need strace, which is not installed";
}

// The model named through ".." after a link, and by a path longer than the
// system takes in one call: converted where the kernel finds it, its
// backup and TVA file beside it, nothing made where a text would put it.
TEST(UpconvProcess, ConvertsTheModelWhereTheKernelFindsIt) {
  std::string pad;
  while (pad.size() < 4800) pad += "./";
  for (const std::string& name : {std::string("sub/../m.mdl"), pad + "d2/m.mdl"}) {
    SCOPED_TRACE(name.substr(0, 20));
    ScratchDir dir;
    fs::create_directories(dir.path() / "d2" / "inner");
    fs::create_directory_symlink("d2/inner", dir.path() / "sub");
    dir.write("d2/m.mdl", model20_bytes(small_model()));
    dir.write("d2/m.TRD", trend20_bytes(Trend20Layout{}));
    const ProgramRun r = upconv(dir, {name});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<unsigned char> converted = dir.read("d2/m.mdl");
    EXPECT_EQ(std::string(converted.begin(), converted.begin() + 4), "V3MD");
    for (const char* made : {"d2/m.BAK", "d2/m.TVA"}) EXPECT_TRUE(dir.exists(made)) << made;
    EXPECT_FALSE(dir.exists("d2/m.TRD"));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"d2", "sub"}));
  }
}

TEST(UpconvProcess, HelpGivesTheUsage) {
  ScratchDir dir;
  for (const char* help : {"-h", "--help"}) {
    const ProgramRun r = upconv(dir, {help});
    EXPECT_EQ(r.status, 0) << help;
    EXPECT_EQ(r.out, " VRK 2.0 to 3.0 file convertor\r\n USAGE : upconv mdl-file\r\n") << help;
    EXPECT_EQ(r.err, "") << help;
  }
  EXPECT_TRUE(directory_state(dir.path()).empty());
}

// The converted file is on the disk before it takes the model's name (the
// backup a second name of the original, then the rename), and the names
// after; each TVA file is on the disk, and its name, before the side file
// it holds is deleted.
TEST(UpconvProcess, SyncsTheConvertedFileBeforeTheRenameAndTheDirectoryAfter) {
  VRK_REQUIRE_STRACE();
  ScratchDir dir;
  lay_out_models(dir);
  const std::vector<std::string> expected{"sync", "rename", "rename", "sync",  // the model
                                          "sync", "sync", "sync", "sync", "sync", "sync"};  // TRD, VRG, APR
  EXPECT_EQ(syncs_and_renames(dir.path(), "upconv", {"m.mdl"}), expected);
}

// Ended by SIGTERM at the sync of the converted file, upconv takes that
// file away; the model stays as it was.
TEST(UpconvProcess, TerminatedRunLeavesNoWorkFile) {
  VRK_REQUIRE_STRACE();
  ScratchDir dir;
  dir.write("m.mdl", model20_bytes(small_model()));
  const DirectoryState before = directory_state(dir.path());
  ProgramOptions options;
  options.strace = {"-e", "trace=fsync", "-e", "inject=fsync:signal=TERM:when=1"};
  const ProgramRun r = upconv(dir, {"m.mdl"}, options);
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_EQ(directory_state(dir.path()), before);
}

// Every system call of a conversion with an earlier backup and all three
// side files failed with an I/O error, or the program killed there: the
// model's name holds the original or the whole converted model (then the
// backup holds the original), a side file is either as it was or its
// content is in a whole TVA file, a finished run leaves what a run without
// faults converts, and only a killed run may leave a work file.
TEST(UpconvProcess, EverySystemCallFailedOrKilledKeepsEveryFile) {
  VRK_REQUIRE_STRACE();
  const std::string earlier_backup = "earlier backup";
  auto lay_out = [&](const ScratchDir& dir) {
    lay_out_models(dir);
    dir.write("m.BAK", {earlier_backup.begin(), earlier_backup.end()});
  };
  DirectoryState before, done;
  {
    ScratchDir dir;
    lay_out(dir);
    before = directory_state(dir.path());
    ASSERT_EQ(upconv(dir, {"m.mdl"}).status, 0);
    done = directory_state(dir.path());
  }
  const std::string original = before.at("m.mdl").bytes, converted = done.at("m.mdl").bytes;
  const int tried = sweep_system_call_faults(
      program_path("upconv"), {"m.mdl"}, lay_out, [&](const ScratchDir& dir, const ProgramRun& r, const FaultPoint& point) {
        EXPECT_EQ(r.err.find("upconv: the conversion failed"), std::string::npos) << "a failure without its cause";
        DirectoryState now = directory_state(dir.path());
        ASSERT_TRUE(now.count("m.mdl"));
        const std::string model = now.at("m.mdl").bytes;
        ASSERT_TRUE(model == original || model == converted) << model.size() << " bytes";
        if (model == converted) {
          EXPECT_EQ(now["m.BAK"].bytes, original);
        } else if (now.count("m.BAK")) {
          EXPECT_TRUE(now["m.BAK"].bytes == earlier_backup || now["m.BAK"].bytes == original);
        }
        for (const char* side : {"m.TRD", "m.VRG", "m.APR"}) {
          if (now.count(side)) {
            EXPECT_EQ(now[side], before.at(side)) << side;
          } else {
            EXPECT_EQ(model, converted) << side;
            ASSERT_TRUE(now.count("m.TVA")) << side << " is gone, and no TVA file holds it";
            EXPECT_EQ(now["m.TVA"].bytes.size(), done.at("m.TVA").bytes.size()) << side;
          }
        }
        // A side file whose removal failed stays (its content is in the TVA
        // file all the same).
        if (r.status == 0) {
          EXPECT_EQ(model, converted);
          EXPECT_EQ(now["m.TVA"], done.at("m.TVA"));
        }
        if (point.fault == Fault::io_error) {
          EXPECT_EQ(work_files(now), std::vector<std::string>{});
        }
      });
  EXPECT_GT(tried, 100);
  std::cout << tried << " fault points tried\n";
}

}  // namespace
}  // namespace vrk::test
