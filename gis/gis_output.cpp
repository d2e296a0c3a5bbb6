#include "gis/gis_output.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <mutex>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

// ThreadSanitizer builds: GDAL takes two mutexes of its own in its driver
// registration and at the closing of a dataset in an order the sanitizer
// reports as an inversion, on one thread alone, inside the uninstrumented
// library.  Only the calling thread of an export ever calls GDAL.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() { return "deadlock:libgdal.so\n"; }
#endif

namespace vrk {
namespace {

namespace fs = std::filesystem;

// GDAL's drivers, registered once; GDAL's messages are taken as causes,
// never printed.
void gdal_ready() {
  static std::once_flag once;
  std::call_once(once, [] {
    GDALAllRegister();
    CPLSetErrorHandler(CPLQuietErrorHandler);
  });
}

const char* driver_name(GisFormat format) {
  switch (format) {
    case GisFormat::gpkg: return "GPKG";
    case GisFormat::geojson: return "GeoJSON";
    case GisFormat::shp: return "ESRI Shapefile";
    case GisFormat::gtiff: return "GTiff";
    case GisFormat::dxf: break;
  }
  return "";
}

OGRwkbGeometryType geometry_type(GisGeometry g) {
  switch (g) {
    case GisGeometry::point: return wkbPoint;
    case GisGeometry::line: return wkbLineString;
    case GisGeometry::polygon: return wkbPolygon;
    case GisGeometry::multipolygon: return wkbMultiPolygon;
  }
  return wkbUnknown;
}

OGRFieldType field_type(GisFieldType t) {
  switch (t) {
    case GisFieldType::integer: return OFTInteger;
    case GisFieldType::real: return OFTReal;
    case GisFieldType::text: return OFTString;
  }
  return OFTString;
}

std::string gdal_words() {
  const char* m = CPLGetLastErrorMsg();
  return m != nullptr && *m != '\0' ? std::string(": ") + m : std::string();
}

std::uint64_t size_of(const fs::path& p) {
  std::error_code ec;
  if (fs::is_directory(p, ec)) {
    std::uint64_t total = 0;
    for (const auto& e : fs::directory_iterator(p, ec)) total += size_of(e.path());
    return total;
  }
  const auto n = fs::file_size(p, ec);
  return ec ? 0 : n;
}

}  // namespace

std::string gis_gdal_message() { return gdal_words(); }

bool gis_srs_is_known(const std::string& srs, std::string& error) {
  gdal_ready();
  OGRSpatialReferenceH s = OSRNewSpatialReference(nullptr);
  CPLErrorReset();
  const bool known = OSRSetFromUserInput(s, srs.c_str()) == OGRERR_NONE;
  if (!known) error = "--srs " + srs + " is not a spatial reference GDAL knows" + gdal_words();
  OSRDestroySpatialReference(s);
  return known;
}

// ---- Layers ----------------------------------------------------------------

Status GisLayer::add(void* geometry, std::span<const GisValue> values) {
  OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(static_cast<OGRLayerH>(layer_)));
  const std::size_t n = values.size() < fields_ ? values.size() : fields_;
  for (std::size_t k = 0; k < n; ++k) {
    const int i = static_cast<int>(k);
    const GisValue& v = values[k];
    switch (v.kind) {
      case GisValue::Kind::null: OGR_F_SetFieldNull(f, i); break;
      case GisValue::Kind::integer: OGR_F_SetFieldInteger64(f, i, v.integer); break;
      case GisValue::Kind::real: OGR_F_SetFieldDouble(f, i, v.real); break;
      case GisValue::Kind::text: OGR_F_SetFieldString(f, i, std::string(v.text).c_str()); break;
    }
  }
  OGR_F_SetGeometryDirectly(f, static_cast<OGRGeometryH>(geometry));
  CPLErrorReset();
  const OGRErr e = OGR_L_CreateFeature(static_cast<OGRLayerH>(layer_), f);
  OGR_F_Destroy(f);
  if (e != OGRERR_NONE)
    return out_->fail(std::string("a feature of layer ") + OGR_L_GetName(static_cast<OGRLayerH>(layer_)) +
                      " cannot be written" + gdal_words());
  return Status::ok;
}

