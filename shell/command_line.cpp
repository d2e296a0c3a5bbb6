#include "shell/command_line.h"

#include <string_view>

#include "base/version.h"

namespace vrk {
namespace {

constexpr std::string_view kUsage =
    "Usage: vrkacad [DIRECTORY]\n"
    "Turns the kriging results of the VRK 3.0 package (*.KRG block results,\n"
    "*.KRP point results) into AutoCAD drawing exchange files (DXF), on an\n"
    "80 x 25 text screen, keyboard only.  Starts in DIRECTORY, or in the\n"
    "current directory; F2 in the file list changes it.\n"
    "\n"
    "  -h, --help     show this text and end\n"
    "      --version  show the version and end\n"
    "\n"
    "F1 shows the help of every screen; Esc goes back (in the file list it\n"
    "ends the program); Ctrl-Z suspends it (fg brings it back).\n"
    "Sound signals: byte 0 of config.vrk beside the program, 0 off (as\n"
    "shipped), 1 on.  NO_COLOR=1 shows the screens without colour.\n";

CommandLineOutcome refused(int status, std::string err) {
  CommandLineOutcome o;
  o.status = status;
  o.err = "vrkacad: " + err + "\n";
  return o;
}

}  // namespace

CommandLineOutcome read_vrkacad_command_line(std::span<const char* const> args, FileSystem& files) {
  CommandLineOutcome o;
  std::string directory;
  bool have_directory = false;
  bool options = true;
  for (const char* a : args) {
    const std::string_view arg = a;
    if (options && arg == "--") {
      options = false;
      continue;
    }
    if (options && (arg == "-h" || arg == "--help")) {
      o.out = kUsage;
      return o;
    }
    if (options && arg == "--version") {
      o.out = version_line("vrkacad");
      return o;
    }
    if (options && arg.size() > 1 && arg[0] == '-')
      return refused(2, "unknown option \"" + std::string(arg) + "\" (vrkacad --help lists the options)");
    if (have_directory) return refused(2, "one directory at most: \"" + std::string(arg) + "\" is one too many");
    directory = arg;
    have_directory = true;
  }
  if (const Status entered = have_directory ? files.change_directory(directory) : Status::ok; failed(entered)) {
    const std::string cause = cause_text(entered);
    return refused(1, "cannot enter the directory \"" + directory + "\"" + (cause.empty() ? "" : ": " + cause));
  }
  o.start = true;
  return o;
}

}  // namespace vrk
