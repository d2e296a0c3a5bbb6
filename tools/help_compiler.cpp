// help_compiler <source> <help file>: compiles the help texts (UTF-8,
// topics marked "@topic N") into the help file that vrkacad reads.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/help_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: help_compiler <help source> <help file>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
    return 1;
  }
  std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  std::vector<std::uint8_t> file;
  std::string error;
  // The help file is built whole in memory before the output is opened, because opening truncates
  // it: a source with an error leaves an earlier help file as it was.
  if (vrk::failed(vrk::compile_help_source(source, file, error))) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // Closing writes out what is still buffered, so a disk that fills only now shows in the test
  // below, as does a file that could not be opened.
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
