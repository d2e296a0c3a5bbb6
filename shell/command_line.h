#pragma once
// The command line of vrkacad, read before the terminal is touched:
//   vrkacad [DIRECTORY]   starts in DIRECTORY (or the current directory)
//   vrkacad --help | -h   the usage on the standard output
//   vrkacad --version     the version on the standard output
// An unknown option, or more than one directory, is refused with a line on
// the standard error and status 2; a directory that cannot be entered
// with one that names it and the system's cause, and status 1.

#include <span>
#include <string>

#include "base/file_system.h"

namespace vrk {

struct CommandLineOutcome {
  bool start = false;  // go on to the screens
  int status = 0;      // the exit status when not
  std::string out;     // for the standard output
  std::string err;     // for the standard error
};

// `args` without the program's name.  A directory given is entered here,
// through `files`.
CommandLineOutcome read_vrkacad_command_line(std::span<const char* const> args, FileSystem& files);

}  // namespace vrk
