// dumpset: the real file system, standard output and error, and today's
// date.

#include <ctime>
#include <iostream>

#include "dumpset/dumpset.h"
#include "base/critical_error.h"

int main(int argc, char** argv) {
  vrk::install_critical_error_handler();
  vrk::remove_unfinished_files_on_termination();
  vrk::CalendarDate today;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) today = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  vrk::PosixFileSystem files;
  return vrk::status_code(vrk::run_dumpset(argc, argv, files, std::cout, std::cerr, today));
}
