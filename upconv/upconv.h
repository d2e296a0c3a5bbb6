#pragma once
// upconv: converts one VRK 2.0 model -- its model file and its trend,
// variogram and a priori model side files -- to the 3.0 formats in place.

#include <iosfwd>

#include "base/file_system.h"

namespace vrk {

// The program: `upconv` model-file.  Prints the usage without an argument
// or with "-h" or "--help"; a failed step writes its cause, one line, to
// `err`, then "Return code 1" to `out`, and ends with exit status 1.
// Status::failed when a step failed; its status_code is the exit status.
Status run_upconv(int argc, const char* const* argv, FileSystem& files, std::ostream& out, std::ostream& err);

}  // namespace vrk
