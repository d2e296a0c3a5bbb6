#include "profile/profile_data_points.h"

#include <cmath>

#include "drawing/data_points.h"
#include "dxf/primitives.h"
#include "modeldata/model_data.h"
#include "base/number_text.h"
#include "base/sort_by_key.h"

namespace vrk {
namespace {

// The reals a record must hold for its point to be placed on a profile of
// this kind: x; x and y; or x, y and z.
int reals_needed(DrawingKind kind) {
  switch (kind) {
    case kProfileAlongX: return 1;
    case kProfileAlongAzimuth: return 2;
    default: return 3;
  }
}

// Both limits count as inside; a value that is not a number fails the comparisons and so is
// outside.
bool within(float lo, float v, float hi) { return lo <= v && v <= hi; }

Status markers(DxfWriter& w, const ProfilePointPlacement& p, const ProfileDataPointArrays& a, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const float x = a.position[i];
    if (failed(DxfSequence(w)
                   .then(draw_styled_line, x, p.map_top, x, p.map_top - 10, "FAC", 3, "CONTINUOUS")
                   .then(draw_vertical_text, a.label[i].view(), x - 0.5f, p.map_top - 8, 2.0f, "FAC2")
                   .result()))
      return Status::failed;
  }
  return Status::ok;
}

// The cut of a piece whose values lie near the largest reals can leave the
// reals (an overflow in the crossing); such a piece is left out.
bool placeable(const DrawingPoint& q) { return std::isfinite(q.x) && std::isfinite(q.y); }

Status source_data_line(DxfWriter& w, const ProfilePointPlacement& p, const ProfileDataPointArrays& a, std::size_t n) {
  const float MB = p.map_bottom, MT = p.map_top;
  for (std::size_t i = 1; i < n; ++i) {
    const float xp = a.position[i - 1], vp = a.value[i - 1];
    const float xc = a.position[i], vc = a.value[i];
    // A point without a value breaks the line.
    if (vp == kMissingValue || vc == kMissingValue) continue;
    // inside_band is strict, so a value exactly on a limit counts as outside here, though band_end
    // returns it uncut. A segment with neither end inside draws nothing.
    if (inside_band(vc, MB, MT)) {
      const DrawingPoint e = band_end(xp, vp, xp, vp, xc, vc, MB, MT);
      if (!placeable(e)) continue;
      if (failed(draw_styled_line(w, xc, vc, e.x, e.y, "FAC1", 1, "CONTINUOUS"))) return Status::failed;
    } else if (inside_band(vp, MB, MT)) {
      // The line leaves the band here, so the current end is cut. With limits 0 and 30, a segment
      // from (0, 10) to (6, 40) is cut at x = 0 + 20 * 6 / 30 = 4 and drawn from (4, 30) back to
      // (0, 10).
      const DrawingPoint s = band_end(xc, vc, xp, vp, xc, vc, MB, MT);
      if (!placeable(s)) continue;
      if (failed(draw_styled_line(w, s.x, s.y, xp, vp, "FAC1", 1, "CONTINUOUS"))) return Status::failed;
    }
  }
  return Status::ok;
}

}  // namespace

// All three arrays or none: when one allocation fails, release() gives back those that succeeded,
// so usable() never sees a partial set kept by this call.
Status ProfileDataPointArrays::allocate() {
  position = try_allocate<float>(kMaxProfileDataPoints);
  value = try_allocate<float>(kMaxProfileDataPoints);
  label = try_allocate<FixedText<8>>(kMaxProfileDataPoints);
  if (usable()) return Status::ok;
  release();
  return Status::failed;
}

void ProfileDataPointArrays::release() {
  position.reset();
  value.reset();
  label.reset();
}

// The crossing divides by vc - vp, which cannot be zero when one end is inside the band and (x, v)
// lies beyond a limit. From (0, 20) to (10, -20) with MB = 0, the lower end becomes x = 0 + (-20)
// * 10 / (-40) = 5.
DrawingPoint band_end(float x, float v, float xp, float vp, float xc, float vc, float MB, float MT) {
  auto crossing = [&](float level) { return DrawingPoint{xp + (level - vp) * (xc - xp) / (vc - vp), level}; };
  if (v > MT) return crossing(MT);
  if (v < MB) return crossing(MB);
  return {x, v};
}

