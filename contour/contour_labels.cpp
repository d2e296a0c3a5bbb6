#include "contour/contour_labels.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/number_text.h"

namespace vrk {
namespace {

constexpr float kPi = 3.1415925f;

float distance(const LabelPlacer::Point& a, const LabelPlacer::Point& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}


// Window points 1..n, the stretch under the label a .. b-1 (from 1); with
// no label every point goes on ISO1.  When the placer only finds labels,
// nothing is written; when the contour is to be cut around its labels,
// every point goes on ISO1.
Status write_window(LabelPlacer& p, DxfWriter& w, bool labelled, int a, int b) {
  const bool marked = labelled && !p.choices.label_gaps;
  for (int k = 1; k <= p.count && !p.finding_only; ++k) {
    const bool under = marked && a <= k && k <= b - 1;
    const LabelPlacer::Point& at = p.window[static_cast<std::size_t>(k - 1)];
    if (const Status why = put_contour_point(p, w, under ? ContourVertexGroups::kIso3 : ContourVertexGroups::kIso1, at.x, at.y); failed(why))
      return why;
  }
  p.points_passed += static_cast<std::size_t>(p.count);
  p.count = 0;
  return Status::ok;
}

// Looks along the full window for the first stretch whose path is longer
// than 1.3 W, whose chord is at least W, and which bends by no more than
// 5 % (path over chord).  The window starts shrinking from its start once
// the path is long enough but too bent.
Status search_and_write(LabelPlacer& p, DxfWriter& w) {
  const int n = p.count;
  auto at = [&](int k) -> const LabelPlacer::Point& { return p.window[static_cast<std::size_t>(k - 1)]; };
  const float width = p.label_width;
  int a = 1, b = 1;
  float s = 0;
  for (;;) {
    // Extend.
    b += 1;
    s += distance(at(b), at(b - 1));
    if (s <= 1.3f * width) {
      if (b == n) return write_window(p, w, false, a, b);
      continue;
    }
    const float c = distance(at(a), at(b));
    if (c >= width && s / c <= 1.05f && p.label_count < kLabelsPerContour) {
      p.labels[static_cast<std::size_t>(p.label_count++)] = {
          at(a).x, at(a).y, at(b).x, at(b).y, p.points_passed + static_cast<std::size_t>(a - 1),
          p.points_passed + static_cast<std::size_t>(b - 1)};
      return write_window(p, w, true, a, b);
    }
    // Shrink.
    for (;;) {
      a += 1;
      if (a == n - 3 || b == n) return write_window(p, w, false, a, b);
      s -= distance(at(a), at(a - 1));
      if (!(s >= width && b > a)) break;
    }
  }
}

// The constant groups encoded for the writer's target.
Status vertex_groups_ready(ContourVertexGroups& g, const DxfWriter& w) {
  if (!g.ready || g.target.binary_dxf != w.target.binary_dxf ||
      g.target.windows_cyrillic != w.target.windows_cyrillic) {
    g.target = w.target;
    g.ready = dxf_encode_string(w.target, 0, "VERTEX", g.vertex) && dxf_encode_string(w.target, 8, "ISO1", g.layer[0]) &&
              dxf_encode_string(w.target, 8, "ISO2", g.layer[1]) && dxf_encode_string(w.target, 8, "ISO3", g.layer[2]) &&
              dxf_encode_int16(w.target, 62, 5, g.colour);
    if (!g.ready) return Status::failed;
  }
  return Status::ok;
}

// Whether a label along a stretch of chord (dx, dy) would read upside
// down: the stretch runs right to left, or straight down.  Straight up
// reads from the bottom (90 degrees) and stays.
bool runs_right_to_left(float dx, float dy) { return dx < 0 || (dx == 0 && dy < 0); }

// A vertex, with 30 *z when z is given.
Status put_vertex(ContourVertexGroups& g, DxfWriter& w, int layer, float x, float y, const float* z) {
  if (const Status why = vertex_groups_ready(g, w); failed(why)) return why;
  DxfSequence s(w);
  s.then(dxf_put_group_bytes, g.vertex).then(dxf_put_group_bytes, g.layer[layer]).x(10, x).y(20, y);
  if (z != nullptr) s.real(30, *z);
  return s.then(dxf_put_group_bytes, g.colour).result();
}

}  // namespace

Status put_contour_vertex(ContourVertexGroups& g, DxfWriter& w, int layer, float x, float y) {
  return put_vertex(g, w, layer, x, y, nullptr);
}

Status put_contour_vertex(ContourVertexGroups& g, DxfWriter& w, int layer, float x, float y, float z) {
  return put_vertex(g, w, layer, x, y, &z);
}

Status put_contour_point(LabelPlacer& p, DxfWriter& w, int layer, float x, float y) {
  if (p.choices.level_elevation) return put_contour_vertex(p.vertex_groups, w, layer, x, y, p.level);
  return put_contour_vertex(p.vertex_groups, w, layer, x, y);
}

FixedText<13> contour_label_text(float level) {
  const FixedText<12> field = format_real12(level);
  std::string t(field.view());
  t += ' ';
  const std::size_t first = t.find_first_not_of(' ');
  t = first == std::string::npos ? std::string() : t.substr(first);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  // Zeros that end a fraction: after a point, at the very end, never in an
  // exponent.
  if (t.find('.') != std::string::npos && t.find('E') == std::string::npos)
    while (!t.empty() && t.back() == '0') t.pop_back();
  // The label shows the 0 before a leading point.
  if (!t.empty() && t[0] == '.') t = "0" + t;
  if (t.size() >= 2 && t[0] == '-' && t[1] == '.') t = "-0" + t.substr(1);
  if (!t.empty() && t.back() == '.') t.pop_back();
  return FixedText<13>(t);
}

float contour_label_width(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return 1.8f * static_cast<float>(n);
}

int contour_label_window(float node_distance) {
  const float n = 250.0f / (node_distance / 2.0f);
  // Not finite (d = 0) or beyond the window: the longest window.
  if (!(n < 250.0f)) return kLabelWindowMax;
  if (n < 4.0f) return 4;
  return static_cast<int>(n);
}

void label_begin(LabelPlacer& p, int window_length, float label_width) {
  p.window_length = window_length < 4 ? 4 : (window_length > kLabelWindowMax ? kLabelWindowMax : window_length);
  p.label_width = label_width;
  p.count = 0;
  p.label_count = 0;
  p.points_passed = 0;
}

Status label_add_point(LabelPlacer& p, DxfWriter& w, float x, float y) {
  p.window[static_cast<std::size_t>(p.count++)] = {x, y};
  if (p.count < p.window_length) return Status::ok;
  return search_and_write(p, w);
}

Status label_flush(LabelPlacer& p, DxfWriter& w) { return write_window(p, w, false, 0, 0); }

LabelGeometry label_geometry(const LabelPlacer& p, int k, std::size_t length) {
  const LabelPlacer::Label& l = p.labels[static_cast<std::size_t>(k)];
  float x1 = l.x1, y1 = l.y1, x2 = l.x2, y2 = l.y2;
  const bool turned = p.choices.upright_labels && runs_right_to_left(x2 - x1, y2 - y1);
  if (turned) {
    // Laid along the stretch from its end to its start: the text reads
    // left to right and still stands over the line.
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const float dx = x2 - x1, dy = y2 - y1;
  const float chord = std::sqrt(dx * dx + dy * dy);
  const float turn = std::acos(dx / chord);
  // Stretches running right to left read upside down: the angle keeps
  // the direction of the contour.
  const float t = dy >= 0 ? turn : -turn;
  const float off = t - kPi / 8;
  LabelGeometry g;
  g.x1 = x1 + 1.41f * std::cos(off);
  g.y1 = y1 + 1.41f * std::sin(off);
  g.x2 = g.x1 + (chord - 2.0f) * std::cos(t);
  g.y2 = g.y1 + (chord - 2.0f) * std::sin(t);
  g.width_factor = chord / 1.5f / static_cast<float>(length);
  g.rotation = t * 180 / kPi;
  // A stretch straight up or down comes out a hundred-thousandth of a
  // degree past the vertical; an upright label stays within (-90, 90].
  if (p.choices.upright_labels) g.rotation = std::clamp(g.rotation, std::nextafter(-90.0f, 0.0f), 90.0f);
  return g;
}

Status label_write_texts(const LabelPlacer& p, DxfWriter& w, std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  const std::string_view shown = text.substr(0, n);
  for (int k = 0; k < p.label_count; ++k) {
    const LabelGeometry g = label_geometry(p, k, n);
    if (const Status why = DxfSequence(w)
                   .text(0, "TEXT")
                   .text(8, "ISON")
                   .int16(62, 5)
                   .size(40, 1.8f)
                   .int32(72, p.choices.label_gaps ? 5 : 4)
                   .x(10, g.x1)
                   .y(20, g.y1)
                   .x(11, g.x2)
                   .y(21, g.y2)
                   .real(41, g.width_factor)
                   .real(50, g.rotation)
                   .text(1, shown)
                   .result(); failed(why)) return why;
  }
  return Status::ok;
}

}  // namespace vrk
