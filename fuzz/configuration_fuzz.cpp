// The configuration file: any bytes, any length.  Only the first 24 count,
// the rest of the record stays zero, and the file is closed again.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "shell/configuration.h"
#include "tests/support/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vrk::test::MemoryFileSystem files;
  files.add_directory("/prog");
  files.put("/prog/config.vrk", data, size);
  vrk::Configuration configuration;
  vrk::read_configuration(files, "/prog", configuration);
  for (std::size_t i = 0; i < vrk::Configuration::kSize; ++i)
    VRK_FUZZ_CHECK(configuration.bytes[i] == (i < size ? data[i] : 0));
  VRK_FUZZ_CHECK(files.open_handles() == 0);
  return 0;
}
