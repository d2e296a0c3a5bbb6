// The entry point of the GIS module (vrkgis.so): gis_procedures.h.
#include "gis/gis_procedures.h"

extern "C" __attribute__((visibility("default"))) const vrk::GisProcedures* vrk_gis_procedures() {
  return &vrk::linked_gis_procedures();
}