Status GisLayer::point(double x, double y, std::span<const GisValue> values) {
  OGRGeometryH g = OGR_G_CreateGeometry(wkbPoint);
  OGR_G_SetPoint_2D(g, 0, x, y);
  return add(g, values);
}

Status GisLayer::line(const double* xy, std::size_t n, std::span<const GisValue> values) {
  OGRGeometryH g = OGR_G_CreateGeometry(wkbLineString);
  OGR_G_SetPoints(g, static_cast<int>(n), const_cast<double*>(xy), 2 * sizeof(double), const_cast<double*>(xy + 1),
                  2 * sizeof(double), nullptr, 0);
  return add(g, values);
}

Status GisLayer::polygon(const double* xy, std::size_t n, std::span<const GisValue> values) {
  OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
  OGR_G_SetPoints(ring, static_cast<int>(n), const_cast<double*>(xy), 2 * sizeof(double), const_cast<double*>(xy + 1),
                  2 * sizeof(double), nullptr, 0);
  OGRGeometryH g = OGR_G_CreateGeometry(wkbPolygon);
  OGR_G_AddGeometryDirectly(g, ring);
  return add(g, values);
}

GisMemoryLayer::GisMemoryLayer(const GisLayer& like) {
  GDALDriverH mem = GDALGetDriverByName("Memory");
  if (mem == nullptr) return;
  GDALDatasetH ds = GDALCreate(mem, "", 0, 0, 0, GDT_Unknown, nullptr);
  if (ds == nullptr) return;
  dataset_ = ds;
  OGRLayerH from = static_cast<OGRLayerH>(like.layer_);
  OGRFeatureDefnH defn = OGR_L_GetLayerDefn(from);
  OGRLayerH layer = GDALDatasetCreateLayer(ds, "scratch", OGR_L_GetSpatialRef(from), OGR_L_GetGeomType(from), nullptr);
  if (layer == nullptr) return;
  for (int k = 0; k < OGR_FD_GetFieldCount(defn); ++k)
    if (OGR_L_CreateField(layer, OGR_FD_GetFieldDefn(defn, k), TRUE) != OGRERR_NONE) return;
  layer_ = layer;
}

GisMemoryLayer::~GisMemoryLayer() {
  if (dataset_ != nullptr) GDALClose(static_cast<GDALDatasetH>(dataset_));
}

Status GisMemoryLayer::copy_into(GisLayer& to, std::size_t& count) {
  count = 0;
  OGRLayerH from = static_cast<OGRLayerH>(layer_);
  OGRLayerH into = static_cast<OGRLayerH>(to.layer_);
  OGR_L_ResetReading(from);
  for (OGRFeatureH f; (f = OGR_L_GetNextFeature(from)) != nullptr;) {
    OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(into));
    OGR_F_SetFrom(copy, f, TRUE);
    OGR_F_Destroy(f);
    CPLErrorReset();
    const OGRErr e = OGR_L_CreateFeature(into, copy);
    OGR_F_Destroy(copy);
    if (e != OGRERR_NONE)
      return to.out_->fail(std::string("a feature of layer ") + OGR_L_GetName(into) + " cannot be written" +
                           gdal_words());
    ++count;
  }
  return Status::ok;
}

Status GisLayer::multipolygon(const double* xy, std::span<const GisRing> rings, std::span<const GisValue> values) {
  OGRGeometryH all = OGR_G_CreateGeometry(wkbMultiPolygon);
  OGRGeometryH polygon = nullptr;
  for (const GisRing& r : rings) {
    if (r.outer) {
      if (polygon != nullptr) OGR_G_AddGeometryDirectly(all, polygon);
      polygon = OGR_G_CreateGeometry(wkbPolygon);
    }
    if (polygon == nullptr) continue;
    OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
    const double* p = xy + 2 * r.first;
    OGR_G_SetPoints(ring, static_cast<int>(r.count), const_cast<double*>(p), 2 * sizeof(double),
                    const_cast<double*>(p + 1), 2 * sizeof(double), nullptr, 0);
    OGR_G_AddGeometryDirectly(polygon, ring);
  }
  if (polygon != nullptr) OGR_G_AddGeometryDirectly(all, polygon);
  return add(all, values);
}

