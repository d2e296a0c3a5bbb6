#pragma once
// The output formats of vrkexport (--format) by name, with the names their
// outputs take.  Apart from the GIS writer, which loads GDAL: the options
// and the names of the drawings need them for every export.

#include <string_view>

namespace vrk {

enum class GisFormat { dxf, gpkg, geojson, shp, gtiff };

// "dxf", "gpkg", "geojson", "shp", "gtiff"; false for another name.
bool gis_format_from_name(std::string_view name, GisFormat& format);
std::string_view gis_format_name(GisFormat format);
// The extension of the output of a result (".gpkg", ".tif"), empty for
// the formats written as a directory (geojson, shp).
std::string_view gis_format_extension(GisFormat format);
bool gis_format_is_directory(GisFormat format);

}  // namespace vrk
