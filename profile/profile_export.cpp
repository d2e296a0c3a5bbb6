#include "profile/profile_export.h"

#include <cerrno>
#include <optional>
#include <string_view>

#include "drawing/data_points.h"
#include "drawing/map_grid.h"
#include "drawing/map_sheet.h"
#include "dxf/primitives.h"
#include "profile/profile_prologue.h"
#include "profile/profile_data_points.h"
#include "results/profile_result.h"
#include "profile/profile_sheet.h"

namespace vrk {
namespace {

constexpr int kBlockProfileHelpTopic = 7;
constexpr int kPointProfileHelpTopic = 8;
constexpr std::string_view kSolid = "CONTINUOUS";

struct Pen {
  std::string_view layer;
  int colour;
};
constexpr Pen kIncluded{"DL", 5};
constexpr Pen kNotIncluded{"DLA", 2};

// The bar of a station by its flag: none without a record (or with a flag
// that means nothing).
std::optional<Pen> bar_pen(int flag) {
  if (flag == 1) return kIncluded;
  if (flag == 0) return kNotIncluded;
  return std::nullopt;
}

// The connector between stations of flags a and b: visible when one of
// them met the conditions, hidden between stations that did not or have
// no record, absent between two stations without records.
std::optional<Pen> connector_pen(int a, int b) {
  const bool known_a = a == 1 || a == 0 || a == -1, known_b = b == 1 || b == 0 || b == -1;
  if (a == 1) return kIncluded;
  if (!known_a || !known_b) return std::nullopt;
  if (b == 1) return kIncluded;
  if (a == -1 && b == -1) return std::nullopt;
  return kNotIncluded;
}

Status bars_and_connectors(DxfWriter& w, const ProfileResult& r) {
  const int n = r.station_count;
  const float x0 = r.profile_start, s = r.station_step;
  for (int i = 1; i <= n; ++i) {
    const std::optional<Pen> pen = bar_pen(r.station_flag[i - 1]);
    if (!pen) continue;
    const float v = r.station_value[i - 1];
    if (failed(draw_styled_rectangle(w, x0 + static_cast<float>(i - 1) * s, v, x0 + static_cast<float>(i) * s, v - 0.2f,
                                     pen->layer, pen->colour, kSolid)))
      return Status::failed;
  }
  for (int i = 1; i < n; ++i) {
    const std::optional<Pen> pen = connector_pen(r.station_flag[i - 1], r.station_flag[i]);
    if (!pen) continue;
    const float x = x0 + static_cast<float>(i) * s;
    if (failed(draw_styled_rectangle(w, x, r.station_value[i - 1], x - 0.2f, r.station_value[i], pen->layer,
                                     pen->colour, kSolid)))
      return Status::failed;
  }
  return Status::ok;
}

// The band 0.2 mm high around the straight line between (xa, va) and
// (xb, vb): its closing line at a, the one at b, then its two long sides,
// drawn from a, or from b when sides_from_b.
Status band(DxfWriter& w, float xa, float va, float xb, float vb, bool sides_from_b) {
  auto l = [&w](float x1, float y1, float x2, float y2) { return draw_styled_line(w, x1, y1, x2, y2, "DL", 5, kSolid); };
  auto side = [&](float dv) {
    return sides_from_b ? l(xb, vb + dv, xa, va + dv) : l(xa, va + dv, xb, vb + dv);
  };
  return DxfSequence(w)
      .then([&](DxfWriter&) { return l(xa, va - 0.1f, xa, va + 0.1f); })
      .then([&](DxfWriter&) { return l(xb, vb - 0.1f, xb, vb + 0.1f); })
      .then([&](DxfWriter&) { return side(-0.1f); })
      .then([&](DxfWriter&) { return side(0.1f); })
      .result();
}

Status kriged_line(DxfWriter& w, const ProfileResult& r, float MB, float MT) {
  for (int i = 1; i < r.station_count; ++i) {
    // A node without a record breaks the line.
    if (r.station_flag[i - 1] != 1 || r.station_flag[i] != 1) continue;
    const float xp = r.station_x[i - 1], vp = r.station_value[i - 1];
    const float xc = r.station_x[i], vc = r.station_value[i];
    if (inside_band(vc, MB, MT)) {
      const DrawingPoint e = band_end(xp, vp, xp, vp, xc, vc, MB, MT);
      if (failed(band(w, xc, vc, e.x, e.y, false))) return Status::failed;
    } else if (inside_band(vp, MB, MT)) {
      // Leaving the band: the long sides run from the cut back to node i - 1.
      const DrawingPoint q = band_end(xc, vc, xp, vp, xc, vc, MB, MT);
      if (failed(band(w, xp, vp, q.x, q.y, true))) return Status::failed;
    }
  }
  return Status::ok;
}

using DrawValues = Status (*)(DxfWriter& w, const ProfileResult& r, const DrawingSettings& s);

Status draw_bars(DxfWriter& w, const ProfileResult& r, const DrawingSettings&) { return bars_and_connectors(w, r); }
Status draw_kriged_line(DxfWriter& w, const ProfileResult& r, const DrawingSettings& s) {
  return kriged_line(w, r, s.map_bottom, s.map_top);
}

// The steps both profiles share, in `s` (the program's settings for block
// profiles, a copy for point profiles).
ExportReport draw_profile(ExportContext& c, const ProfileParameters& p, DrawingSettings& s, DrawValues draw_values,
                          int help_topic) {
  const ResultHeader& h = c.header;
  s.units_per_mm = p.units_per_mm;
  s.vert_units_per_mm = p.vert_units_per_mm;
  s.scale_text = p.scale_text;
  s.arrow_text_1 = p.arrow_text_1;
  s.arrow_text_2 = p.arrow_text_2;
  c.view().writing();

  // Everything the drawing needs in memory is had before anything is
  // written, so that a lack of it leaves no partial drawing behind.  Only
  // the end of the file ends the records: a read error in the middle would
  // give a drawing of part of the data, and a value that is not a number
  // one of a damaged file.
  ProfileResult r;
  const Status read =
      read_profile_result(c.files, c.result, h, p.variable_choice, p.units_per_mm, p.vert_units_per_mm, r);
  const bool point = h.form == ResultForm::point_result;
  ProfileDataPointArrays points;
  if (!r.station_value || !r.station_flag || (point && !r.station_x) || failed(points.allocate()))
    return export_failure(ExportCause::no_memory, failure(ENOMEM), "for the profile");
  if (failed(read)) return export_failure(ExportCause::read_failed, read);
  if (r.non_finite_values > 0) return export_failure(ExportCause::damaged_result);
  // The profile sheet: a line every 50 mm along it, every 25 mm up.
  if (const SheetBounds bounds = sheet_bounds(r.profile_start, r.profile_end, r.axis_bottom, r.axis_top, 50, 25);
      bounds != SheetBounds::within)
    return export_failure(ExportCause::too_large, Status::failed, std::string(sheet_bounds_cause(bounds)));
  s.grid_left = r.profile_start;
  s.grid_right = r.profile_end;

  if (const Status written =
          DxfSequence(c.dxf)
              .then(begin_profile_drawing, s, r.profile_start, r.profile_end, r.axis_bottom, r.axis_top)
              .then(draw_profile_sheet, s, profile_sheet_inputs(h, p.variable_choice, p.title, p.subtitle))
              .then(draw_values, r, s)
              .result();
      failed(written))
    return write_failure(written);
  const bool cut_record = r.cut_record;
  const std::uint64_t records_read = r.records_read;
  r = ProfileResult();

  ProfilePointPlacement place;
  place.model_file = h.model_file;
  place.variable_choice = p.variable_choice;
  place.quantity_name = profile_quantity_name(h, p.variable_choice);
  place.drawing_kind = h.drawing_kind;
  place.azimuth = h.azimuth;
  place.data_band = h.data_band;
  place.origin_x = h.origin_x;
  place.origin_y = h.origin_y;
  place.origin_z = h.origin_z;
  place.x0 = s.grid_left;
  place.x1 = s.grid_right;
  place.map_bottom = s.map_bottom;
  place.map_top = s.map_top;
  place.units_per_mm = s.units_per_mm;
  place.vert_units_per_mm = s.vert_units_per_mm;
  const ExportReport drawn = draw_profile_data_points(c.dxf, c.files, place, points);
  if (failed(drawn.status)) return drawn;

  ExportReport finished = finish_drawing(c, help_topic);
  finished.missing_model_file = drawn.missing_model_file;
  finished.cut_record = cut_record;
  finished.records_read = records_read;
  return finished;
}

}  // namespace

ExportReport draw_block_profile(ExportContext& c, const ProfileParameters& p) {
  return draw_profile(c, p, c.settings, draw_bars, kBlockProfileHelpTopic);
}

ExportReport draw_point_profile(ExportContext& c, const ProfileParameters& p) {
  DrawingSettings own = c.settings;
  return draw_profile(c, p, own, draw_kriged_line, kPointProfileHelpTopic);
}

}  // namespace vrk
