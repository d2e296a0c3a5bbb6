// A model data file through the four operations of dumpset, each to a new
// output and over an earlier one: a run either leaves a complete output
// (exit 0) or none, the earlier file untouched (exit 1); no file stays open
// and no unique work file is left behind.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "dumpset/dumpset.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/memory_file_system.h"

namespace {

int run(vrk::test::MemoryFileSystem& files, const char* operation, const char* option, const char* blanks) {
  const char* argv[] = {"dumpset", operation, option, "in.mdl", "out", blanks};
  std::ostringstream out;
  std::ostringstream err;
  return vrk::status_code(vrk::run_dumpset(6, argv, files, out, err, vrk::CalendarDate{2024, 3, 9}));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kOptions[] = {"1", "2", "3", "4"};
  const char* option = kOptions[size % 4];
  const vrk::fuzz::Bytes earlier{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  for (const char* operation : {"1", "2", "3", "4"}) {
    for (bool over_earlier : {false, true}) {
      vrk::test::MemoryFileSystem files;
      files.put("in.mdl", data, size);
      if (over_earlier) files.put("out", earlier);
      const int code = run(files, operation, option, operation[0] == '4' ? "-99" : "    n/a");
      VRK_FUZZ_CHECK(code == 0 || code == 1);
      VRK_FUZZ_CHECK(files.open_handles() == 0);
      VRK_FUZZ_CHECK(files.contents("in.mdl") == vrk::fuzz::Bytes(data, data + size));
      const auto names = files.names();
      VRK_FUZZ_CHECK(names.size() == (code == 0 || over_earlier ? 2u : 1u));
      if (code == 1 && over_earlier) VRK_FUZZ_CHECK(files.contents("out") == earlier);
      if (code == 0) VRK_FUZZ_CHECK(files.contents("out").has_value());
    }
  }
  return 0;
}
