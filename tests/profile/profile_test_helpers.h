#pragma once
// Shared pieces of the profile tests: a profile result header, and the
// lines and texts of drawn entities.

#include <string>
#include <vector>

#include "results/result_header.h"
#include "tests/support/dxf_groups.h"
#include "tests/support/result_file_writer.h"

namespace vrk::test {

// A profile along x of 15 stations 10 units apart (150 mm at 1 unit per
// mm), every quantity with the axis 0 .. 100: no size warning at the
// default scales.
inline ResultHeader profile_header(ResultForm form, DrawingKind kind = kProfileAlongX) {
  ResultHeader h = sample_result_header(form);
  h.drawing_kind = kind;
  h.ncols = 15;
  h.nrows = 1;
  h.col_step = 10;
  h.horizontal_axis_name.assign("Easting");
  for (ClassBreaks& set : h.class_sets) {
    set.bounds[0] = 0;
    set.bounds[1] = 100;
  }
  return h;
}

struct Segment {
  float x1, y1, x2, y2;
  friend bool operator==(const Segment&, const Segment&) = default;
};
inline std::ostream& operator<<(std::ostream& o, const Segment& s) {
  return o << "(" << s.x1 << ", " << s.y1 << ")-(" << s.x2 << ", " << s.y2 << ")";
}

inline Segment segment_of(const DxfEntity& e) {
  return {static_cast<float>(e.real(10)), static_cast<float>(e.real(20)), static_cast<float>(e.real(11)),
          static_cast<float>(e.real(21))};
}
inline std::vector<Segment> segments(const std::vector<DxfEntity>& entities, std::string_view layer) {
  std::vector<Segment> out;
  for (const DxfEntity& e : select(entities, "LINE", layer)) out.push_back(segment_of(e));
  return out;
}
inline std::vector<std::string> texts(const std::vector<DxfEntity>& entities, std::string_view layer = {}) {
  std::vector<std::string> out;
  for (const DxfEntity& e : select(entities, "TEXT", layer)) out.push_back(e.text(1));
  return out;
}
// The four lines of the rectangle (x1, y1)-(x2, y2) as the primitives draw it.
inline std::vector<Segment> rectangle(float x1, float y1, float x2, float y2) {
  return {{x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
}

}  // namespace vrk::test
