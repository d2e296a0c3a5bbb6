#pragma once
// vrkexport --info: what a result's header holds, every field, one
// "key: value" a line; and the name of a drawing kind as the report lines
// give it.

#include <string>

#include "batch/options.h"
#include "results/result_header.h"

namespace vrk {

// The name of a drawing kind and form, as the report line gives it
// ("block map of a variable").
std::string kind_text(ResultForm form, DrawingKind kind);

// The lines of --info for one header, "key: value" each; a control byte of
// a text shows as \xNN.
std::string header_info(const ResultHeader& header);

// --info: the headers of the options' results on standard output; 0 when
// every one was read and shown, 1 when one could not be read or standard
// output could not take the lines (each with its message on standard
// error).
int show_headers(const BatchOptions& options);

}  // namespace vrk
