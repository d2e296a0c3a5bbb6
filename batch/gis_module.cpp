#include "batch/gis_module.h"

#include <mutex>

#include "base/file_system.h"
#include "base/shared_module.h"

#ifndef VRK_GDAL_SONAME
#define VRK_GDAL_SONAME "libgdal"
#define VRK_GDAL_PACKAGE "libgdal"
#endif

namespace vrk {
namespace {

struct LoadedGis {
  std::once_flag once;
  const GisProcedures* procedures = nullptr;
  std::string cause;
};

LoadedGis& loaded() {
  static LoadedGis gis;
  return gis;
}

// Why the module at `path` is of no use, and what to do.
std::string unusable(const std::string& path, const std::string& why) {
  return "the GIS module " + path + " " + why;
}

void load(LoadedGis& gis) {
  std::string directory;
  if (failed(executable_directory(directory))) {
    gis.cause = "the directory of vrkexport, where its GIS module " + std::string(kGisModuleName) +
                " stands, cannot be read from /proc/self/exe: the GIS formats need the proc file system mounted";
    return;
  }
  const std::string path = (directory == "/" ? directory : directory + "/") + kGisModuleName;
  const SharedModuleLoad module = load_shared_module(path);
  if (module.module == nullptr) {
    if (module.missing) {
      gis.cause = unusable(path, "is missing: the GIS formats need it beside vrkexport (reinstall vrkexport)");
    } else if (module.error.find("cannot open shared object file") != std::string::npos) {
      // A library the module needs is missing: GDAL's own, or one of GDAL's.
      gis.cause = unusable(path, "cannot be loaded: " + module.error + " (install the GDAL library " VRK_GDAL_SONAME
                                 ", the package " VRK_GDAL_PACKAGE ")");
    } else {
      gis.cause = unusable(path, "cannot be loaded: " + module.error + " (reinstall vrkexport)");
    }
    return;
  }
  std::string error;
  void* entry = shared_module_symbol(module.module, kGisEntryPoint, error);
  const GisProcedures* table = entry != nullptr ? reinterpret_cast<GisEntryPoint>(entry)() : nullptr;
  if (table == nullptr || !gis_procedures_fit(*table)) {
    gis.cause = unusable(path, "is not the one of this vrkexport" + (error.empty() ? std::string() : ": " + error) +
                                   " (reinstall vrkexport)");
    return;
  }
  gis.procedures = table;
}

}  // namespace

const GisProcedures* gis_procedures(std::string& cause) {
  LoadedGis& gis = loaded();
  std::call_once(gis.once, [&gis] {
    if (gis.procedures == nullptr) load(gis);
  });
  if (gis.procedures == nullptr) cause = gis.cause;
  return gis.procedures;
}

void use_linked_gis_procedures(const GisProcedures& procedures) { loaded().procedures = &procedures; }

}  // namespace vrk
