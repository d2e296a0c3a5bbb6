// vrkacad: kriging results of the VRK 3.0 package to AutoCAD drawing
// exchange files, on an 80 x 25 text screen.
#include <cstdio>
#include <span>

#include "base/file_system.h"
#include "screen/terminal_console.h"
#include "shell/command_line.h"
#include "shell/export_loop.h"

int main(int argc, char** argv) {
  vrk::PosixFileSystem files;
  // The command line is answered before the terminal is touched.
  const vrk::CommandLineOutcome line = vrk::read_vrkacad_command_line(
      std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 1 ? static_cast<std::size_t>(argc - 1) : 0),
      files);
  std::fputs(line.out.c_str(), stdout);
  std::fputs(line.err.c_str(), stderr);
  if (!line.start) return line.status;
  vrk::TerminalConsole console;
  // The console has said on standard error why it cannot use the terminal.
  if (!console.ok()) return 1;
  return vrk::run_vrkacad(console, files);
}
