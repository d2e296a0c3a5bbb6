// The upconv program: the real file services and standard streams around
// run_upconv.
#include <iostream>

#include "screen/file_system.h"
#include "upconv/upconv.h"

int main(int argc, char** argv) {
  vrk::PosixFileSystem files;
  return vrk::run_upconv(argc, argv, files, std::cout, std::cerr);
}
