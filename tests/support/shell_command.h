#pragma once
// A command line run through the shell for the reader tests (ezdxf, OGR):
// its standard output and error caught together.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace vrk::test {

// `s` in single quotes for the shell, a quote inside it kept.
inline std::string shell_quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Runs `command` with its standard error joined to its output, appended to
// `output`; true when it ended with exit status 0.
inline bool run_shell_command(const std::string& command, std::string& output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    output += "cannot start " + command;
    return false;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
  const int status = pclose(pipe);
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vrk::test
