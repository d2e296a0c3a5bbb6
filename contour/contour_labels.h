#pragma once
// Labels of the main contours.  The vertices of a main contour come in one
// by one; window by window (N points) the placer looks for a stretch
// straight enough and long enough for the label, writes the vertices under
// it on ISO3 (off when the drawing opens, so the label can stand over a
// gap) and the others on ISO1.  After the contour's SEQEND each label found
// becomes one TEXT on ISON laid along its stretch.
//
//   label_begin -> label_add_point ... -> label_flush -> (SEQEND) -> label_write_texts
//
// For today's readers, which draw every vertex whatever its layer, the
// placer can instead only find the labels (`finding_only`), so that the
// contour is then written in pieces around them (contour_tracing.h).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dxf/group_writer.h"
#include "base/fixed_text.h"

namespace vrk {

inline constexpr int kLabelWindowMax = 250;
inline constexpr int kLabelsPerContour = 250;

// The drawing choices for today's readers that reach the contours, all off
// unless the drawing settings ask for them: labels turned to read left to
// right, a real gap in the contour under each label (the label then fits
// between its two points), the level as the contour's elevation.
struct ContourChoices {
  bool upright_labels = false;
  bool label_gaps = false;
  bool level_elevation = false;
};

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
// The same with 30 z after the 20 group: the vertex at the contour's level.
[[nodiscard]] Status put_contour_vertex(ContourVertexGroups& g, DxfWriter& w, int layer, float x, float y, float z);

struct LabelPlacer {
  struct Point {
    float x = 0, y = 0;
  };
  struct Label {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The points of the contour (from 0) at the two ends of the stretch.
    std::size_t first = 0, last = 0;
  };
  std::array<Point, kLabelWindowMax> window{};
  int count = 0;
  int window_length = 4;  // N, 4 .. 250
  float label_width = 0;  // W, mm
  std::array<Label, kLabelsPerContour> labels{};
  int label_count = 0;
  std::size_t points_passed = 0;  // points of the contour that have left the window
  ContourChoices choices;
  float level = 0;            // the contour's, for its vertices' elevation
  bool finding_only = false;  // labels found, no vertex written
  ContourVertexGroups vertex_groups;
};

// One vertex of the contour at the placer's level: on `layer`, with its
// elevation when the choices ask for it.
[[nodiscard]] Status put_contour_point(LabelPlacer& p, DxfWriter& w, int layer, float x, float y);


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
// non-blank character.  With upright labels one that would read upside
// down is turned by 180 degrees: laid along its stretch from the end, its
// two points swapped, its rotation within (-90, 90]; with label gaps the text
// fits between its two points (72 = 5) instead of being centred on the
// second one (72 = 4), so that it stands in the gap.
[[nodiscard]] Status label_write_texts(const LabelPlacer& p, DxfWriter& w, std::string_view text);

// Where label k (from 0) of the placer stands, as label_write_texts writes
// it for a text of `length` characters: the first alignment point (10, 20),
// the second (11, 21; the text's middle unless the text fits between the
// two), the width factor and the rotation in degrees.
struct LabelGeometry {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  float width_factor = 1;
  float rotation = 0;
};
LabelGeometry label_geometry(const LabelPlacer& p, int k, std::size_t length);

}  // namespace vrk
