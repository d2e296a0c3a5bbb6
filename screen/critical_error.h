#pragma once
// The programs never end on a failing device: a full disk or a file size
// limit must come back as a failed write that the caller reports.  Installed
// once at start-up by each program.

namespace vrk {

// Ignores SIGPIPE and SIGXFSZ.
void install_critical_error_handler();

}  // namespace vrk
