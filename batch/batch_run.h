#pragma once
// vrkexport's run: every result of the command line drawn in a process of
// its own, up to -j of them at once, each reported in one line on standard
// error; or, with --info, what each header holds on standard output.

#include <cstdio>
#include <string>
#include <vector>

#include "batch/options.h"
#include "results/result_header.h"

namespace vrk {

// The drawing of a result without -o: its name with the extension (from
// the last "." of the name, if any) replaced by ".DXF", in `outdir` or the
// current directory; for another format by its extension (".gpkg",
// ".tif"), or by none for the formats written as a directory.
std::string default_drawing_path(const std::string& result, const std::string& outdir,
                                 GisFormat format = GisFormat::dxf);

// For each result, the index of an earlier result of the call whose
// drawing is the same file (the same directory, as the kernel resolves the
// links and ".." of both names, and the same name in it), or -1.
std::vector<int> same_drawing_as(const std::vector<std::string>& drawings);

// The name of a drawing kind and form, as the report line gives it
// ("block map of a variable").
std::string kind_text(ResultForm form, DrawingKind kind);

// The lines of --info for one header, "key: value" each.
std::string header_info(const ResultHeader& header);

// The whole run (a drawing that would take the place of a file the call
// reads, or of another drawing, is refused before anything is written);
// returns the exit status: 0 when every drawing was written
// (every header shown), 1 when any failed.
int run_batch(const BatchOptions& options);

}  // namespace vrk
