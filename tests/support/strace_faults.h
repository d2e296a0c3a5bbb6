#pragma once
// Every system call of a program's run failed in turn, or the program
// killed at it, with strace's fault injection: first a clean run counts the
// calls of each kind, then one run per call and fault.  The caller lays out
// the files before each run and checks them after it.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/scratch_dir.h"

namespace vrk::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif
#else
inline constexpr bool kSanitizerBuild = false;
#endif

// How often a run makes each system call, from strace's log.
inline std::map<std::string, int> count_system_calls(const std::string& log) {
  std::map<std::string, int> counts;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t at = 0;
    while (at < line.size() && (std::isdigit(static_cast<unsigned char>(line[at])) || line[at] == ' ')) ++at;
    std::size_t end = at;
    while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) ++end;
    if (end > at && end < line.size() && line[end] == '(') ++counts[line.substr(at, end - at)];
  }
  return counts;
}

enum class Fault { io_error, kill };

struct FaultPoint {
  std::string call;
  int nth = 0;
  Fault fault = Fault::io_error;
};

// Runs `program args` once clean, then once for each call of each kind and
// each fault.  `lay_out` fills a fresh directory before each run; `check`
// looks at it after the run.  Returns the number of fault points tried.
inline int sweep_system_call_faults(const std::string& program, const std::vector<std::string>& args,
                                    const std::function<void(const ScratchDir&)>& lay_out,
                                    const std::function<void(const ScratchDir&, const ProgramRun&, const FaultPoint&)>& check) {
  std::map<std::string, int> counts;
  {
    ScratchDir dir;
    lay_out(dir);
    char log[] = "/tmp/vrkstrace-XXXXXX";
    int fd = mkstemp(log);
    close(fd);
    ProgramOptions traced;
    traced.strace = {"-e", "trace=all"};
    traced.strace_log = log;
    const ProgramRun clean = run_program(dir.path(), program, args, traced);
    EXPECT_EQ(clean.status, 0) << clean.err;
    counts = count_system_calls(slurp(log));
    std::remove(log);
  }
  // Calls that cannot fail: an injected failure would only skip them and
  // hand the program a number it is never given (umask(2) always succeeds).
  for (const char* infallible : {"umask", "exit_group"}) counts.erase(infallible);
  // In a sanitizer build most memory calls are the sanitizer's own, which
  // dies (or spins) on a failing map, and so are its first writes; the
  // programs' files are what is tried.
  int runtime_writes_left = 0;
  if (kSanitizerBuild) {
    for (const char* memory : {"mmap", "munmap", "mprotect", "madvise", "mremap", "brk"}) counts.erase(memory);
    runtime_writes_left = runtime_writes(program);
  }
  int tried = 0;
  for (const auto& [call, count] : counts) {
    for (int nth = 1; nth <= count; ++nth) {
      for (Fault fault : {Fault::io_error, Fault::kill}) {
        if (fault == Fault::io_error && call == "write" && nth <= runtime_writes_left) continue;
        const FaultPoint point{call, nth, fault};
        SCOPED_TRACE(testing::Message() << call << " call " << nth << (fault == Fault::kill ? " killed" : " failed"));
        ScratchDir dir;
        lay_out(dir);
        const std::string inject = "inject=" + call + (fault == Fault::kill ? ":signal=KILL" : ":error=EIO") +
                                   ":when=" + std::to_string(nth);
        ProgramOptions options;
        options.strace = {"-e", "trace=" + call, "-e", inject};
        const ProgramRun r = run_program(dir.path(), program, args, options);
        check(dir, r, point);
        ++tried;
        if (testing::Test::HasFatalFailure()) return tried;
      }
    }
  }
  return tried;
}

}  // namespace vrk::test
