#include "gis/gis_procedures.h"

#include "gis/gis_output.h"

namespace vrk {

const GisProcedures& linked_gis_procedures() {
  static const GisProcedures table{kGisProceduresVersion, sizeof(GisRequest), sizeof(GisReport), &export_gis,
                                   &gis_srs_is_known};
  return table;
}

}  // namespace vrk
