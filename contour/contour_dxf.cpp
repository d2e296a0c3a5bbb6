// The DXF of a contour (contour_dxf.h).

#include "contour/contour_dxf.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace vrk {
namespace {

// The head of a contour POLYLINE, or of one piece of it.
Status put_contour_head(DxfWriter& w, const ContourLevel& level, bool closed, const ContourChoices& choices) {
  const bool main = level.main == 1;
  DxfSequence head(w);
  head.text(0, "POLYLINE").int16(66, 1).int16(62, 5).text(8, main ? "ISO1" : "ISO2");
  if (choices.level_elevation) head.x(10, 0).y(20, 0).real(30, level.value);
  if (main) head.size(40, 0.17f).size(41, 0.17f);
  if (closed) head.int16(70, 1);
  return head.result();
}

// Points first .. last of the contour (from 0) as vertices of one piece,
// after its head when `opens` and before its SEQEND when `ends`.
struct PointRange {
  std::size_t first = 0, last = 0;
  bool opens = true, ends = true;
};

// The ranges, in increasing order, from one reading of the contour.
Status write_ranges(DxfWriter& w, ContourPointFile& points, LabelPlacer& labels, const ContourLevel& level,
                    const ContourChoices& choices, const PointRange* ranges, int count) {
  if (count == 0) return Status::ok;
  if (failed(points.start_reading())) return Status::failed;
  int r = 0;
  for (std::size_t at = 0; r < count; ++at) {
    float x = 0, y = 0;
    bool end = false;
    if (failed(points.next(x, y, end)) || end) return Status::failed;
    const PointRange& range = ranges[r];
    if (at < range.first) continue;
    if (at == range.first && range.opens && failed(put_contour_head(w, level, false, choices))) return Status::failed;
    if (failed(put_contour_point(labels, w, ContourVertexGroups::kIso1, x, y))) return Status::failed;
    if (at == range.last) {
      if (range.ends && failed(dxf_put_string(w, 0, "SEQEND"))) return Status::failed;
      ++r;
    }
  }
  return Status::ok;
}

// Every point of the contour from its first: a main contour's through the
// label placer, an additional one's straight onto ISO2.
Status feed_points(DxfWriter& w, ContourPointFile& points, LabelPlacer& labels, bool main) {
  if (failed(points.start_reading())) return Status::failed;
  for (;;) {
    float x = 0, y = 0;
    bool end = false;
    if (failed(points.next(x, y, end))) return Status::failed;
    if (end) break;
    if (main) {
      if (failed(label_add_point(labels, w, x, y))) return Status::failed;
    } else if (failed(put_contour_point(labels, w, ContourVertexGroups::kIso2, x, y))) {
      return Status::failed;
    }
  }
  return main ? label_flush(labels, w) : Status::ok;
}

// A main contour cut around its labels: the placer finds them on a first
// reading, the pieces between them come from the next ones.
Status write_contour_in_pieces(DxfWriter& w, const ContourChoices& choices, ContourPointFile& points,
                               LabelPlacer& labels, bool closed, const ContourLevel& level, const LevelStyle& style) {
  label_begin(labels, style.window_length, style.label_width);
  labels.finding_only = true;
  if (failed(feed_points(w, points, labels, true))) return Status::failed;
  labels.finding_only = false;
  const std::size_t last = points.points() - 1;
  const int k = labels.label_count;
  auto label = [&](int i) -> const LabelPlacer::Label& { return labels.labels[static_cast<std::size_t>(i)]; };
  if (k == 0) {
    // No label: the contour stays whole, closed or not.
    const PointRange whole{0, last, false, true};
    if (failed(put_contour_head(w, level, closed, choices))) return Status::failed;
    return write_ranges(w, points, labels, level, choices, &whole, 1);
  }
  std::array<PointRange, kLabelsPerContour + 1> ranges{};
  int count = 0;
  // Piece j runs from the end of label j - 1 (the contour's start for j = 0)
  // to the start of label j (the contour's end for j = k).
  const int from = closed ? 1 : 0, to = closed ? k - 1 : k;
  for (int j = from; j <= to; ++j) {
    const PointRange piece{j == 0 ? 0 : label(j - 1).last, j == k ? last : label(j).first};
    if (piece.last > piece.first) ranges[static_cast<std::size_t>(count++)] = piece;
  }
  if (!closed) return write_ranges(w, points, labels, level, choices, ranges.data(), count);
  // Closed: the piece after the last label goes on across the start (the
  // last point is the first one again) to the start of the first label.
  const std::size_t resume = label(k - 1).last, stop = label(0).first;
  if (resume == last && stop == 0) return write_ranges(w, points, labels, level, choices, ranges.data(), count);
  ranges[static_cast<std::size_t>(count++)] = {resume, last, true, stop == 0};
  if (failed(write_ranges(w, points, labels, level, choices, ranges.data(), count))) return Status::failed;
  if (stop == 0) return Status::ok;
  const PointRange across{1, stop, false, true};
  return write_ranges(w, points, labels, level, choices, &across, 1);
}

}  // namespace

Status write_contour(DxfWriter& w, const ContourChoices& choices, ContourPointFile& points, LabelPlacer& labels,
                     bool closed, const ContourLevel& level, const LevelStyle& style) {
  const bool main = level.main == 1;
  labels.choices = choices;
  labels.level = level.value;
  labels.finding_only = false;
  if (main && choices.label_gaps) {
    if (failed(write_contour_in_pieces(w, choices, points, labels, closed, level, style))) return Status::failed;
    return label_write_texts(labels, w, style.label_text.view());
  }
  if (failed(put_contour_head(w, level, closed, choices))) return Status::failed;
  if (main) label_begin(labels, style.window_length, style.label_width);
  if (failed(feed_points(w, points, labels, main))) return Status::failed;
  if (failed(dxf_put_string(w, 0, "SEQEND"))) return Status::failed;
  return main ? label_write_texts(labels, w, style.label_text.view()) : Status::ok;
}

LevelStyle level_style(const ContourGrid& grid, float level) {
  LevelStyle s;
  s.label_text = contour_label_text(level);
  s.label_width = contour_label_width(s.label_text.view());
  if (grid.ncols >= 3 && grid.nrows >= 3) {
    const float dx = grid.x[1] - grid.x[2], dy = grid.y[1] - grid.y[2];
    s.window_length = contour_label_window(std::sqrt(dx * dx + dy * dy));
  }
  return s;
}

}  // namespace vrk
