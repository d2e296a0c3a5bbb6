#pragma once
// Runs a built program as a process, as a user runs it: in a directory of
// its own, standard input empty, standard output and error caught apart.
// Optionally under a file size limit (as `ulimit -f`), a memory limit (as
// `ulimit -v`) or under strace with a fault injected into its system calls.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <sstream>
#include <ostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vrk::test {

struct ProgramRun {
  int status = -1;      // the exit status, or -1 when ended by a signal
  int signal = 0;       // the signal that ended it
  std::string out;      // standard output
  std::string err;      // standard error
};

struct ProgramOptions {
  std::optional<rlim_t> file_size_limit;  // bytes
  // strace arguments placed before the program ("-e", "inject=..."); empty:
  // the program runs alone.
  std::vector<std::string> strace;
  std::string strace_log = "/dev/null";  // where strace writes the calls it traces
  // Variables set for the program (TMPDIR), name and value.
  std::vector<std::pair<std::string, std::string>> environment = {};
  std::optional<rlim_t> address_space_limit{};  // bytes, as `ulimit -v`
  // Where standard output goes instead of being caught ("/dev/full").
  std::string standard_output{};
};

// The directory of the built programs: VRK_BIN_DIR, which ctest sets.
inline std::string program_path(const std::string& name) {
  const char* d = std::getenv("VRK_BIN_DIR");
  return std::string(d && *d ? d : ".") + "/" + name;
}

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline ProgramRun run_program(const std::filesystem::path& dir, const std::string& program,
                              const std::vector<std::string>& args, const ProgramOptions& options = {}) {
  // The caught streams go outside `dir`, whose names the tests compare.
  char out_name[] = "/tmp/vrkrun-outXXXXXX";
  char err_name[] = "/tmp/vrkrun-errXXXXXX";
  int out_fd = mkstemp(out_name);
  int err_fd = mkstemp(err_name);
  std::vector<std::string> words;
  if (!options.strace.empty()) {
    words = {"strace", "-f", "-qq", "-o", options.strace_log};
    words.insert(words.end(), options.strace.begin(), options.strace.end());
  }
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  ProgramRun run;
  pid_t pid = fork();
  if (pid == 0) {
    // What a shell gives a program: the signals at their defaults (an
    // ignored signal would stay ignored across exec and hide what the
    // program itself does).
    for (int sig : {SIGPIPE, SIGXFSZ, SIGTERM, SIGINT, SIGHUP}) std::signal(sig, SIG_DFL);
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    dup2(out_fd, 1);
    if (!options.standard_output.empty()) {
      const int to = open(options.standard_output.c_str(), O_WRONLY);
      if (to >= 0) dup2(to, 1);
    }
    dup2(err_fd, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (!options.strace.empty()) {
      // The leak checker of a sanitizer build stops the world by tracing
      // it, which a traced program cannot: under strace it stays off.
      const char* asan = std::getenv("ASAN_OPTIONS");
      std::string value = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
      setenv("ASAN_OPTIONS", value.c_str(), 1);
    }
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    if (options.file_size_limit) {
      rlimit limit{*options.file_size_limit, *options.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.address_space_limit) {
      rlimit limit{*options.address_space_limit, *options.address_space_limit};
      setrlimit(RLIMIT_AS, &limit);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  close(out_fd);
  close(err_fd);
  run.out = slurp(out_name);
  run.err = slurp(err_name);
  std::remove(out_name);
  std::remove(err_name);
  return run;
}

// What a directory holds, without following or opening anything but
// regular files: per name its kind, and the bytes of a regular file, the
// target of a symbolic link or the permissions.
struct Entry {
  char kind = '?';  // f file, l link, d directory, p FIFO
  std::string bytes;
  unsigned mode = 0;
  bool operator==(const Entry&) const = default;
};
using DirectoryState = std::map<std::string, Entry>;

inline void PrintTo(const Entry& e, std::ostream* os) {
  *os << e.kind << " of " << e.bytes.size() << " bytes, mode " << std::oct << e.mode << std::dec;
}

inline DirectoryState directory_state(const std::filesystem::path& dir) {
  DirectoryState state;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    Entry entry;
    const auto status = e.symlink_status();
    entry.mode = static_cast<unsigned>(status.permissions()) & 07777u;
    if (std::filesystem::is_symlink(status)) {
      entry.kind = 'l';
      entry.bytes = std::filesystem::read_symlink(e.path()).string();
      entry.mode = 0;
    } else if (std::filesystem::is_regular_file(status)) {
      entry.kind = 'f';
      entry.bytes = slurp(e.path().string());
    } else if (std::filesystem::is_directory(status)) {
      entry.kind = 'd';
    } else if (std::filesystem::is_fifo(status)) {
      entry.kind = 'p';
    }
    state[e.path().filename().string()] = entry;
  }
  return state;
}

// The names of the unique work files ("vrkXXXXXX") in a state.
inline std::vector<std::string> work_files(const DirectoryState& state) {
  std::vector<std::string> names;
  for (const auto& [name, entry] : state)
    if (name.rfind("vrk", 0) == 0) names.push_back(name);
  return names;
}

// Whether strace can trace here (installed, and allowed to trace).
inline bool strace_works() {
  static const bool works = std::system("strace -qq -o /dev/null true > /dev/null 2>&1") == 0;
  return works;
}
// Whether strace is installed at all: only then may a test that needs it
// be skipped.
inline bool strace_installed() {
  static const bool installed = std::system("command -v strace > /dev/null 2>&1") == 0;
  return installed;
}

// Skips the test when strace is not installed; fails it when strace is
// there but cannot trace.
#define VRK_REQUIRE_STRACE()                                                                          \
  do {                                                                                                \
    if (!::vrk::test::strace_installed()) GTEST_SKIP() << "strace is not installed (scripts/install-deps.sh)"; \
    ASSERT_TRUE(::vrk::test::strace_works()) << "strace is installed but cannot trace here";        \
  } while (0)

// The writes a program's runtime makes before the program's own (a
// sanitizer's runtime makes some): those before the usage in a run that
// prints it (no argument).
inline int runtime_writes(const std::string& program_file) {
  char log[] = "/tmp/vrkwrites-XXXXXX";
  close(mkstemp(log));
  ProgramOptions options;
  options.strace = {"-e", "trace=write"};
  options.strace_log = log;
  (void)run_program("/tmp", program_file, {}, options);
  std::istringstream lines(slurp(log));
  std::remove(log);
  int writes = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("write(1,") != std::string::npos) break;
    if (line.find("write(") != std::string::npos) ++writes;
  }
  return writes;
}

// The syncs and renames of a run in their order, from strace: "sync" for a
// file's or a directory's, "rename" for a rename or a link (the rename that
// never replaces).
inline std::vector<std::string> syncs_and_renames(const std::filesystem::path& dir, const std::string& program,
                                                  const std::vector<std::string>& args) {
  char log[] = "/tmp/vrksyncs-XXXXXX";
  close(mkstemp(log));
  ProgramOptions options;
  options.strace = {"-e", "trace=fsync,fdatasync,rename,renameat,renameat2,link,linkat"};
  options.strace_log = log;
  const ProgramRun r = run_program(dir, program_path(program), args, options);
  EXPECT_EQ(r.status, 0) << r.err;
  std::istringstream lines(slurp(log));
  std::remove(log);
  std::vector<std::string> order;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("sync(") != std::string::npos) order.push_back("sync");
    if (line.find("rename") != std::string::npos || line.find("link") != std::string::npos) order.push_back("rename");
  }
  return order;
}

