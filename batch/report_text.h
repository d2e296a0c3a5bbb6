#pragma once
// The words of vrkexport for how an export ended: the cause of a drawing
// that was not written, as the line on standard error gives it after
// "not written: ", naming what the system said and what to do.

#include <string>
#include <vector>

#include "drawing/export.h"

namespace vrk {

// The cause of a failed report (`drawing` is the drawing's path).
std::string failure_text(const ExportReport& report, const std::string& drawing);

// The warnings of a report, one line each: a drawing written all the same
// (a result cut inside a record, a model data file not found).
std::vector<std::string> warning_texts(const ExportReport& report);

}  // namespace vrk
