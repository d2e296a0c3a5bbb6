// The upconv program: the real file services and standard streams around
// run_upconv.  A full disk or a file size limit comes back as a failed
// write, and a program ended by a signal takes its unfinished file away.
#include <iostream>

#include "base/critical_error.h"
#include "base/file_system.h"
#include "upconv/upconv.h"

int main(int argc, char** argv) {
  vrk::install_critical_error_handler();
  vrk::remove_unfinished_files_on_termination();
  vrk::PosixFileSystem files;
  return vrk::status_code(vrk::run_upconv(argc, argv, files, std::cout, std::cerr));
}
