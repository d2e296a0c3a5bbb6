#include "screen/critical_error.h"

#include <csignal>

namespace vrk {

void install_critical_error_handler() {
  // A write to a closed pipe or past the file size limit then fails with
  // EPIPE or EFBIG, and the export reports it like a full disk.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace vrk
