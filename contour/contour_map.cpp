#include "contour/contour_map.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "drawing/data_points.h"
#include "results/grid_result.h"
#include "drawing/map_prologue.h"
#include "drawing/map_grid.h"
#include "drawing/map_sheet.h"
#include "contour/column_ranges.h"
#include "contour/contour_tracing.h"
#include "dxf/primitives.h"
#include "base/number_text.h"
#include "base/status.h"

namespace vrk {

// The scales are read after map_grid, which takes the settings by non-const reference and so can
// change them. A cross-section counts x from zero and takes its vertical origin from origin_z; a
// map uses origin_x and origin_y. With col_step 10 and 5 units per mm, a section's first node
// column stands at -(10 / 2) / 5 = -1 mm.
ContourSheetGeometry contour_sheet_geometry(const ResultHeader& header, DrawingSettings& settings) {
  ContourSheetGeometry g;
  static_cast<MapGrid&>(g) = map_grid(header, settings, header.grid_width, header.grid_height);
  const bool section = header.drawing_kind == kCrossSection;
  const float upm = settings.units_per_mm, vupm = settings.vert_units_per_mm;
  g.first_x = section ? -(header.col_step / 2) / upm : (header.origin_x - header.col_step / 2) / upm;
  g.first_y = ((section ? header.origin_z : header.origin_y) - header.row_step / 2) / vupm;
  return g;
}

// Tests the last column but one, since the last column is still needed when the frame crosses
// between the two. With first_x -1, cell width 2 and the frame's right edge at 18, 12 columns put
// the last but one at 19, so 11 remain; with 11 it stands at 17 and all are kept. At most one
// column and one row are dropped.
WorkingCounts working_counts(const ResultHeader& header, const ContourSheetGeometry& g) {
  WorkingCounts n{header.ncols, header.nrows};
  if (g.first_x + static_cast<float>(n.ncols - 2) * g.cell_width > g.grid_right) --n.ncols;
  if (g.first_y + static_cast<float>(n.nrows - 2) * g.cell_height > g.grid_top) --n.nrows;
  return n;
}

bool inner_nodes_told_apart(const ContourSheetGeometry& g, const WorkingCounts& n) {
  const float last_x = g.first_x + static_cast<float>(n.ncols - 2) * g.cell_width;
  const float last_y = g.first_y + static_cast<float>(n.nrows - 2) * g.cell_height;
  return told_apart(g.first_x + g.cell_width) && told_apart(last_x) && told_apart(g.first_y + g.cell_height) &&
         told_apart(last_y);
}

Status ValueGrid::allocate(int ncols, int nrows) {
  release();
  if (ncols < 1 || nrows < 1) return Status::failed;
  const std::size_t n = static_cast<std::size_t>(ncols) * static_cast<std::size_t>(nrows);
  x_ = try_allocate<float>(static_cast<std::size_t>(ncols));
  y_ = try_allocate<float>(static_cast<std::size_t>(nrows));
  z_ = try_allocate<float>(n, kMissingValue);
  if (x_ == nullptr || y_ == nullptr || z_ == nullptr) {
    release();
    return Status::failed;
  }
  ncols_ = ncols;
  nrows_ = nrows;
  return Status::ok;
}

void ValueGrid::release() {
  x_.reset();
  y_.reset();
  z_.reset();
  ncols_ = nrows_ = 0;
}

namespace {

// Two neighbours with data give the value between them; else none.
float between(float a, float wa, float b, float wb, float length) {
  // Each weight is the distance from the wanted place to the other node, so the nearer node counts
  // more; the two add up to length when the place lies between the nodes. Nodes at 17 and 19 with
  // values 10 and 20 and the frame at 18.5 give (10 x 0.5 + 20 x 1.5) / 2 = 17.5.
  if (a == kMissingValue || b == kMissingValue) return kMissingValue;
  return (a * wa + b * wb) / length;
}

}  // namespace

void place_nodes_on_frame(ValueGrid& grid, const ContourSheetGeometry& g) {
  const int nc = grid.ncols(), nr = grid.nrows();
  float* x = grid.x();
  float* y = grid.y();
  for (int i = 1; i <= nc; ++i) x[i - 1] = g.first_x + static_cast<float>(i - 1) * g.cell_width;
  for (int j = 1; j <= nr; ++j) y[j - 1] = g.first_y + static_cast<float>(j - 1) * g.cell_height;
  if (nc < 2 || nr < 2) return;

  // The first column stands half a cell outside the frame: on the frame it
  // takes the mean of the first two.  The last one takes the value between
  // its neighbour and itself where the frame crosses.
  x[0] = g.grid_left;
  x[nc - 1] = g.grid_right;
  {
    // The unmoved position is worked out again from first_x, because x[nc - 1] already holds the
    // frame's edge.
    const float xe = g.first_x + static_cast<float>(nc - 1) * g.cell_width;
    const float a = std::fabs(xe - g.grid_right), b = std::fabs(xe - g.grid_right - g.cell_width);
    for (int j = 1; j <= nr; ++j) {
      const float z1 = grid.z(1, j), z2 = grid.z(2, j);
      grid.z(1, j) = z1 == kMissingValue || z2 == kMissingValue ? kMissingValue : (z1 + z2) / 2;
      grid.z(nc, j) = between(grid.z(nc - 1, j), a, grid.z(nc, j), b, g.cell_width);
    }
  }
  y[0] = g.grid_bottom;
  y[nr - 1] = g.grid_top;
  {
    const float ye = g.first_y + static_cast<float>(nr - 1) * g.cell_height;
    const float a = std::fabs(ye - g.grid_top), b = std::fabs(ye - g.cell_height - g.grid_top);
    // This pass reads values the column pass has already moved, so the four corner nodes are
    // interpolated in both directions. Swapping only one of the passes' position and value steps
    // would leave values that belong to another place.
    for (int i = 1; i <= nc; ++i) {
      const float z1 = grid.z(i, 1), z2 = grid.z(i, 2);
      grid.z(i, 1) = z1 == kMissingValue || z2 == kMissingValue ? kMissingValue : (z1 + z2) / 2;
      grid.z(i, nr) = between(grid.z(i, nr - 1), a, grid.z(i, nr), b, g.cell_height);
    }
  }
}

void nudge_nodes_off_levels(ValueGrid& grid, const ContourLevelList& levels, int threads) {
  const std::size_t nodes = static_cast<std::size_t>(grid.ncols()) * static_cast<std::size_t>(grid.nrows());
  if (nodes == 0) return;
  float* z = &grid.z(1, 1);
  const LevelValueSet set(levels);
  for_ranges(threads, nodes, kNodesForAThread, [&](std::size_t begin, std::size_t end) { nudge_values_off_levels(z + begin, end - begin, set); });
}

namespace {

// A three-vertex sample line of a contour kind.
Status sample_line(DxfWriter& w, std::string_view layer, float width, float x, float y, const float (&dx)[3],
                   const float (&dy)[3]) {
  DxfSequence s(w);
  s.text(0, "POLYLINE").int16(66, 1).text(8, layer).int16(62, 5).size(40, width).size(41, width);
  for (int k = 0; k < 3; ++k) s.text(0, "VERTEX").text(8, layer).x(10, x + dx[k]).y(20, y + dy[k]);
  return s.text(0, "SEQEND").result();
}

}  // namespace

Status draw_contour_legend(DxfWriter& w, const DrawingSettings& s, const MapSheetInputs& in) {
  // Everything is placed relative to this one corner, so the legend moves as a block. The second
  // sample repeats the first one's shape 15 mm lower: -5, -3, 2 become -20, -18, -13.
  const float xl = legend_left(s), yl = legend_base(s);
  return DxfSequence(w)
      .then(draw_left_text, "        LEGEND :", xl + 45, yl + 22, 4, "BOR")
      .then(draw_left_text, quantity_caption(in).view(), xl + 50, yl + 15, 3.5f, "BOR")
      .then(draw_left_text, "- main (inscribed)", xl + 55, yl, 3, "ISO1")
      .then(draw_left_text, "  contours", xl + 55, yl - 5, 3, "ISO1")
      .then([&](DxfWriter& x) { return sample_line(x, "ISO1", 0.4f, xl, yl, {45, 48, 51}, {-5, -3, 2}); })
      .then(draw_left_text, "- additional contours", xl + 55, yl - 18, 3, "ISO2")
      .then([&](DxfWriter& x) { return sample_line(x, "ISO2", 0.0f, xl, yl, {45, 48, 51}, {-20, -18, -13}); })
      .then(draw_insert, "PROBA", "FAC", xl + 52, yl - 37)
      .then(draw_left_text, " - data points", xl + 62, yl - 38, 2.5f, "FAC")
      .result();
}

Status draw_contour_sheet(DxfWriter& w, const DrawingSettings& settings, const MapSheetInputs& in) {
  return DxfSequence(w)
      .then(draw_sheet_frame, settings, in)
      .then(draw_contour_legend, settings, in)
      .then(draw_sheet_signature_and_arrows, settings, in)
      .result();
}

namespace {

// Where "isol.tmp" could not be made (write-protected, full), to say so
// instead of blaming the drawing.
std::string point_file_place(FileSystem& files, const std::string& scratch_directory) {
  std::string where = scratch_directory;
  if (where.empty() && failed(files.current_directory(where))) where.clear();
  return where;
}

// The tracing as the front end follows it: each level begun, with the
// count of the levels, and each contour found.
class TracingView final : public TracingProgress {
 public:
  TracingView(ExportProgress& view, int levels) : view_(view), levels_(levels) {}
  void level_begun(int number) override { view_.level_begun(number, levels_); }
  void contour_found(int count) override { view_.contour_found(count); }

