#pragma once
// vrkexport's GIS writer (gis_procedures.h), loaded from the module
// vrkgis.so beside the program -- the directory of the running executable
// as the kernel names it, never one of PATH, of the current directory or
// of the environment -- at the first call of a process that needs it: an
// export in a GIS format or the check of --srs.  --help and every DXF
// export never load it, nor GDAL's libraries behind it; a child of -j N
// loads it at its own first GIS export.

#include <string>

#include "gis/gis_procedures.h"

namespace vrk {

inline constexpr char kGisModuleName[] = "vrkgis.so";

// The procedures; null when the module cannot be loaded, with `cause` a
// sentence that names the cause (the loader's words) and what to do.  The
// first call decides for the whole process.
const GisProcedures* gis_procedures(std::string& cause);

// For a program that links the GIS writer itself (the tests): its own
// procedures, used from then on in place of the module.
void use_linked_gis_procedures(const GisProcedures& procedures);

}  // namespace vrk
