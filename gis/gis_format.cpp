#include "gis/gis_format.h"

namespace vrk {

bool gis_format_from_name(std::string_view name, GisFormat& format) {
  for (GisFormat f : {GisFormat::dxf, GisFormat::gpkg, GisFormat::geojson, GisFormat::shp, GisFormat::gtiff}) {
    if (gis_format_name(f) == name) {
      format = f;
      return true;
    }
  }
  return false;
}

std::string_view gis_format_name(GisFormat format) {
  switch (format) {
    case GisFormat::dxf: return "dxf";
    case GisFormat::gpkg: return "gpkg";
    case GisFormat::geojson: return "geojson";
    case GisFormat::shp: return "shp";
    case GisFormat::gtiff: return "gtiff";
  }
  return "";
}

std::string_view gis_format_extension(GisFormat format) {
  switch (format) {
    case GisFormat::dxf: return ".DXF";
    case GisFormat::gpkg: return ".gpkg";
    case GisFormat::gtiff: return ".tif";
    case GisFormat::geojson:
    case GisFormat::shp: break;
  }
  return "";
}

bool gis_format_is_directory(GisFormat format) { return format == GisFormat::geojson || format == GisFormat::shp; }

}  // namespace vrk