// Runs one failure of `program` (a name in the programs' directory) and
// checks it as a user sees it: exit status 1, "Return code 1" alone on
// standard output, and "<program>: <line>" alone on standard error.  In
// `options.strace`, "@name" stands for the absolute path of `name` in `dir`,
// as strace watches paths, and "write:...:when=#n" for the program's own
// n-th write.  False when the case needs strace and strace is
// not installed (a failure when it is installed and cannot trace).
inline bool run_failure_case(const std::filesystem::path& dir, const std::string& program,
                             const std::vector<std::string>& args, ProgramOptions options, const std::string& line) {
  if (!options.strace.empty() && !strace_installed()) return false;
  if (!options.strace.empty() && !strace_works()) {
    ADD_FAILURE() << "strace is installed but cannot trace here";
    return false;
  }
  for (std::string& word : options.strace) {
    if (word.starts_with('@')) word = (dir / word.substr(1)).string();
    if (auto at = word.find("when=#"); at != std::string::npos) {
      const int own = std::stoi(word.substr(at + 6));
      word = word.substr(0, at) + "when=" + std::to_string(own + runtime_writes(program_path(program)));
    }
  }
  const ProgramRun r = run_program(dir, program_path(program), args, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Return code 1\r\n");
  EXPECT_EQ(r.err, program + ": " + line + "\n");
  return true;
}

}  // namespace vrk::test