std::size_t read_profile_data_points(ByteReader& reader, int ncoord, int nvar, int k, const ProfilePointPlacement& p,
                                     ProfileDataPointArrays& a) {
  if (ncoord < 0 || nvar < 0 || ncoord + nvar < reals_needed(p.drawing_kind)) return 0;
  const bool along_azimuth = p.drawing_kind == kProfileAlongAzimuth || p.drawing_kind == kProfileAtLevel;
  const float pi = 3.1415925f;
  // Turns an azimuth, counted clockwise from the y axis, into an angle counted from the x axis:
  // azimuth 90 gives t = 0, so the profile runs along x.
  const float t = (90 - p.azimuth) * pi / 180;
  const float c = std::cos(t), s = std::sin(t);
  const float upm = p.units_per_mm;
  // The band in mm of drawing, so that it compares with distances on it.
  const float band = p.data_band / upm;

  std::size_t n = 0;
  ModelPoint point;
  // Coordinates and values are numbered as one run: with ncoord = 2, real(3) is values[0].
  auto real = [&](int j) {  // j from 1
    return j <= ncoord ? point.coords[static_cast<std::size_t>(j - 1)]
                       : point.values[static_cast<std::size_t>(j - 1 - ncoord)];
  };
  // The limit is tested first, so no further record is read once the arrays are full.
  while (n < kMaxProfileDataPoints && read_model_point(reader, ncoord, nvar, point) == PointRead::read) {
    const float xd = real(1) / upm;
    const float yd = ncoord + nvar >= 2 ? real(2) / upm : 0.0f;
    const float zd = ncoord + nvar >= 3 ? real(3) / upm : 0.0f;
    float v = kMissingValue;
    if (k != 0) {
      const float r = real(ncoord + k);
      // The missing mark is compared before scaling, because division would change it: at 2 units
      // per mm, 1.0E-30 would become 5.0E-31 and pass for a real value.
      if (r != kMissingValue) v = r / p.vert_units_per_mm;
      // A value that has no place on the axis (not a number, or beyond the
      // reals at this scale) breaks the source-data line as a missing one.
      if (!std::isfinite(v)) v = kMissingValue;
    }

    float position = 0;
    bool taken = false;
    if (p.drawing_kind == kProfileAlongX) {
      position = xd;
      taken = within(p.x0, xd, p.x1);
    } else if (p.drawing_kind == kVerticalProfile) {
      position = zd;
      taken = within((p.origin_x - p.data_band) / upm, xd, (p.origin_x + p.data_band) / upm) &&
              within((p.origin_y - p.data_band) / upm, yd, (p.origin_y + p.data_band) / upm) &&
              within(p.x0, zd, p.x1);
    } else if (along_azimuth) {
      // Splits the offset from the origin into a distance along the profile and one across it.
      // With origin (100, 200), azimuth 90 and 10 units per mm, the point (150, 203) has dx = 5
      // and dy = 0.3, so it lies 5 mm along and 0.3 mm across; a data_band of 5 units gives 0.5 mm
      // and admits it.
      const float dx = xd - p.origin_x / upm, dy = yd - p.origin_y / upm;
      const float along = dx * c + dy * s;
      const float across = -dx * s + dy * c;
      position = along;
      taken = std::fabs(across) <= band && within(p.x0, along, p.x1);
      if (p.drawing_kind == kProfileAtLevel) taken = taken && std::fabs(zd - p.origin_z / upm) <= band;
    }
    // A rejected point uses no index, so the limit counts kept points, not records.
    if (!taken) continue;
    a.position[n] = position;
    a.value[n] = v;
    a.label[n] = printable_label(point.label);
    ++n;
  }
  // source_data_line joins neighbours by index, so without this order the line would run back and
  // forth in file order. Values and labels must move with their positions.
  sort_by_key(n, a.position.get(), a.value.get(), a.label.get());
  return n;
}

ExportReport draw_profile_data_points(DxfWriter& w, FileSystem& files, const ProfilePointPlacement& p,
                                      ProfileDataPointArrays& a) {
  struct Release {
    ProfileDataPointArrays& a;
    ~Release() { a.release(); }
  } release{a};
  if (!a.usable() && failed(a.allocate()))
    return export_failure(ExportCause::no_memory, failure(ENOMEM), "for the profile");

  return draw_from_model_file(files, p.model_file, [&](ByteReader& reader) -> Status {
    ModelHeaderInfo info;
    if (failed(read_model_header(reader, p.variable_choice, p.quantity_name.view(), info))) return Status::ok;
    const std::size_t n = read_profile_data_points(reader, info.ncoord, info.nvar, info.variable_index, p, a);
    // A single point is not drawn either.
    if (n < 2) return Status::ok;
    const Status written = markers(w, p, a, n);
    if (failed(written) || info.variable_index == 0) return written;
    return source_data_line(w, p, a, n);
  });
}

}  // namespace vrk
