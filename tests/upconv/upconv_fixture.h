#pragma once
// Running the converter in-process on the files of a scratch directory, and
// the directory's content for before/after comparisons.

#include <map>
#include <sstream>
#include <string>

#include "base/file_system.h"
#include "tests/support/model20_writer.h"
#include "tests/support/scratch_dir.h"
#include "upconv/upconv.h"

namespace vrk::test {

struct UpconvRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline UpconvRun run_upconv_on(FileSystem& files, const std::string& model_name) {
  const char* argv[] = {"upconv", model_name.c_str()};
  std::ostringstream out, err;
  UpconvRun r;
  r.status = status_code(run_upconv(2, argv, files, out, err));
  r.out = out.str();
  r.err = err.str();
  return r;
}

using DirectoryContent = std::map<std::string, Bytes>;

inline DirectoryContent content_of(const ScratchDir& dir) {
  DirectoryContent c;
  for (const std::string& n : dir.names()) c[n] = dir.read(n);
  return c;
}

inline const std::string kReturnCode1 = "Return code 1\r\n";

}  // namespace vrk::test