// ---- The output --------------------------------------------------------------

GisOutput::GisOutput() { gdal_ready(); }

GisOutput::~GisOutput() {
  if (!committed_) {
    discarding_ = true;
    (void)close_datasets();
    remove_scratch();
  }
  if (srs_ != nullptr) OSRRelease(static_cast<OGRSpatialReferenceH>(srs_));
}

Status GisOutput::fail(const std::string& what) {
  if (cause_.empty()) cause_ = what;
  return Status::failed;
}

Status GisOutput::open(GisFormat format, const std::string& path, const std::string& srs) {
  format_ = format;
  path_ = path;
  if (!srs.empty()) {
    OGRSpatialReferenceH s = OSRNewSpatialReference(nullptr);
    CPLErrorReset();
    if (OSRSetFromUserInput(s, srs.c_str()) != OGRERR_NONE) {
      OSRDestroySpatialReference(s);
      return fail("--srs " + srs + " is not a spatial reference GDAL knows" + gdal_words());
    }
    // x east (or along), y north, whatever order the authority gives.
    OSRSetAxisMappingStrategy(s, OAMS_TRADITIONAL_GIS_ORDER);
    srs_ = s;
  }
  if (GDALGetDriverByName(driver_name(format)) == nullptr)
    return fail(std::string("GDAL has no driver ") + driver_name(format));
  // An output named by a symbolic link is written where the link leads,
  // as a drawing is; a link that leads nowhere is refused.
  std::error_code ec;
  if (fs::is_symlink(path, ec)) {
    const fs::path target = fs::canonical(path, ec);
    if (ec) return fail(path + " is a symbolic link that leads nowhere");
    path_ = target.string();
  }
  fs::path place = fs::path(path_).parent_path();
  if (place.empty()) place = ".";
  std::string pattern = (place / "vrkXXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    return fail("no temporary directory can be made beside " + path_ + ": " + std::strerror(errno));
  scratch_ = pattern;
  if (format == GisFormat::gpkg || format == GisFormat::shp) {
    const std::string name = format == GisFormat::gpkg ? scratch_ + "/layers.gpkg" : scratch_;
    CPLErrorReset();
    dataset_ = GDALCreate(GDALGetDriverByName(driver_name(format)), name.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (dataset_ == nullptr) return fail("GDAL cannot make " + path + gdal_words());
    // One transaction for every feature: a GeoPackage would otherwise
    // commit each one.
    if (format == GisFormat::gpkg) (void)GDALDatasetStartTransaction(static_cast<GDALDatasetH>(dataset_), FALSE);
  }
  return Status::ok;
}

GisLayer* GisOutput::add_layer(const std::string& name, GisGeometry geometry, std::span<const GisField> fields) {
  GDALDatasetH ds = static_cast<GDALDatasetH>(dataset_);
  if (format_ == GisFormat::geojson) {
    // GDAL's GeoJSON writer does not tell a failed write: the file is made
    // in memory and written out at the end, each write checked.
    const std::string file = "/vsimem" + scratch_ + "/" + name + ".geojson";
    CPLErrorReset();
    ds = GDALCreate(GDALGetDriverByName("GeoJSON"), file.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (ds == nullptr) {
      (void)fail("GDAL cannot make " + file + gdal_words());
      return nullptr;
    }
    datasets_.push_back(ds);
    in_memory_.push_back(name + ".geojson");
  }
  if (ds == nullptr) return nullptr;
  char** options = nullptr;
  if (format_ == GisFormat::shp) options = CSLSetNameValue(options, "ENCODING", "UTF-8");
  CPLErrorReset();
  OGRLayerH layer = GDALDatasetCreateLayer(ds, name.c_str(), static_cast<OGRSpatialReferenceH>(srs_),
                                           geometry_type(geometry), options);
  CSLDestroy(options);
  if (layer == nullptr) {
    (void)fail("GDAL cannot make the layer " + name + gdal_words());
    return nullptr;
  }
  for (const GisField& f : fields) {
    OGRFieldDefnH d = OGR_Fld_Create(f.name.c_str(), field_type(f.type));
    const OGRErr e = OGR_L_CreateField(layer, d, TRUE);
    OGR_Fld_Destroy(d);
    if (e != OGRERR_NONE) {
      (void)fail("GDAL cannot make the field " + f.name + " of layer " + name + gdal_words());
      return nullptr;
    }
  }
  auto l = std::make_unique<GisLayer>();
  l->out_ = this;
  l->layer_ = layer;
  l->dataset_ = ds;
  l->fields_ = fields.size();
  layers_.push_back(std::move(l));
  return layers_.back().get();
}

Status GisOutput::close_datasets() {
  Status s = Status::ok;
  CPLErrorReset();
  if (dataset_ != nullptr) {
    GDALDatasetH ds = static_cast<GDALDatasetH>(dataset_);
    if (format_ == GisFormat::gpkg && GDALDatasetCommitTransaction(ds) != OGRERR_NONE)
      s = fail("GDAL cannot complete " + path_ + gdal_words());
    GDALClose(ds);
    dataset_ = nullptr;
  }
  for (void* ds : datasets_) GDALClose(static_cast<GDALDatasetH>(ds));
  datasets_.clear();
  for (const std::string& name : in_memory_) {
    const std::string from = "/vsimem" + scratch_ + "/" + name;
    if (!discarding_ && s == Status::ok && failed(write_out(from, scratch_ + "/" + name))) s = Status::failed;
    VSIUnlink(from.c_str());
  }
  in_memory_.clear();
  layers_.clear();
  // GDAL tells a failure at closing (the last writes) only as an error.
  if (CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal)
    s = fail("GDAL cannot complete " + path_ + gdal_words());
  return s;
}

Status GisOutput::write_out(const std::string& from, const std::string& to) {
  vsi_l_offset length = 0;
  const GByte* bytes = VSIGetMemFileBuffer(from.c_str(), &length, FALSE);
  if (bytes == nullptr) return fail("GDAL lost the layer file " + from);
  const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return fail("cannot make " + to + ": " + std::strerror(errno));
  for (vsi_l_offset done = 0; done < length;) {
    const ssize_t n = ::write(fd, bytes + done, static_cast<std::size_t>(length - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string why = n < 0 ? std::strerror(errno) : "nothing written";
      (void)::close(fd);
      return fail("cannot write " + to + ": " + why);
    }
    done += static_cast<vsi_l_offset>(n);
  }
  if (::close(fd) != 0) return fail("cannot write " + to + ": " + std::strerror(errno));
  return Status::ok;
}

void GisOutput::remove_scratch() {
  if (scratch_.empty()) return;
  std::error_code ec;
  fs::remove_all(scratch_, ec);
  scratch_.clear();
}

Status GisOutput::commit() {
  if (failed(close_datasets())) return Status::failed;
  std::error_code ec;
  if (!gis_format_is_directory(format_)) {
    const std::string made = format_ == GisFormat::gpkg ? scratch_ + "/layers.gpkg" : raster_file_;
    if (made.empty()) return fail("nothing was made for " + path_);
    size_ = size_of(made);
    fs::rename(made, path_, ec);
    if (ec) return fail("cannot be given the name " + path_ + ": " + ec.message());
  } else {
    // The layers' files join the directory, each replacing a file of its
    // name; other files there stay.
    if (fs::exists(path_, ec) && !fs::is_directory(path_, ec)) return fail(path_ + " exists and is not a directory");
    fs::create_directory(path_, ec);
    if (ec) return fail("the directory " + path_ + " cannot be made: " + ec.message());
    size_ = 0;
    for (const auto& e : fs::directory_iterator(scratch_, ec)) {
      std::error_code moved;
      size_ += size_of(e.path());
      fs::rename(e.path(), fs::path(path_) / e.path().filename(), moved);
      if (moved) return fail("cannot be placed in " + path_ + ": " + moved.message());
    }
  }
  committed_ = true;
  remove_scratch();
  return Status::ok;
}

}  // namespace vrk
