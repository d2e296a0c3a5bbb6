#pragma once
// Labels of the main contours.  The vertices of a main contour come in one
// by one; window by window (N points) the placer looks for a stretch
// straight enough and long enough for the label, writes the vertices under
// it on ISO3 (off when the drawing opens, so the label can stand over a
// gap) and the others on ISO1.  After the contour's SEQEND each label found
// becomes one TEXT on ISON laid along its stretch.
//
//   label_begin -> label_add_point ... -> label_flush -> (SEQEND) -> label_write_texts

#include <array>
#include <cstdint>
#include <string_view>

#include "dxf/group_writer.h"
#include "base/fixed_text.h"

namespace vrk {

inline constexpr int kLabelWindowMax = 250;
inline constexpr int kLabelsPerContour = 250;

// The constant groups of a contour vertex (0 VERTEX, 8 on ISO1, ISO2 or
// ISO3, 62 = 5) encoded once for the target of a drawing.
struct ContourVertexGroups {
  enum Layer : int { kIso1 = 0, kIso2 = 1, kIso3 = 2 };
  OutputTarget target{};
  bool ready = false;
  DxfGroupBytes vertex, layer[3], colour;
};
// One vertex: 0 VERTEX, 8 layer, 10 x, 20 y, 62 5; the groups are encoded
// again when the writer's target is not the one they were made for.
[[nodiscard]] Status put_contour_vertex(ContourVertexGroups& g, DxfWriter& w, int layer, float x, float y);

struct LabelPlacer {
  struct Point {
    float x = 0, y = 0;
  };
  struct Label {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  };
  std::array<Point, kLabelWindowMax> window{};
  int count = 0;
  int window_length = 4;  // N, 4 .. 250
  float label_width = 0;  // W, mm
  std::array<Label, kLabelsPerContour> labels{};
  int label_count = 0;
  ContourVertexGroups vertex_groups;
};

// The text of a level: its 12-character number text without leading
// blanks and trailing fraction zeros, with a 0 before a leading point
// (also after a minus sign) and no point left at the end: 12.5, 100, 0.5,
// -0.25.  Trailing blanks pad the field.
FixedText<13> contour_label_text(float level);

// The label width W of a text: 1.8 mm per character up to its last non-blank.
float contour_label_width(std::string_view text);

// The window length N from the distance d between two diagonal nodes of
// the grid: 250 / (d / 2), within 4 .. 250 (250 also when d is 0).
int contour_label_window(float node_distance);

// N and W for the contour to come; empties the window and the labels.
void label_begin(LabelPlacer& p, int window_length, float label_width);
[[nodiscard]] Status label_add_point(LabelPlacer& p, DxfWriter& w, float x, float y);
// The points left in the window, on ISO1 without a search.
[[nodiscard]] Status label_flush(LabelPlacer& p, DxfWriter& w);
// One TEXT per label found, in the order found; `text` up to its last
// non-blank character.
[[nodiscard]] Status label_write_texts(const LabelPlacer& p, DxfWriter& w, std::string_view text);

}  // namespace vrk
