// The layers of a point result: the contours and labels as the tracer
// hands them to the drawing, the bands from GDAL's contour polygons of the
// result's grid, the data points.

#include <cstdio>
#include <string>

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_alg.h>

#include "contour/contour_map.h"
#include "contour/contour_point_file.h"
#include "contour/contour_tracing.h"
#include "dxf/byte_sink.h"
#include "gis/grid_raster.h"
#include "gis/layers.h"

namespace vrk {
namespace {

// The traced contours into the layers: each point of the sheet back in
// model units (x by units_per_mm, y by vert_units_per_mm), the same points
// the drawing gets.
class ContourFeatures final : public ContourLines {
 public:
  ContourFeatures(GisLayer& contours, GisLayer& labels, double x_scale, double y_scale)
      : contours_(contours), labels_(labels), x_scale_(x_scale), y_scale_(y_scale) {}

  Status begin_contour(const ContourLevel& level, bool closed) override {
    level_ = level;
    closed_ = closed;
    points_.clear();
    return Status::ok;
  }
  Status point(float x, float y) override { return points_.add(x * x_scale_, y * y_scale_); }
  Status end_contour() override {
    const GisValue values[] = {GisValue::of_real(decimal_value(level_.value)), GisValue::of(std::int64_t{level_.main}),
                               GisValue::of(std::int64_t{closed_ ? 1 : 0})};
    ++lines;
    return contours_.line(points_.data(), points_.points(), values);
  }
  Status label(const ContourLevel& level, std::string_view text, const LabelGeometry& at) override {
    // The drawing centres the text on its second point.
    const GisValue values[] = {GisValue::of(text), GisValue::of_real(decimal_value(at.rotation)),
                               GisValue::of_real(decimal_value(level.value))};
    ++labels;
    return labels_.point(at.x2 * x_scale_, at.y2 * y_scale_, values);
  }

  std::size_t lines = 0, labels = 0;

 private:
  GisLayer& contours_;
  GisLayer& labels_;
  double x_scale_, y_scale_;
  ContourLevel level_;
  bool closed_ = false;
  PointBuffer points_;
};

// The bands between the levels, from GDAL's contour polygons over the
// records of the chosen quantity (the grid of the GeoTIFF).
Status write_bands(LayerJob& job, const ContourLevelList& levels) {
  const GisField fields[] = {{"lower", GisFieldType::real}, {"upper", GisFieldType::real}};
  GisLayer* bands = job.out.add_layer("bands", GisGeometry::multipolygon, fields);
  if (bands == nullptr) return Status::failed;
  GridRaster raster;
  std::string cause;
  if (failed(read_grid_raster(job.files, job.result, job.header, raster, cause))) return job.out.fail(cause);
  std::size_t band = raster.quantities.size();
  for (std::size_t b = 0; b < raster.quantities.size(); ++b)
    if (raster.quantities[b] == job.request.map.variable_choice) band = b;
  if (band == raster.quantities.size() || levels.count == 0) {
    count_layer(job.report, "bands", 0);
    return Status::ok;
  }
  GDALDatasetH mem = static_cast<GDALDatasetH>(memory_dataset(raster, {band}, job.out.srs()));
  if (mem == nullptr) return job.out.fail("GDAL cannot hold the grid in memory");
  std::string fixed;
  for (int l = 0; l < levels.count; ++l) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%.9g", l == 0 ? "" : ",", decimal_value(levels.levels[static_cast<std::size_t>(l)].value));
    fixed += text;
  }
  char nodata[32];
  std::snprintf(nodata, sizeof nodata, "%.9g", static_cast<double>(kRasterNoData));
  char** options = nullptr;
  options = CSLSetNameValue(options, "FIXED_LEVELS", fixed.c_str());
  options = CSLSetNameValue(options, "NODATA", nodata);
  options = CSLSetNameValue(options, "POLYGONIZE", "YES");
  options = CSLSetNameValue(options, "ELEV_FIELD_MIN", "0");
  options = CSLSetNameValue(options, "ELEV_FIELD_MAX", "1");
  CPLErrorReset();
  GisMemoryLayer polygons(*bands);
  const CPLErr e = polygons.handle() == nullptr
                       ? CE_Failure
                       : GDALContourGenerateEx(GDALGetRasterBand(mem, 1), polygons.handle(), options, nullptr, nullptr);
  CSLDestroy(options);
  GDALClose(mem);
  if (e != CE_None) return job.out.fail(std::string("GDAL cannot make the bands: ") + CPLGetLastErrorMsg());
  std::size_t count = 0;
  if (failed(polygons.copy_into(*bands, count))) return Status::failed;
  count_layer(job.report, "bands", count);
  return Status::ok;
}

}  // namespace

Status write_point_layers(LayerJob& job) {
  const ResultHeader& header = job.header;
  DrawingSettings settings = job.request.settings;
  const MapFormAnswer& answer = job.request.map;
  const ContourSheetGeometry g = contour_sheet_geometry(header, settings);
  const WorkingCounts n = working_counts(header, g);
  const ContourLevelList levels = build_contour_levels(drawn_class_set(header, answer.variable_choice), answer.contour_density);

  const GisField contour_fields[] = {{"level", GisFieldType::real}, {"main", GisFieldType::integer},
                                     {"closed", GisFieldType::integer}};
  const GisField label_fields[] = {{"text", GisFieldType::text}, {"angle", GisFieldType::real},
                                   {"level", GisFieldType::real}};
  GisLayer* contours = job.out.add_layer("contours", GisGeometry::line, contour_fields);
  GisLayer* labels = contours == nullptr ? nullptr : job.out.add_layer("labels", GisGeometry::point, label_fields);
  if (labels == nullptr) return Status::failed;

  ContourFeatures features(*contours, *labels, settings.units_per_mm, settings.vert_units_per_mm);
  if (n.ncols >= 3 && n.nrows >= 3) {
    ValueGrid grid;
    EdgeMarks marks;
    if (failed(grid.allocate(n.ncols, n.nrows)) || failed(marks.allocate(n.ncols, n.nrows)))
      return job.out.fail("not enough memory for the contour grid");
    const ContourGridRead read =
        read_contour_grid(job.files, job.result, header, answer.variable_choice, g, levels, grid);
    if (read == ContourGridRead::read_failed) return job.out.fail("a read error in the records");
    if (read == ContourGridRead::damaged) return job.out.fail("damaged result file (a value is not a number)");
    // The tracer writes to no drawing: the contours go to the layers.
    MemorySink nowhere;
    const OutputTarget target;
    DxfWriter unused{nowhere, target};
    ContourOutput out{unused, job.files, nullptr};
    // Removed once traced, before the output's files take their places.
    const std::string scratch =
        job.request.scratch_directory.empty() ? job.out.scratch() : job.request.scratch_directory;
    out.point_file = scratch + "/" + kContourPointFile;
    out.choices.upright_labels = settings.upright_labels;
    out.lines = &features;
    const ContourGrid cg{grid.ncols(), grid.nrows(), grid.x(), grid.y(), grid.values()};
    const Status traced = trace_contours(out, cg, marks, levels);
    (void)job.files.remove(out.point_file);
    if (failed(traced) && out.point_file_refused) return job.out.fail("the contour point file cannot be made in " + scratch);
    if (failed(traced)) return job.out.fail(job.out.cause().empty() ? "the contours cannot be written" : job.out.cause());
  }
  count_layer(job.report, "contours", features.lines);
  count_layer(job.report, "labels", features.labels);
  if (failed(write_bands(job, levels))) return Status::failed;
  return write_data_points(job, data_point_placement(header, settings, g));
}

}  // namespace vrk
