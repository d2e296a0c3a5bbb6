#pragma once
// What vrkexport calls of this folder, as one table.  The GIS writer is
// built into a module of its own (vrkgis.so, linked against GDAL), which
// the program loads at its first GIS export, so that its start and every
// DXF export go without GDAL's libraries.  The module's one entry point,
// kGisEntryPoint, returns the table; the program checks that the table is
// one of its own build before it calls through it.
//
// The module holds this folder alone: every other procedure it calls is
// the program's own (the program exports its symbols), so that the
// program and the module share one state -- the files noted for removal
// on a signal among them.

#include <cstddef>
#include <string>

#include "base/file_system.h"
#include "gis/gis_export.h"

namespace vrk {

// Raised whenever the table or a record it passes changes shape.
inline constexpr int kGisProceduresVersion = 1;

struct GisProcedures {
  int version = kGisProceduresVersion;
  std::size_t request_size = sizeof(GisRequest);
  std::size_t report_size = sizeof(GisReport);
  GisReport (*export_gis)(FileSystem& files, const GisRequest& request) = nullptr;
  bool (*srs_is_known)(const std::string& srs, std::string& error) = nullptr;
};

// Whether `table` was built with the records of this program.
inline bool gis_procedures_fit(const GisProcedures& table) {
  return table.version == kGisProceduresVersion && table.request_size == sizeof(GisRequest) &&
         table.report_size == sizeof(GisReport) && table.export_gis != nullptr && table.srs_is_known != nullptr;
}

// extern "C" const vrk::GisProcedures* vrk_gis_procedures();
inline constexpr char kGisEntryPoint[] = "vrk_gis_procedures";
using GisEntryPoint = const GisProcedures* (*)();

// The table of the procedures linked into the calling program (the module's
// entry point returns it; tests that link this folder use it directly).
const GisProcedures& linked_gis_procedures();

}  // namespace vrk
