#include "drawing/data_points.h"

#include <cmath>

#include "dxf/primitives.h"
#include "base/code_page_866.h"
#include "base/file_name_case.h"

namespace vrk {
namespace {

Status draw_points(DxfWriter& w, ByteReader& reader, const DataPointPlacement& p) {
  ModelHeaderInfo info;
  if (failed(read_model_header(reader, 0, {}, info))) return Status::ok;
  const bool section = p.drawing_kind == kCrossSection;
  if (info.ncoord < 0 || info.nvar < 0 || info.ncoord + info.nvar < (section ? 3 : 2)) return Status::ok;

  ModelPoint point;
  auto real = [&](int i) {
    return i < info.ncoord ? point.coords[static_cast<std::size_t>(i)]
                           : point.values[static_cast<std::size_t>(i - info.ncoord)];
  };
  while (read_model_point(reader, info.ncoord, info.nvar, point) == PointRead::read) {
    float xd, yd;
    if (!place_data_point(p, real(0), real(1), section ? real(2) : 0, xd, yd)) continue;
    if (failed(draw_insert(w, "PROBA", "FAC", xd, yd))) return Status::failed;
    if (failed(draw_text(w, printable_label(point.label).view(), xd + 1, xd + 1, yd - 1, yd - 1, 2, kLeft, "FAC2"))) return Status::failed;
  }
  return Status::ok;
}

}  // namespace

bool place_data_point(const DataPointPlacement& p, float x, float y, float z, float& xd, float& yd) {
  if (p.drawing_kind == kCrossSection) {
    const float pi = 3.1415925f;
    const float t = (90 - p.azimuth) * pi / 180;
    const float sin_t = std::sin(t), cos_t = std::cos(t);
    const float dx = x - p.origin_x, dy = y - p.origin_y;
    const float along = dx * cos_t + dy * sin_t;
    const float across = -dx * sin_t + dy * cos_t;
    if (!(std::fabs(across) / p.units_per_mm <= p.data_band)) return false;
    xd = along / p.units_per_mm;
    yd = z / p.vert_units_per_mm;
  } else {
    xd = x / p.units_per_mm;
    yd = y / p.vert_units_per_mm;
  }
  return p.grid_left <= xd && xd <= p.grid_right && p.grid_bottom <= yd && yd <= p.grid_top;
}

std::string model_file_on_disk(FileSystem& files, const FixedText<13>& name, std::string_view directory) {
  if (name.trimmed().empty()) return {};
  const std::string wanted = std::string(directory) + file_name_on_disk(name.trimmed());
  std::string found;
  // A directory that cannot be listed may still open the name itself.
  if (failed(find_file_any_case(files, wanted, found, AnyCaseMatches::only))) return wanted;
  return found;
}

FixedText<kModelLabelSize> printable_label(const FixedText<kModelLabelSize>& label) {
  FixedText<kModelLabelSize> out = label;
  for (auto& b : out.bytes) {
    if (b < 0x20) b = ' ';
  }
  return out;
}

ExportReport draw_data_points(DxfWriter& w, FileSystem& files, const DataPointPlacement& p) {
  return draw_from_model_file(files, p.model_file,
                              [&](ByteReader& reader) { return draw_points(w, reader, p); });
}

DataPointPlacement data_point_placement(const ResultHeader& header, const DrawingSettings& settings,
                                        const MapGrid& grid) {
  // Call after map_grid, which on a map sets the vert_units_per_mm copied here.
  DataPointPlacement p;
  p.azimuth = header.azimuth;
  p.data_band = header.data_band;
  p.drawing_kind = header.drawing_kind;
  p.grid_left = grid.grid_left;
  p.grid_right = grid.grid_right;
  p.grid_bottom = grid.grid_bottom;
  p.grid_top = grid.grid_top;
  p.units_per_mm = settings.units_per_mm;
  p.vert_units_per_mm = settings.vert_units_per_mm;
  p.origin_x = header.origin_x;
  p.origin_y = header.origin_y;
  p.origin_z = header.origin_z;
  p.model_file = header.model_file;
  return p;
}

ExportReport finish_map_drawing(ExportContext& c, const MapGrid& grid, std::int32_t help_topic,
                                const CellReadSummary& read) {
  const ExportReport drawn = draw_data_points(c.dxf, c.files, data_point_placement(c.header, c.settings, grid));
  if (failed(drawn.status)) return drawn;
  ExportReport finished = finish_drawing(c, help_topic);
  finished.missing_model_file = drawn.missing_model_file;
  finished.cut_record = read.cut_record;
  finished.records_read = read.handed + read.rejected;
  return finished;
}

}  // namespace vrk
