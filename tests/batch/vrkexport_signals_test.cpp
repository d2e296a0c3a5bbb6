// vrkexport under termination signals, kills and failing system calls: a
// signal to the parent alone ends every child and the run ends as the
// signal would; the parent killed outright takes its children along; a
// drawing is told as written exactly when its name holds it; and whatever
// fails, no temporary, point file or scratch directory is left without a
// word.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/model_file_writer.h"
#include "tests/support/program_run.h"
#include "tests/support/report_lines.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/strace_faults.h"

namespace vrk::test {
namespace {

namespace fs = std::filesystem;

const std::vector<unsigned char> kEarlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

// A contour map of 600 x 600 nodes at density 7: long enough to be caught
// while it traces.
void write_slow_result(const ScratchDir& dir, const std::string& name) {
  ResultHeader h = sample_result_header(ResultForm::point_result);
  h.ncols = h.nrows = 600;
  h.grid_width = h.grid_height = 6000;
  std::vector<ResultRecord> records;
  for (int row = 1; row <= h.nrows; ++row)
    for (int col = 1; col <= h.ncols; ++col)
      records.push_back(record_at(col, row, 500.0f + 450.0f * std::sin(col * 0.05f) * std::cos(row * 0.07f)));
  write_result_file(dir.file(name), h, records);
}

// A small block map and a small contour map of the sample header, with
// their model data file.
void write_quick_result(const ScratchDir& dir, const std::string& name, ResultForm form) {
  const ResultHeader h = sample_result_header(form);
  std::vector<ResultRecord> records;
  for (int row = 1; row <= h.nrows; ++row)
    for (int col = 1; col <= h.ncols; ++col)
      records.push_back(
          record_at(col, row, 150.0f + 90.0f * static_cast<float>(col) + 20.0f * static_cast<float>(row)));
  write_result_file(dir.file(name), h, records);
  dir.write("TEST.MDL", model_file_bytes(simple_model(2, 2, 5)));
}

// The report line of `drawing` written, with the size it has.
std::regex written_line(const ScratchDir& dir, const std::string& result, const std::string& drawing) {
  const std::uintmax_t size = fs::file_size(dir.path() / drawing);
  return std::regex(regex_quoted(result) + ": .* -> " + regex_quoted(drawing) + ", " + std::to_string(size) +
                    R"( bytes, [0-9]+\.[0-9]{3} s)");
}

std::regex not_written_line(const std::string& result, const std::string& cause = ".*") {
  return std::regex(regex_quoted(result) + ": not written: " + cause);
}

// vrkexport started in a process group of its own, its standard error
// kept in a file beside `dir`, the scratch directories under `dir`/tmp.
class StartedRun {
 public:
  StartedRun(const ScratchDir& dir, const std::vector<std::string>& args) : dir_(dir) {
    fs::create_directory(dir.path() / "tmp");
    err_ = dir.path().string() + ".err";
    std::vector<std::string> words = {program_path("vrkexport")};
    words.insert(words.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      setenv("TMPDIR", (dir.path() / "tmp").c_str(), 1);
      for (int sig : {SIGTERM, SIGINT, SIGHUP}) std::signal(sig, SIG_DFL);
      const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, 2);
      if (chdir(dir.path().c_str()) != 0) _exit(126);
      std::vector<char*> argv;
      for (std::string& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    setpgid(pid_, pid_);
  }
  ~StartedRun() {
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      if (!reaped_) waitpid(pid_, nullptr, 0);
    }
    std::remove(err_.c_str());
  }

