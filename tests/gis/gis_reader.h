#pragma once
// The layers and rasters that vrkexport writes for a GIS, read back by
// GDAL/OGR as a GIS user's tools read them: every feature of a layer with
// its fields and geometry, a raster's bands and geotransform.
//   GisLayerRead contours = read_gis_layer(dir.file("map.gpkg"), "contours");
//   EXPECT_EQ(contours.features.size(), 12u) << contours.error;

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vrk::test {

struct GisFieldRead {
  bool null = true;
  double number = 0;
  std::string text;
};

struct GisFeatureRead {
  std::map<std::string, GisFieldRead> fields;
  std::unique_ptr<OGRGeometry> geometry;
  double number(const std::string& name) const {
    const auto at = fields.find(name);
    return at == fields.end() ? -1e300 : at->second.number;
  }
  bool is_null(const std::string& name) const {
    const auto at = fields.find(name);
    return at == fields.end() || at->second.null;
  }
  std::string text(const std::string& name) const {
    const auto at = fields.find(name);
    return at == fields.end() ? std::string() : at->second.text;
  }
};

struct GisLayerRead {
  bool ok = false;
  std::string error;
  std::vector<GisFeatureRead> features;  // in the order of their ids
  // "EPSG:32611"; empty when none, or none an authority names (a
  // GeoPackage layer without one is in its "undefined" reference).
  std::string srs_authority;
};

// The layer `layer` of the dataset `path` (a GeoPackage, a GeoJSON file, a
// shapefile or a directory of them).
inline GisLayerRead read_gis_layer(const std::string& path, const std::string& layer) {
  GDALAllRegister();
  GisLayerRead out;
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  if (!ds) {
    out.error = "GDAL cannot open " + path + ": " + CPLGetLastErrorMsg();
    return out;
  }
  OGRLayer* l = ds->GetLayerByName(layer.c_str());
  if (l == nullptr) {
    out.error = "no layer " + layer + " in " + path;
    return out;
  }
  if (const OGRSpatialReference* s = l->GetSpatialRef()) {
    const char* name = s->GetAuthorityName(nullptr);
    const char* code = s->GetAuthorityCode(nullptr);
    if (name != nullptr && code != nullptr) out.srs_authority = std::string(name) + ":" + code;
  }
  l->ResetReading();
  for (OGRFeature* f; (f = l->GetNextFeature()) != nullptr;) {
    GisFeatureRead r;
    OGRFeatureDefn* defn = f->GetDefnRef();
    for (int k = 0; k < defn->GetFieldCount(); ++k) {
      GisFieldRead v;
      v.null = !f->IsFieldSetAndNotNull(k);
      if (!v.null) {
        v.number = f->GetFieldAsDouble(k);
        v.text = f->GetFieldAsString(k);
      }
      r.fields[defn->GetFieldDefn(k)->GetNameRef()] = v;
    }
    if (f->GetGeometryRef() != nullptr) r.geometry.reset(f->GetGeometryRef()->clone());
    out.features.push_back(std::move(r));
    OGRFeature::DestroyFeature(f);
  }
  out.ok = true;
  return out;
}

// The names of the layers of a dataset.
inline std::vector<std::string> gis_layer_names(const std::string& path) {
  GDALAllRegister();
  std::vector<std::string> names;
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  if (!ds) return names;
  for (int k = 0; k < ds->GetLayerCount(); ++k) names.push_back(ds->GetLayer(k)->GetName());
  return names;
}

struct RasterRead {
  bool ok = false;
  int width = 0, height = 0;
  double geotransform[6] = {};
  std::vector<std::string> band_names;
  std::vector<double> nodata;
  std::vector<std::vector<float>> bands;  // row by row from the top
  std::string srs_authority;
  float at(std::size_t band, int x, int y) const { return bands[band][static_cast<std::size_t>(y * width + x)]; }
};

inline RasterRead read_raster(const std::string& path) {
  GDALAllRegister();
  RasterRead r;
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!ds) return r;
  r.width = ds->GetRasterXSize();
  r.height = ds->GetRasterYSize();
  if (ds->GetGeoTransform(r.geotransform) != CE_None) return r;
  if (const OGRSpatialReference* s = ds->GetSpatialRef()) {
    const char* name = s->GetAuthorityName(nullptr);
    const char* code = s->GetAuthorityCode(nullptr);
    if (name != nullptr && code != nullptr) r.srs_authority = std::string(name) + ":" + code;
  }
  for (int b = 1; b <= ds->GetRasterCount(); ++b) {
    GDALRasterBand* band = ds->GetRasterBand(b);
    r.band_names.push_back(band->GetDescription());
    int has = 0;
    r.nodata.push_back(band->GetNoDataValue(&has));
    std::vector<float> values(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
    if (band->RasterIO(GF_Read, 0, 0, r.width, r.height, values.data(), r.width, r.height, GDT_Float32, 0, 0) !=
        CE_None)
      return r;
    r.bands.push_back(std::move(values));
  }
  r.ok = true;
  return r;
}

}  // namespace vrk::test
