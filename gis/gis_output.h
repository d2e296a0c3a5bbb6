#pragma once
// The layers of a result for a GIS, written through the GDAL library: a
// GeoPackage (one file, every layer in it), GeoJSON or shapefiles (a
// directory, one file of each layer, as ogr2ogr writes a source of many
// layers into shapefiles), or a GeoTIFF raster (grid_raster.h).
// Coordinates are the model's, in double precision; the layers carry the
// spatial reference given, or none.
//
// The files are made under a temporary directory beside the output and
// take the output's name only when complete: a failure leaves no partial
// output, and an earlier output of that name stays as it was.
//
//   GisOutput out;
//   if (failed(out.open(GisFormat::gpkg, "walker.gpkg", "EPSG:32611"))) ... out.cause()
//   GisLayer* cells = out.add_layer("cells", GisGeometry::polygon, fields);
//   cells->polygon(ring, 5, values);
//   out.commit();

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "gis/gis_format.h"

namespace vrk {

// Whether GDAL takes `srs` (EPSG:N, a WKT, a PROJ string, ...); `error`
// says why not.
bool gis_srs_is_known(const std::string& srs, std::string& error);

// GDAL's words on its last failure, after ": ", or nothing.
std::string gis_gdal_message();

enum class GisFieldType { integer, real, text };
struct GisField {
  std::string name;
  GisFieldType type = GisFieldType::real;
};

// One attribute of a feature, in the order of the layer's fields; `null`
// for none (a missing value).
struct GisValue {
  enum class Kind { null, integer, real, text } kind = Kind::null;
  std::int64_t integer = 0;
  double real = 0;
  std::string_view text;
  static GisValue of(std::int64_t v) { return {Kind::integer, v, 0, {}}; }
  static GisValue of_real(double v) { return {Kind::real, 0, v, {}}; }
  static GisValue of(std::string_view v) { return {Kind::text, 0, 0, v}; }
};

enum class GisGeometry { point, line, polygon, multipolygon };

// One ring of a polygon: points [first, first + count) of a point list,
// closed (the last point the first); an outer ring comes before its holes.
struct GisRing {
  std::size_t first = 0, count = 0;
  bool outer = true;
};

class GisOutput;

class GisLayer {
 public:
  [[nodiscard]] Status point(double x, double y, std::span<const GisValue> values);
  // `xy`: x0, y0, x1, y1, ... of `n` points.
  [[nodiscard]] Status line(const double* xy, std::size_t n, std::span<const GisValue> values);
  // One ring, closed (the last point the first).
  [[nodiscard]] Status polygon(const double* xy, std::size_t n, std::span<const GisValue> values);
  // Polygons of outer rings, each followed by its holes, as one feature.
  [[nodiscard]] Status multipolygon(const double* xy, std::span<const GisRing> rings, std::span<const GisValue> values);
  // The GDAL layer (OGRLayerH), for the writers of this folder that hand
  // it to GDAL's own algorithms.
  void* handle() const { return layer_; }
  std::size_t field_count() const { return fields_; }

 private:
  friend class GisOutput;
  friend class GisMemoryLayer;
  [[nodiscard]] Status add(void* geometry, std::span<const GisValue> values);
  GisOutput* out_ = nullptr;
  void* layer_ = nullptr;    // OGRLayerH
  void* dataset_ = nullptr;  // GDALDatasetH holding it
  std::size_t fields_ = 0;
};

// A layer in memory with the fields and geometry of `like`, for GDAL's
// algorithms to write into; its features then go to `like` in one pass,
// counted (a layer being written into a GeoJSON file cannot count its own).
class GisMemoryLayer {
 public:
  explicit GisMemoryLayer(const GisLayer& like);
  ~GisMemoryLayer();
  GisMemoryLayer(const GisMemoryLayer&) = delete;
  GisMemoryLayer& operator=(const GisMemoryLayer&) = delete;
  // Null when GDAL could not make it.
  void* handle() const { return layer_; }
  [[nodiscard]] Status copy_into(GisLayer& to, std::size_t& count);

 private:
  void* dataset_ = nullptr;
  void* layer_ = nullptr;
};

class GisOutput {
 public:
  GisOutput();
  ~GisOutput();  // an output not committed is removed
  GisOutput(const GisOutput&) = delete;
  GisOutput& operator=(const GisOutput&) = delete;

  // Makes the temporary directory beside `path` and checks the format and
  // the spatial reference (empty: none).  Vector formats only.
  [[nodiscard]] Status open(GisFormat format, const std::string& path, const std::string& srs);
  // Null when the layer cannot be made (cause() says why).
  GisLayer* add_layer(const std::string& name, GisGeometry geometry, std::span<const GisField> fields);
  // Closes every dataset and gives the output its name.
  [[nodiscard]] Status commit();
  // The spatial reference (OGRSpatialReferenceH) or null.
  void* srs() const { return srs_; }
  // The temporary directory, where a raster writer makes its file.
  const std::string& scratch() const { return scratch_; }
  GisFormat format() const { return format_; }
  // Why the last failure failed, GDAL's words where GDAL failed.
  const std::string& cause() const { return cause_; }
  [[nodiscard]] Status fail(const std::string& what);
  // The size of what was written, once committed (bytes, every file).
  std::uint64_t size() const { return size_; }
  // Takes a file the caller made in scratch() as the output (gtiff).
  void take_file(const std::string& name) { raster_file_ = name; }

 private:
  [[nodiscard]] Status close_datasets();
  void remove_scratch();
  GisFormat format_ = GisFormat::gpkg;
  std::string path_, scratch_, cause_, raster_file_;
  void* srs_ = nullptr;
  void* dataset_ = nullptr;             // gpkg and shp: one dataset of every layer
  std::vector<void*> datasets_;         // geojson: one a layer
  std::vector<std::string> in_memory_;  // their files, made in GDAL's memory
  [[nodiscard]] Status write_out(const std::string& from, const std::string& to);
  std::vector<std::unique_ptr<GisLayer>> layers_;
  std::uint64_t size_ = 0;
  bool committed_ = false;
  bool discarding_ = false;  // closing an output not to be kept
};

}  // namespace vrk
