// A VRK 2.0 model -- model file, trend, variogram and a priori model side
// files -- converted by upconv on an in-memory file system.  Whatever the
// bytes, the original model stays under its name or the backup name, no
// file stays open and no unique work file is left behind.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "tests/support/memory_file_system.h"
#include "upconv/upconv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kNames[] = {"m.mdl", "m.TRD", "m.VRG", "m.APR"};
  const auto parts = vrk::fuzz::split_files(data, size, 4);
  vrk::test::MemoryFileSystem files;
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (parts[i]) files.put(kNames[i], *parts[i]);
  const char* argv[] = {"upconv", "m.mdl"};
  std::ostringstream out, err;
  const int code = vrk::status_code(vrk::run_upconv(2, argv, files, out, err));
  VRK_FUZZ_CHECK(code == 0 || code == 1);
  VRK_FUZZ_CHECK(files.open_handles() == 0);
  VRK_FUZZ_CHECK(files.contents("m.mdl") == *parts[0] || files.contents("m.BAK") == *parts[0]);
  for (const std::string& name : files.names()) VRK_FUZZ_CHECK(name.find("/vrk") == std::string::npos);
  return 0;
}
