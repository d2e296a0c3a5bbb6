#pragma once
// The names of vrkexport's drawings: the drawing of a result, a path made
// absolute for a child that works from its result's directory, and which
// drawings of a call are one file.

#include <string>
#include <vector>

#include "gis/gis_format.h"

namespace vrk {

// The drawing of a result without -o: its name with the extension (from
// the last "." of the name, if any) replaced by ".DXF", in `outdir` or the
// current directory; for another format by its extension (".gpkg",
// ".tif"), or by none for the formats written as a directory.  With
// `keep_extension` the result's extension stays in the name after a "_"
// (NAME.KRG: NAME_KRG.DXF).
std::string default_drawing_path(const std::string& result, const std::string& outdir,
                                 GisFormat format = GisFormat::dxf, bool keep_extension = false);

// A path from the root that leads where `path` leads from the current
// directory: the current directory as the kernel names it, then the path as
// given, its links and ".." left for the kernel to resolve.
std::string absolute_path(const std::string& path);

// For each result, the index of an earlier result of the call whose
// drawing is the same file (the same directory, as the kernel resolves the
// links and ".." of both names, and the same name in it), or -1.
std::vector<int> same_drawing_as(const std::vector<std::string>& drawings);

}  // namespace vrk