  pid_t pid() const { return pid_; }
  // The scratch directories in which `point_file` stands.
  int tracing(const std::string& point_file) const {
    int n = 0;
    std::error_code e;
    for (fs::directory_iterator d(dir_.path() / "tmp", e), end; !e && d != end; d.increment(e))
      n += fs::exists(d->path() / point_file, e) ? 1 : 0;
    return n;
  }
  // Waits (within a bound that only keeps a broken run from hanging the
  // suite) until `ready` holds; false if it never did.
  static bool wait_for(const std::function<bool()>& ready) {
    for (int i = 0; i < 6000; ++i) {
      if (ready()) return true;
      usleep(5000);
    }
    return false;
  }
  // The wait status of the program.
  int reap() {
    while (!reaped_ && waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    return status_;
  }
  // Whether the program has ended (it is reaped then).
  bool ended() {
    if (!reaped_ && waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return reaped_;
  }
  // Whether any process of the run's group is left.
  bool group_left() const { return kill(-pid_, 0) == 0 || errno != ESRCH; }
  std::string err() const { return slurp(err_); }
  // The pids of the program's children.
  std::vector<pid_t> children() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
    std::vector<pid_t> pids;
    for (pid_t p; in >> p;) pids.push_back(p);
    return pids;
  }
  // Stops every child (SIGSTOP) and waits until each is stopped or gone,
  // so that no export goes on while the run is looked at and signalled;
  // a signal sent meanwhile waits in a child until release().
  void hold_children() {
    held_ = children();
    for (pid_t p : held_) kill(p, SIGSTOP);
    for (pid_t p : held_) (void)wait_for([p] { return stopped_or_gone(p); });
  }
  void release() {
    for (pid_t p : held_) kill(p, SIGCONT);
    held_.clear();
  }

 private:
  // Whether process `p` is stopped, or no longer runs (ended, or a zombie).
  static bool stopped_or_gone(pid_t p) {
    std::ifstream in("/proc/" + std::to_string(p) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return true;
    // The state follows the command's name in parentheses.
    const std::size_t close = stat.rfind(')');
    const char state = close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 'X';
    return state == 'T' || state == 't' || state == 'Z' || state == 'X';
  }
  const ScratchDir& dir_;
  std::vector<pid_t> held_;
  std::string err_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// Lays out a fresh directory, starts vrkexport there and waits until
// `ready` holds while it runs, then holds the children still, looks again
// and hands the run to `act`, which signals it and then releases the
// children.  A run that ends first, or whose `ready` no longer holds once
// its children are held (a drawing finished between the looks), is tried
// again in a fresh directory, a few times.
void catch_running(const std::function<void(const ScratchDir&)>& lay_out, const std::vector<std::string>& args,
                   const std::function<bool(const StartedRun&)>& ready,
                   const std::function<void(const ScratchDir&, StartedRun&)>& act) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    ScratchDir dir;
    lay_out(dir);
    StartedRun run(dir, args);
    const bool caught = StartedRun::wait_for([&] { return ready(run) || run.ended(); }) && !run.ended();
    if (!caught) continue;
    run.hold_children();
    if (!ready(run) || run.ended()) {
      run.release();
      continue;
    }
    act(dir, run);
    return;
  }
  ADD_FAILURE() << "every run ended before it was caught running";
}

// What no run may leave: temporaries of drawings beside them, anything in
// the scratch directories' home.
void expect_nothing_left(const ScratchDir& dir) {
  EXPECT_TRUE(fs::is_empty(dir.path() / "tmp"));
  EXPECT_TRUE(work_files(directory_state(dir.path())).empty());
}

// The whole run ends with its parent: a drawing finished before the signal
// stays and is told, the exports it cuts short and those it never began
// are told as not written, their earlier files stay as they were, and when
// the program has ended no child is left, nor any temporary.
TEST(VrkexportSignals, ASignalToTheParentAloneEndsEveryChild) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    auto lay_out = [](const ScratchDir& dir) {
      write_quick_result(dir, "A.KRG", ResultForm::block_result);
      for (const char* name : {"B", "C", "D"}) {
        write_slow_result(dir, std::string(name) + ".KRP");
        dir.write(std::string(name) + ".DXF", kEarlier);
      }
    };
    // Two at once: A is written once C traces beside B.
    catch_running(
        lay_out, {"-j", "2", "--threads", "2", "--ascii", "--density", "7", "A.KRG", "B.KRP", "C.KRP", "D.KRP"},
        [](const StartedRun& run) { return run.tracing("isol1.tmp") == 2; },
        [sig](const ScratchDir& dir, StartedRun& run) {
          kill(run.pid(), sig);
          run.release();
          const int status = run.reap();
          EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
          EXPECT_FALSE(run.group_left());
          const std::string err = run.err();
          EXPECT_EQ(count_lines(err, written_line(dir, "A.KRG", "A.DXF")), 1) << err;
          const std::string cause =
              regex_quoted("the run was ended by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")");
          EXPECT_EQ(count_lines(err, not_written_line("B.KRP", cause)), 1) << err;
          EXPECT_EQ(count_lines(err, not_written_line("C.KRP", cause)), 1) << err;
          EXPECT_EQ(count_lines(err, not_written_line("D.KRP", cause + " before its export began")), 1) << err;
          for (const char* name : {"B", "C", "D"}) EXPECT_EQ(dir.read(std::string(name) + ".DXF"), kEarlier) << name;
          expect_nothing_left(dir);
        });
  }
}

// Ended by a signal while it draws (Ctrl-C reaches the whole group), the
// exports leave nothing: no drawing, no temporary file, no scratch
// directory with its contour point files (one per thread that traces).
TEST(VrkexportSignals, CtrlCToTheWholeGroupLeavesNoFile) {
  for (const std::string threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    const std::string last = threads == "1" ? "isol.tmp" : "isol3.tmp";
    catch_running(
        [](const ScratchDir& dir) { write_slow_result(dir, "BIG.KRP"); },
        {"--ascii", "--density", "7", "--threads", threads, "BIG.KRP"},
        [&](const StartedRun& run) { return run.tracing(last) == 1; },
        [](const ScratchDir& dir, StartedRun& run) {
          kill(-run.pid(), SIGINT);
          run.release();
          const int status = run.reap();
          EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
          EXPECT_FALSE(run.group_left());
          EXPECT_EQ(dir.names(), (std::vector<std::string>{"BIG.KRP", "tmp"}));
          expect_nothing_left(dir);
        });
  }
}

// Killed outright, the parent cannot end its children: each ends by
// itself, removing its temporaries, and replaces no drawing.
TEST(VrkexportSignals, TheParentKilledTakesItsChildrenAlong) {
  catch_running(
      [](const ScratchDir& dir) {
        for (const char* name : {"B", "C"}) {
          write_slow_result(dir, std::string(name) + ".KRP");
          dir.write(std::string(name) + ".DXF", kEarlier);
        }
      },
      {"-j", "2", "--threads", "2", "--ascii", "--density", "7", "B.KRP", "C.KRP"},
      [](const StartedRun& run) { return run.tracing("isol1.tmp") == 2; },
      [](const ScratchDir& dir, StartedRun& run) {
        kill(run.pid(), SIGKILL);
        run.release();
        run.reap();
        ASSERT_TRUE(StartedRun::wait_for([&] { return !run.group_left(); }));
        for (const char* name : {"B", "C"}) EXPECT_EQ(dir.read(std::string(name) + ".DXF"), kEarlier) << name;
        expect_nothing_left(dir);
      });
}

// A child killed while it draws is told, and what it leaves (the drawing's
// temporary, or the temporary directory a GIS output's layers are made in,
// the contour point files, the scratch directory) the parent removes; an
// earlier output stays, and the other results are written.
TEST(VrkexportSignals, AChildKilledIsToldAndLeavesNothing) {
  const struct Case {
    std::vector<std::string> options;
    const char* point_file;  // there while B traces
    const char* earlier;     // B's output
    const char* other;       // A's
  } cases[] = {
      {{"--threads", "4", "--ascii"}, "isol3.tmp", "B.DXF", "A.DXF"},
      {{"--format", "gpkg"}, "isol.tmp", "B.gpkg", "A.gpkg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.earlier);
    std::vector<std::string> args{"-j", "1", "--density", "7"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"B.KRP", "A.KRP"});
    catch_running(
        [&](const ScratchDir& dir) {
          write_slow_result(dir, "B.KRP");
          dir.write(c.earlier, kEarlier);
          write_quick_result(dir, "A.KRP", ResultForm::point_result);
        },
        args, [&](const StartedRun& run) { return run.tracing(c.point_file) == 1; },
        [&](const ScratchDir& dir, StartedRun& run) {
          const std::vector<pid_t> children = run.children();
          ASSERT_EQ(children.size(), 1u);
          kill(children[0], SIGKILL);
          run.release();
          const int status = run.reap();
          EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
          const std::string err = run.err();
          EXPECT_EQ(
              count_lines(err, not_written_line("B.KRP", regex_quoted("the export was ended by signal 9 (Killed)"))), 1)
              << err;
          EXPECT_TRUE(dir.exists(c.other)) << err;
          EXPECT_NE(err.find(std::string("A.KRP: point map of a variable -> ") + c.other), std::string::npos) << err;
          EXPECT_EQ(dir.read(c.earlier), kEarlier);
          expect_nothing_left(dir);
        });
  }
}

// A scratch home given relative to the current directory holds the
// scratch directories although each child works from its result's
// directory, and keeps nothing of them.
TEST(VrkexportSignals, ARelativeScratchHomeServesEveryKind) {
  ScratchDir dir;
  fs::create_directories(dir.path() / "in");
  fs::create_directories(dir.path() / "reltmp");
  write_quick_result(dir, "in/P.KRP", ResultForm::point_result);
  write_quick_result(dir, "in/B.KRG", ResultForm::block_result);
  dir.write("in/TEST.MDL", model_file_bytes(simple_model(2, 2, 5)));
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    ProgramOptions options;
    options.environment = {{"TMPDIR", "reltmp"}};
    const ProgramRun r =
        run_program(dir.path(), program_path("vrkexport"), {"--threads", threads, "in/P.KRP", "in/B.KRG"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count_lines(r.err, written_line(dir, "in/P.KRP", "P.DXF")), 1) << r.err;
    EXPECT_EQ(count_lines(r.err, written_line(dir, "in/B.KRG", "B.DXF")), 1) << r.err;
    EXPECT_TRUE(fs::is_empty(dir.path() / "reltmp"));
  }
}

// A scratch home that cannot hold a scratch directory (not there, or a
// file) is named with the system's cause and where to point it; no
// result is drawn and nothing is left.
TEST(VrkexportSignals, AScratchHomeThatCannotBeUsedIsNamedForEveryResult) {
  ScratchDir dir;
  write_quick_result(dir, "P.KRP", ResultForm::point_result);
  write_quick_result(dir, "B.KRG", ResultForm::block_result);
  dir.write("TEST.MDL", model_file_bytes(simple_model(2, 2, 5)));
  dir.write("afile", {'x'});
  const struct Case {
    std::string tmpdir, cause;
  } cases[] = {{"missing", "No such file or directory"}, {"afile", "Not a directory"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmpdir);
    ProgramOptions options;
    options.environment = {{"TMPDIR", c.tmpdir}};
    const ProgramRun r = run_program(dir.path(), program_path("vrkexport"), {"P.KRP", "B.KRG"}, options);
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string cause = ": not written: no scratch directory can be made in " +
                              (dir.path() / c.tmpdir).string() + ": " + c.cause + " (TMPDIR names where)";
    for (const char* result : {"P.KRP", "B.KRG"})
      EXPECT_EQ(count_lines(r.err, std::regex(regex_quoted(result + cause))), 1) << r.err;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"B.KRG", "P.KRP", "TEST.MDL", "afile"}));
  }
}

