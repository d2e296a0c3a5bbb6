#pragma once
// The names of vrkexport's drawings: the drawing of a result, a path made
// absolute for a child that works from its result's directory, and which
// drawings of a call are one file.

#include <string>
#include <vector>

namespace vrk {

// The drawing of a result without -o: its name with the extension (from
// the last "." of the name, if any) replaced by ".DXF", in `outdir` or the
// current directory.
std::string default_drawing_path(const std::string& result, const std::string& outdir);

// `path` from the root, made normal.
std::string absolute_path(const std::string& path);

// The key that two names of one file share (absolute and normal, links
// followed as far as they exist).
std::string file_key(const std::string& path);

// For each result, the index of an earlier result of the call whose
// drawing is the same file (the same path once both are made absolute and
// normal, links followed as far as they exist), or -1.
std::vector<int> same_drawing_as(const std::vector<std::string>& drawings);

}  // namespace vrk
