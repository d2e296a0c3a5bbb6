#include "gis/gis_export.h"

#include <charconv>
#include <cstdlib>
#include <optional>

#include "base/byte_reader.h"
#include "base/code_page_866.h"
#include "base/number_text.h"
#include "drawing/export.h"
#include "drawing/export_file.h"
#include "gis/grid_raster.h"
#include "gis/layers.h"
#include "modeldata/model_data.h"

namespace vrk {

Status PointBuffer::add(double x, double y) {
  if (used_ + 2 > room_) {
    const std::size_t room = room_ == 0 ? 1024 : room_ * 2;
    Memory<double> more = try_allocate<double>(room);
    if (more == nullptr) return Status::failed;
    for (std::size_t k = 0; k < used_; ++k) more[k] = xy_[k];
    xy_ = std::move(more);
    room_ = room;
  }
  xy_[used_++] = x;
  xy_[used_++] = y;
  return Status::ok;
}

double decimal_value(float v) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text - 1, v);
  *r.ptr = '\0';
  return std::strtod(text, nullptr);
}

GisValue quantity_value(float v) {
  if (v == kMissingValue) return {};
  return GisValue::of_real(decimal_value(v));
}

void count_layer(GisReport& report, const char* layer, std::size_t features) {
  if (!report.layers.empty()) report.layers += ", ";
  report.layers += std::string(layer) + " " + std::to_string(features);
}

void note_cut_record(GisReport& report, const CellReadSummary& read) {
  if (!read.cut_record) return;
  report.warnings.push_back(cut_record_warning(read.handed + read.rejected, "the layers are"));
}

namespace {

std::string field_name(const FixedText<10>& name, int k, const std::vector<GisField>& taken) {
  std::string n = cp866_to_utf8(name.trimmed());
  while (!n.empty() && n.front() == ' ') n.erase(0, 1);
  bool clash = n.empty();
  for (const GisField& f : taken) clash = clash || f.name == n;
  return clash ? "var" + std::to_string(k) : n;
}

}  // namespace

Status write_data_points(LayerJob& job, const DataPointPlacement& placement) {
  const std::string name = cp866_to_utf8(job.header.model_file.trimmed());
  const std::string on_disk = model_file_on_disk(job.files, job.header.model_file);
  FileHandle h;
  if (on_disk.empty() || failed(job.files.open(on_disk, OpenMode::read, h))) {
    job.report.warnings.push_back("model data file " + name + " not found: no layer data_points");
    return Status::ok;
  }
  ModelData model;
  Status written = Status::ok;
  bool unread = false;
  std::size_t features = 0;
  {
    ByteReader reader(job.files, h);
    const bool section = placement.drawing_kind == kCrossSection;
    if (failed(read_model_description(reader, model)) || model.header.ncoord + model.header.nvar < (section ? 3 : 2)) {
      (void)job.files.close(h);
      job.report.warnings.push_back("model data file " + name + " cannot be read: no layer data_points");
      return Status::ok;
    }
    const int ncoord = model.header.ncoord, nvar = model.header.nvar;
    std::vector<GisField> fields{{"label", GisFieldType::text}};
    if (ncoord >= 3) fields.push_back({"z", GisFieldType::real});
    for (int k = 0; k < nvar; ++k)
      fields.push_back(
          {field_name(model.variables[static_cast<std::size_t>(k)].name, k + 1, fields), GisFieldType::real});
    GisLayer* layer = job.out.add_layer("data_points", GisGeometry::point, fields);
    if (layer == nullptr) {
      (void)job.files.close(h);
      return Status::failed;
    }
    ModelPoint point;
    std::vector<GisValue> values(fields.size());
    std::string label;
    auto real = [&](int i) {
      return i < ncoord ? point.coords[static_cast<std::size_t>(i)]
                        : point.values[static_cast<std::size_t>(i - ncoord)];
    };
    while (!failed(written) && read_model_point(reader, ncoord, nvar, point) == PointRead::read) {
      float xd = 0, yd = 0;
      const float z = ncoord + nvar >= 3 ? real(2) : 0;
      if (!place_data_point(placement, real(0), real(1), z, xd, yd)) continue;
      // A map's points where the model has them; a section's by their
      // distance along it and their elevation.
      const double x = section ? static_cast<double>(xd) * placement.units_per_mm : decimal_value(real(0));
      const double y = section ? decimal_value(z) : decimal_value(real(1));
      const FixedText<kModelLabelSize> printable = printable_label(point.label);
      std::string_view shown = printable.view();
      while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
      label = cp866_to_utf8(shown);
      std::size_t v = 0;
      values[v++] = GisValue::of(std::string_view(label));
      if (ncoord >= 3) values[v++] = quantity_value(point.coords[2]);
      for (int k = 0; k < nvar; ++k) values[v++] = quantity_value(point.values[static_cast<std::size_t>(k)]);
      written = layer->point(x, y, values);
      ++features;
    }
    unread = reader.failed();
  }
  (void)job.files.close(h);
  if (failed(written)) return Status::failed;
  if (unread) return job.out.fail("a read error in the model data file " + name);
  count_layer(job.report, "data_points", features);
  return Status::ok;
}

GisReport export_gis(FileSystem& files, const GisRequest& request) {
  GisReport report;
  auto fail = [&report](const std::string& cause) {
    report.cause = cause;
    report.status = Status::failed;
    return report;
  };
  FileHandle h;
  if (const Status s = files.open(request.result_path, OpenMode::read, h); failed(s))
    return fail("cannot be opened: " + cause_text(s));
  std::optional<ResultForm> form;
  ResultHeader header;
  const bool read = !failed(read_result_form(files, h, form)) && form && !failed(files.seek(h, 0)) &&
                    !failed(read_result_header(files, h, *form, header));
  if (!read) {
    (void)files.close(h);
    return fail("cannot be read, or shorter than its header");
  }
  if (!is_profile_kind(header.drawing_kind) && !is_map_kind(header.drawing_kind)) {
    (void)files.close(h);
    return fail("a drawing kind outside 0 to 6 (" + std::to_string(header.drawing_kind) + ") cannot be exported");
  }
  if (!header_is_sound(header)) {
    (void)files.close(h);
    return fail("damaged result file (a value of its header is not a number)");
  }
  GisOutput out;
  Status s = out.open(request.format, request.output_path, request.srs);
  if (!failed(s) && request.watcher != nullptr) request.watcher->temporary_made(out.scratch(), request.output_path);
  if (!failed(s)) {
    LayerJob job{files, h, header, request, out, report};
    if (request.format == GisFormat::gtiff) {
      GridRaster raster;
      std::string cause;
      if (is_profile_kind(header.drawing_kind)) {
        s = out.fail("a profile has no grid for a raster (--format gpkg gives its layers)");
      } else if (CellReadSummary read; failed(read_grid_raster(files, h, header, raster, cause, read))) {
        s = out.fail(cause);
      } else {
        note_cut_record(report, read);
        s = write_grid_tiff(out, raster, header);
        if (!failed(s)) count_layer(report, "bands", raster.quantities.size());
      }
    } else if (is_profile_kind(header.drawing_kind)) {
      s = write_profile_layers(job);
    } else if (header.form == ResultForm::point_result) {
      s = write_point_layers(job);
    } else {
      s = write_block_layers(job);
    }
  }
  (void)files.close(h);
  if (!failed(s)) s = out.commit();
  if (failed(s)) return fail(out.cause().empty() ? "not written" : out.cause());
  if (request.watcher != nullptr) request.watcher->in_place();
  report.status = Status::ok;
  report.size = out.size();
  return report;
}

}  // namespace vrk
