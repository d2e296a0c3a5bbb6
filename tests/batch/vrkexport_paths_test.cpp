// Where the real vrkexport and dumpset write, as the kernel resolves the
// names: links to every kind of input the call reads are refused with a
// line naming both, ".." through a link is where the kernel takes it, paths
// longer than the system takes in one call work, and whatever is refused,
// every input keeps its bytes and its time.  A replaced file keeps its
// mode, owner and group.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/model_file_writer.h"
#include "tests/support/program_run.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"

namespace vrk::test {
namespace {

namespace fs = std::filesystem;

// A 10 x 8 map of the sample header (model data file TEST.MDL) at `name`,
// with the model data file beside it under `model`.
void write_map(const ScratchDir& dir, const std::string& name, ResultForm form, const std::string& model) {
  ResultHeader h = sample_result_header(form);
  std::vector<ResultRecord> records;
  for (int row = 1; row <= h.nrows; ++row)
    for (int col = 1; col <= h.ncols; ++col) records.push_back(record_at(col, row, 150.0f + 90.0f * col + 20.0f * row));
  write_result_file(dir.file(name), h, records);
  dir.write(model, model_file_bytes(simple_model(2, 2, 5)));
}

// Every entry under the directory, links not followed: a file's bytes and
// time, a link's target.
struct Entry {
  std::string bytes;
  fs::file_time_type time{};
  bool operator==(const Entry&) const = default;
};
std::map<std::string, Entry> tree_state(const fs::path& root) {
  std::map<std::string, Entry> state;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = fs::relative(it->path(), root).string();
    if (it->is_symlink()) {
      state[name] = {"-> " + fs::read_symlink(it->path()).string(), {}};
    } else if (it->is_regular_file()) {
      state[name] = {slurp(it->path().string()), fs::last_write_time(it->path())};
    }
  }
  return state;
}

bool has_line(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

std::string padded(const std::string& stem, const std::string& tail, std::size_t length) {
  std::string path = stem;
  while (path.size() + tail.size() + 2 <= length) path += "./";
  if (path.size() + tail.size() < length) path += "/";  // "//" is one slash to the kernel
  return path + tail;
}

// The files each case starts from: MAP.KRG (a block map) with TEST.MDL;
// d2/MAP.KRG (a point map) with its own TEST.MDL, and sub -> d2/inner, so
// that sub/.. is d2 to the kernel and . to a text; in/IN.KRG with its model
// data file in small letters.
void lay_out(const ScratchDir& dir) {
  write_map(dir, "MAP.KRG", ResultForm::block_result, "TEST.MDL");
  fs::create_directories(dir.path() / "d2" / "inner");
  write_map(dir, "d2/MAP.KRG", ResultForm::point_result, "d2/TEST.MDL");
  fs::create_directory_symlink("d2/inner", dir.path() / "sub");
  fs::create_directory(dir.path() / "in");
  write_map(dir, "in/IN.KRG", ResultForm::block_result, "in/test.mdl");
  fs::create_directory(dir.path() / "o");
}

TEST(VrkexportPaths, EveryOutputAsTheKernelResolvesItNeverAnInput) {
  const std::string deep = "deep/" + [] {
    std::string d;
    for (int i = 0; i < 10; ++i) d += std::string(200, static_cast<char>('a' + i)) + "/";
    return d;
  }();
  const std::string long4084 = padded("", "OUT.DXF", 4084), long4831 = padded(deep, "OUT.DXF", 4831);
  ASSERT_EQ(long4084.size(), 4084u);
  ASSERT_EQ(long4831.size(), 4831u);
  struct Case {
    const char* what;
    std::function<void(const ScratchDir&)> prepare;
    std::vector<std::string> args;
    std::string line = {};     // the report line of a refusal; empty: written
    std::string written = {};  // the drawing written, as the directory names it
    bool refused_as_root = true;
  };
  const Case cases[] = {
      {"a link to the result", [](const ScratchDir& d) { fs::create_symlink("MAP.KRG", d.path() / "out.dxf"); },
       {"-o", "out.dxf", "MAP.KRG"},
       "MAP.KRG: not written: the drawing out.dxf would take the place of the result MAP.KRG"},
      {"a second name of the result",
       [](const ScratchDir& d) { fs::create_hard_link(d.path() / "MAP.KRG", d.path() / "h.dxf"); },
       {"-o", "h.dxf", "MAP.KRG"},
       "MAP.KRG: not written: the drawing h.dxf would take the place of the result MAP.KRG"},
      {"the model data file", nullptr, {"-o", "TEST.MDL", "MAP.KRG"},
       "MAP.KRG: not written: the drawing TEST.MDL would take the place of the model data file TEST.MDL of MAP.KRG"},
      {"a link to the model data file in another letter case",
       [](const ScratchDir& d) { fs::create_symlink("in/test.mdl", d.path() / "m.dxf"); },
       {"-o", "m.dxf", "in/IN.KRG"},
       "in/IN.KRG: not written: the drawing m.dxf would take the place of the model data file in/test.mdl of "
       "in/IN.KRG"},
      {"the model data file of another result of the call",
       [](const ScratchDir& d) { fs::create_symlink("../in/test.mdl", d.path() / "o" / "MAP.DXF"); },
       {"--outdir", "o", "MAP.KRG", "in/IN.KRG"},
       "MAP.KRG: not written: the drawing o/MAP.DXF would take the place of the model data file in/test.mdl of "
       "in/IN.KRG",
       "o/IN.DXF"},
      {".. through a link to a model data file", nullptr, {"-o", "sub/../TEST.MDL", "d2/MAP.KRG"},
       "d2/MAP.KRG: not written: the drawing sub/../TEST.MDL would take the place of the model data file "
       "d2/TEST.MDL of d2/MAP.KRG"},
      {".. through a link as the output", nullptr, {"-o", "sub/../OUT.DXF", "MAP.KRG"}, "", "d2/OUT.DXF"},
      {".. through a link as the result", nullptr, {"--outdir", ".", "sub/../MAP.KRG"}, "", "MAP.DXF"},
      {"a path of 4,084 bytes", nullptr, {"-o", long4084, "MAP.KRG"}, "", "OUT.DXF"},
      {"a path of 4,831 bytes",
       [deep](const ScratchDir& d) { fs::create_directories(d.path() / deep); },
       {"-o", long4831, "MAP.KRG"}, "", deep + "OUT.DXF"},
      {"a FIFO", [](const ScratchDir& d) { ASSERT_EQ(mkfifo(d.file("f.dxf").c_str(), 0644), 0); },
       {"-o", "f.dxf", "MAP.KRG"}, "MAP.KRG: not written: "},
      {"a directory through a link", nullptr, {"-o", "sub", "MAP.KRG"}, "MAP.KRG: not written: "},
      {"a read-only directory",
       [](const ScratchDir& d) {
         fs::create_directory(d.path() / "ro");
         fs::permissions(d.path() / "ro", fs::perms(0555));
       },
       {"-o", "ro/OUT.DXF", "MAP.KRG"}, "MAP.KRG: not written: ", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    lay_out(dir);
    if (c.prepare) c.prepare(dir);
    const auto before = tree_state(dir.path());
    const ProgramRun r = run_program(dir.path(), program_path("vrkexport"), c.args);
    auto after = tree_state(dir.path());
    const bool refused = !c.line.empty() && (c.refused_as_root || geteuid() != 0);
    if (refused) {
      EXPECT_EQ(r.status, 1) << r.err;
      if (c.line.back() == ' ') {
        EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
      } else {
        EXPECT_TRUE(has_line(r.err, c.line)) << r.err;
      }
    } else if (c.line.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
    }
    if (!c.written.empty()) {
      ASSERT_TRUE(after.count(c.written)) << r.err;
      const std::string size = std::to_string(after[c.written].bytes.size());
      EXPECT_NE(r.err.find(" -> "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(", " + size + " bytes, "), std::string::npos) << r.err;
      EXPECT_EQ(after[c.written].bytes.rfind("AutoCAD Binary DXF", 0), 0u);
      after.erase(c.written);
    }
    if (refused || !c.written.empty()) {
      EXPECT_EQ(after, before) << "an input changed, or a file is left";
    }
    fs::permissions(dir.path(), fs::perms::owner_all);
    if (fs::exists(dir.path() / "ro")) fs::permissions(dir.path() / "ro", fs::perms::owner_all);
  }
}

// As dumpset's output too: ".." through a link to the source is the source,
// and a path of 4,831 bytes is written.
TEST(VrkexportPaths, DumpsetFollowsTheSameRule) {
  ScratchDir dir;
  lay_out(dir);
  const std::string deep = "deep/" + std::string(250, 'x') + "/";
  fs::create_directories(dir.path() / deep);
  const auto before = tree_state(dir.path());
  const ProgramRun same = run_program(dir.path(), program_path("dumpset"), {"3", "1", "d2/TEST.MDL", "sub/../TEST.MDL"});
  EXPECT_EQ(same.status, 1);
  EXPECT_EQ(same.err, "dumpset: cannot write sub/../TEST.MDL: it is the source file d2/TEST.MDL\n");
  EXPECT_EQ(tree_state(dir.path()), before);
  const ProgramRun far = run_program(dir.path(), program_path("dumpset"), {"3", "1", "TEST.MDL", padded(deep, "OUT.TXT", 4831)});
  EXPECT_EQ(far.status, 0) << far.err;
  EXPECT_TRUE(fs::exists(dir.path() / deep / "OUT.TXT"));
}

// A file replaced as root keeps its owner and group, as its mode: its owner
// can still read it.
TEST(VrkexportPaths, AReplacedFileKeepsItsOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  ScratchDir dir;
  lay_out(dir);
  for (const std::vector<std::string>& run : {std::vector<std::string>{"vrkexport", "-o", "OUT", "MAP.KRG"},
                                              std::vector<std::string>{"dumpset", "3", "1", "TEST.MDL", "OUT"}}) {
    SCOPED_TRACE(run[0]);
    dir.write("OUT", {'o', 'l', 'd'});
    ASSERT_EQ(::chown(dir.file("OUT").c_str(), 1234, 5678), 0);
    ASSERT_EQ(::chmod(dir.file("OUT").c_str(), 0640), 0);
    const ProgramRun r = run_program(dir.path(), program_path(run[0]), {run.begin() + 1, run.end()});
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("OUT").c_str(), &st), 0);
    EXPECT_NE(dir.read("OUT"), (std::vector<unsigned char>{'o', 'l', 'd'}));
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
}

// The earlier file's permissions that cannot be given to the drawing (or
// the earlier file that cannot be looked at): the drawing does not take its
// place, and the line says why in the system's words.
TEST(VrkexportPaths, PermissionsThatCannotBeKeptAreAFailure) {
  if (!strace_installed()) GTEST_SKIP() << "strace is not installed";
  ScratchDir dir;
  lay_out(dir);
  dir.write("OUT", {'o', 'l', 'd'});
  ASSERT_EQ(::chmod(dir.file("OUT").c_str(), 0640), 0);
  const struct Case {
    const char *inject, *cause;
    bool as_root;  // an ordinary user's failed chown is no failure
  } cases[] = {{"inject=fchmod:error=EPERM:when=1", "Operation not permitted", false},
               {"inject=fchown:error=EIO:when=1", "Input/output error", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inject);
    if (c.as_root) {
      if (geteuid() != 0) continue;
      ASSERT_EQ(::chown(dir.file("OUT").c_str(), 1234, 5678), 0);
    }
    const auto before = tree_state(dir.path());
    ProgramOptions options;
    options.strace = {"-e", c.inject};
    const ProgramRun r = run_program(dir.path(), program_path("vrkexport"), {"-o", "OUT", "MAP.KRG"}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has_line(r.err, std::string("MAP.KRG: not written: Cannot keep the permissions : ") + c.cause)) << r.err;
    EXPECT_EQ(tree_state(dir.path()), before) << "the earlier file changed, or a temporary is left";
  }
}

}  // namespace
}  // namespace vrk::test