// The names a warning of the report says could not be removed.
std::vector<std::string> told_leftovers(const std::string& err) {
  const std::regex told(R"(.*: warning: the (scratch file|scratch directory|unfinished drawing) (.*) could not be removed: .*)");
  std::vector<std::string> names;
  for (const std::string& line : lines_of(err)) {
    std::smatch m;
    if (std::regex_match(line, m, told)) names.push_back(fs::path(m[2].str()).filename().string());
  }
  return names;
}

// Every file and directory left below `root` (the drawings' directory and
// the scratch home), by name, but for the inputs and the drawing.
std::vector<std::string> leftovers(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir.path() / "tmp")) names.push_back(e.path().filename());
  for (const std::string& w : work_files(directory_state(dir.path()))) names.push_back(w);
  return names;
}

struct FaultCase {
  const char* what;
  std::vector<std::string> args;
  ResultForm form;
};

// Each call of the system calls that remove, check, give permissions to and
// sync files failed in turn (EIO), over an earlier drawing readable by its
// owner's group alone: the name holds the earlier file or the complete
// drawing with the earlier file's permissions, and the report says which;
// a directory that
// cannot be synced after the rename is a failure told after the drawing;
// nothing is left that the report does not name, and the exit status is 0
// exactly when the drawing was written without an error.
TEST(VrkexportSignals, EveryFailedRemovalCheckOrSyncIsToldAndLeavesNothingUnsaid) {
  VRK_REQUIRE_STRACE();
  const FaultCase cases[] = {
      {"contour map on four threads", {"--ascii", "--threads", "4", "-o", "OUT.DXF", "R.KRP"}, ResultForm::point_result},
      {"block map", {"--binary", "-o", "OUT.DXF", "R.KRG"}, ResultForm::block_result},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string result = c.args.back();
    auto lay_out = [&](const ScratchDir& dir) {
      write_quick_result(dir, result, c.form);
      dir.write("OUT.DXF", kEarlier);
      fs::permissions(dir.path() / "OUT.DXF", fs::perms(0640));
      fs::create_directory(dir.path() / "tmp");
    };
    std::vector<unsigned char> complete;
    {
      ScratchDir dir;
      lay_out(dir);
      ProgramOptions options;
      options.environment = {{"TMPDIR", "tmp"}};
      const ProgramRun clean = run_program(dir.path(), program_path("vrkexport"), c.args, options);
      ASSERT_EQ(clean.status, 0) << clean.err;
      complete = dir.read("OUT.DXF");
    }
    std::map<std::string, int> counts;
    {
      ScratchDir dir;
      lay_out(dir);
      char log[] = "/tmp/vrkstrace-XXXXXX";
      close(mkstemp(log));
      ProgramOptions traced;
      traced.strace = {"-e", "trace=newfstatat,fstat,fcntl,fchmodat,chmod,fchmod,fchown,unlink,unlinkat,rmdir,fsync,fdatasync"};
      traced.strace_log = log;
      traced.environment = {{"TMPDIR", "tmp"}};
      (void)run_program(dir.path(), program_path("vrkexport"), c.args, traced);
      counts = count_system_calls(slurp(log));
      std::remove(log);
    }
    ASSERT_GT(counts["rmdir"], 0);
    ASSERT_GT(counts["fsync"] + counts["fdatasync"], 1);
    int unsynced = 0;
    for (const auto& [call, count] : counts) {
      for (int nth = 1; nth <= count; ++nth) {
        SCOPED_TRACE(testing::Message() << call << " call " << nth << " failed");
        ScratchDir dir;
        lay_out(dir);
        ProgramOptions options;
        options.strace = {"-e", "trace=" + call, "-e", "inject=" + call + ":error=EIO:when=" + std::to_string(nth)};
        options.environment = {{"TMPDIR", "tmp"}};
        const ProgramRun r = run_program(dir.path(), program_path("vrkexport"), c.args, options);
        const std::vector<unsigned char> now = dir.read("OUT.DXF");
        if (r.err.find("error while loading shared libraries") != std::string::npos) {
          // The loader's own look at a library: the program never ran.
          ASSERT_EQ(now, kEarlier);
          continue;
        }
        // A model data file that cannot be opened gives a drawing without
        // its data points, after its warning.
        ASSERT_TRUE(now == kEarlier || now == complete || r.err.find("warning: File not found :") != std::string::npos)
            << "a partial drawing\n" << r.err;
        const bool written = now != kEarlier;
        if (written) {
          ASSERT_EQ(count_lines(r.err, written_line(dir, result, "OUT.DXF")), 1) << r.err;
          // The earlier file's permissions, or no drawing in its place.
          ASSERT_EQ(fs::status(dir.path() / "OUT.DXF").permissions(), fs::perms(0640));
        } else {
          ASSERT_EQ(count_lines(r.err, not_written_line(result)), 1) << r.err;
        }
        const bool error = count_lines(r.err, std::regex(regex_quoted(result) + ": error: .*")) > 0;
        if (count_lines(r.err, std::regex(regex_quoted(result) + ": error: Directory sync failed ! .*")) > 0) ++unsynced;
        ASSERT_EQ(r.status, written && !error ? 0 : 1) << r.err;
        std::vector<std::string> left = leftovers(dir), told = told_leftovers(r.err);
        for (const std::string& name : left)
          ASSERT_NE(std::find(told.begin(), told.end(), name), told.end()) << name << " left without a word\n" << r.err;
      }
    }
    // Among the syncs, the directory's after the rename.
    EXPECT_EQ(unsynced, 1);
  }
}

