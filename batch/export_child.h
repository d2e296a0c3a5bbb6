#pragma once
// The export of one result in a child process of vrkexport: the options'
// answers to its question, the drawing, and what the child tells its
// parent of it (child_report.h).

#include <string>
#include <vector>

#include "batch/child_report.h"
#include "batch/options.h"

namespace vrk {

// The export of `result` to `drawing` with `scratch` (a directory the
// parent made) for its scratch files: the child removes the directory,
// telling what it could not remove ("C"), then tells that it is done with
// it ("S"); a child ended before that leaves it to the parent.  Returns the
// child's exit status.
int export_in_child(const BatchOptions& options, const std::string& result, const std::string& drawing,
                    const std::string& scratch, ChildReport& report);

// Removes an export's scratch directory and the contour point files its
// threads may have left in it; adds what cannot be removed, and why, to
// `problems` (a name that is gone already is no problem).
void remove_scratch(const std::string& scratch, std::vector<std::string>& problems);

}  // namespace vrk
