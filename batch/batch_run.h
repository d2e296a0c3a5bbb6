#pragma once
// vrkexport's run: every result of the command line drawn in a process of
// its own (export_child.h), up to -j of them at once (process_pool.h), each
// reported in one line on standard error; or, with --info, what each
// header holds on standard output (header_info.h).

#include "batch/drawing_names.h"
#include "batch/header_info.h"
#include "batch/options.h"

namespace vrk {

// The whole run (a drawing that would take the place of a file the call
// reads, or of another drawing, is refused before anything is written);
// returns the exit status: 0 when every drawing was written
// (every header shown), 1 when any failed.
int run_batch(const BatchOptions& options);

}  // namespace vrk