// Killed at each write, rename and sync in turn (the child's notices to
// its parent among the writes, the one right after the rename too), the
// parent reports the drawing as written exactly when its name holds it.
TEST(VrkexportSignals, ADrawingIsToldAsWrittenExactlyWhenItsNameHoldsIt) {
  VRK_REQUIRE_STRACE();
  ScratchDir probe;
  write_quick_result(probe, "R.KRG", ResultForm::block_result);
  const std::vector<std::string> args = {"-o", "OUT.DXF", "R.KRG"};
  std::vector<unsigned char> complete;
  {
    const ProgramRun clean = run_program(probe.path(), program_path("vrkexport"), args);
    ASSERT_EQ(clean.status, 0) << clean.err;
    complete = probe.read("OUT.DXF");
  }
  std::map<std::string, int> counts;
  {
    char log[] = "/tmp/vrkstrace-XXXXXX";
    close(mkstemp(log));
    ProgramOptions traced;
    traced.strace = {"-e", "trace=write,rename,fsync,close,exit_group"};
    traced.strace_log = log;
    (void)run_program(probe.path(), program_path("vrkexport"), args, traced);
    counts = count_system_calls(slurp(log));
    std::remove(log);
  }
  int written = 0, not_written = 0;
  for (const auto& [call, count] : counts) {
    for (int nth = 1; nth <= count; ++nth) {
      for (const char* sig : {"KILL", "TERM"}) {
        SCOPED_TRACE(testing::Message() << call << " call " << nth << " " << sig);
        ScratchDir dir;
        write_quick_result(dir, "R.KRG", ResultForm::block_result);
        dir.write("OUT.DXF", kEarlier);
        ProgramOptions options;
        options.strace = {"-e", "trace=" + call, "-e",
                          "inject=" + call + ":signal=" + sig + ":when=" + std::to_string(nth)};
        const ProgramRun r = run_program(dir.path(), program_path("vrkexport"), args, options);
        const std::vector<unsigned char> now = dir.read("OUT.DXF");
        ASSERT_TRUE(now == kEarlier || now == complete) << "a partial drawing\n" << r.err;
        // The parent killed with its child at the same count tells nothing.
        if (r.signal != 0) continue;
        if (now == complete) {
          ++written;
          ASSERT_EQ(count_lines(r.err, written_line(dir, "R.KRG", "OUT.DXF")), 1) << r.err;
        } else {
          ++not_written;
          ASSERT_EQ(count_lines(r.err, not_written_line("R.KRG")), 1) << r.err;
          ASSERT_EQ(r.status, 1);
        }
      }
    }
  }
  EXPECT_GT(written, 0);
  EXPECT_GT(not_written, 0);
}

}  // namespace
}  // namespace vrk::test