 private:
  ExportProgress& view_;
  int levels_;
};

// A value the level set holds, as it is stored: for one value the loops of
// both builds are the same.
void nudge_stored_value(float& value, const void* levels) {
  nudge_values_scalar(&value, 1, *static_cast<const LevelValueSet*>(levels));
}

// The nodes of the working columns first .. last (whole columns, which lie
// one after the other), nudged.
void nudge_columns(ValueGrid& grid, int first, int last, const LevelValueSet& set) {
  if (first > last) return;
  const std::size_t n = static_cast<std::size_t>(last - first + 1) * static_cast<std::size_t>(grid.nrows());
  nudge_values_off_levels(&grid.z(first, 1), n, set);
}

}  // namespace

ContourGridRead read_contour_grid(FileSystem& files, FileHandle result, const ResultHeader& header,
                                  int variable_choice, const ContourSheetGeometry& g, const ContourLevelList& levels,
                                  ValueGrid& grid, Status& read_status, int threads, CellReadSummary* records) {
  // Only the end of the file ends the records: a read error in the middle
  // would give contours of part of the data, and a value that is not a
  // number one of a damaged file.
  //
  // The inner nodes are nudged as they are stored.  The outer two columns
  // and rows on each side are stored as read: the nodes on the frame take
  // their values from them first, then they are nudged with the frame.
  const int nc = grid.ncols(), nr = grid.nrows();
  const bool inner = nc >= 5 && nr >= 5;
  const LevelValueSet set(levels);
  NodeValues out{&grid.z(1, 1), nc, nr};
  if (inner) out.change = {nudge_stored_value, &set, &set, 3, nc - 2, 3, nr - 2};
  CellReadSummary read;
  read_status = read_point_values(files, result, header, variable_choice, out, &read, threads);
  if (records != nullptr) *records = read;
  if (failed(read_status)) return ContourGridRead::read_failed;
  if (read.non_finite > 0) return ContourGridRead::damaged;
  place_nodes_on_frame(grid, g);
  if (!inner) {
    nudge_nodes_off_levels(grid, levels, threads);
    return ContourGridRead::ok;
  }
  nudge_columns(grid, 1, 2, set);
  nudge_columns(grid, nc - 1, nc, set);
  for (int i = 3; i <= nc - 2; ++i) {
    nudge_values_off_levels(&grid.z(i, 1), 2, set);
    nudge_values_off_levels(&grid.z(i, nr - 1), 2, set);
  }
  return ContourGridRead::ok;
}

ExportReport draw_contour_map(ExportContext& c, const MapFormAnswer& answer) {
  const ResultHeader& header = c.header;
  DrawingSettings& settings = c.settings;
  DxfWriter& w = c.dxf;
  const ContourSheetGeometry g = contour_sheet_geometry(header, settings);
  const MapSheetInputs sheet = map_sheet_inputs(header, answer.variable_choice, answer.title, answer.subtitle);
  const ClassBreaks& breaks = drawn_class_set(header, answer.variable_choice);
  c.view().reading();
  // Fewer than three working columns or rows make no cell pair for the
  // label window and no inner node for the frame: the sheet is drawn
  // without contours.
  const WorkingCounts n = working_counts(header, g);
  const bool contoured = n.ncols >= 3 && n.nrows >= 3;
  SheetBounds bounds = sheet_bounds(g.grid_left, g.grid_right, g.grid_bottom, g.grid_top, 100, 100);
  // The inner nodes stay where the steps put them, beyond the frame when a
  // step is wider than the map: positions of the sheet too.
  if (bounds == SheetBounds::within && contoured && !inner_nodes_told_apart(g, n)) bounds = SheetBounds::too_far_out;
  if (bounds != SheetBounds::within)
    return export_failure(ExportCause::too_large, Status::failed, std::string(sheet_bounds_cause(bounds)));

  // The grids are had before anything is written, so that a grid too large
  // for the memory leaves no partial drawing behind.
  ValueGrid grid;
  EdgeMarks marks;
  if (contoured && (failed(grid.allocate(n.ncols, n.nrows)) || failed(marks.allocate(n.ncols, n.nrows))))
    return export_failure(ExportCause::no_memory, failure(ENOMEM), "for the contour grid");

  if (const Status s = begin_map_with_sheet(w, settings, 0, g, draw_contour_sheet, sheet); failed(s))
    return write_failure(s);

  CellReadSummary records;
  if (contoured) {
    const ContourLevelList levels = build_contour_levels(breaks, answer.contour_density);
    Status read_status = Status::ok;
    const ContourGridRead read = read_contour_grid(c.files, c.result, header, answer.variable_choice, g, levels,
                                                   grid, read_status, settings.threads, &records);
    if (read == ContourGridRead::read_failed) return export_failure(ExportCause::read_failed, read_status);
    if (read == ContourGridRead::damaged) return export_failure(ExportCause::damaged_result);

    c.view().tracing(levels.count);
    TracingView progress(c.view(), levels.count);
    ContourOutput out{w, c.files, &progress};
    if (!c.scratch_directory.empty()) out.point_file = c.scratch_directory + "/" + kContourPointFile;
    out.choices = {settings.upright_labels, settings.label_gaps, settings.level_elevation};
    out.threads = settings.threads;
    const ContourGrid cg{grid.ncols(), grid.nrows(), grid.x(), grid.y(), grid.values()};
    const Status traced = trace_contours(out, cg, marks, levels);
    grid.release();
    marks.release();
    if (failed(traced) && out.point_file_refused && error_number(traced) != ENOMEM)
      return export_failure(ExportCause::scratch_file_refused, traced,
                            point_file_place(c.files, c.scratch_directory));
    if (failed(traced)) return write_failure(traced);
    // The scratch file has served its drawing: nothing of it is left in
    // the user's directory.
    (void)c.files.remove(out.point_file);
  }

  c.view().drawing_data_points();
  return finish_map_drawing(c, g,
                            header.drawing_kind == kCrossSection ? kContourSectionHelpTopic : kContourMapHelpTopic,
                            records);
}

}  // namespace vrk
