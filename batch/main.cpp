// vrkexport [options] RESULT...: the exports of vrkacad from the command
// line, many at once.
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/version.h"
#include "batch/batch_run.h"
#include "batch/options.h"

// ThreadSanitizer builds: GDAL takes two mutexes of its own in its driver
// registration and at the closing of a dataset in an order the sanitizer
// reports as an inversion, on one thread alone, inside the uninstrumented
// library.  The sanitizer reads its suppressions from the program at its
// start, before the GIS module is loaded.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() { return "deadlock:libgdal.so\n"; }
#endif

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  const vrk::ParsedOptions parsed = vrk::parse_batch_options(args);
  if (parsed.ok && parsed.options.help) {
    std::fputs(vrk::batch_usage().data(), stdout);
    return 0;
  }
  if (parsed.ok && parsed.options.version) {
    std::fputs(vrk::version_line("vrkexport").c_str(), stdout);
    return 0;
  }
  if (!parsed.ok) {
    std::fprintf(stderr, "vrkexport: %s (vrkexport --help tells the options)\n", parsed.error.c_str());
    return 1;
  }
  return vrk::run_batch(parsed.options);
}
