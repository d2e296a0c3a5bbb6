// vrkacad: kriging results of the VRK 3.0 package to AutoCAD drawing
// exchange files, on an 80 x 25 text screen.
#include "base/file_system.h"
#include "screen/terminal_console.h"
#include "shell/export_loop.h"

int main() {
  vrk::PosixFileSystem files;
  vrk::TerminalConsole console;
  // The console has said on standard error why it cannot use the terminal.
  if (!console.ok()) return 1;
  return vrk::run_vrkacad(console, files);
}
