#include "contour/contour_map.h"

#include <cmath>
#include <cstring>
#include <string>

#include "drawing/data_points.h"
#include "results/grid_result.h"
#include "drawing/map_prologue.h"
#include "drawing/map_grid.h"
#include "drawing/map_sheet.h"
#include "contour/contour_tracing.h"
#include "dxf/primitives.h"
#include "base/code_page_866.h"
#include "base/number_text.h"
#include "screen/screen.h"
#include "base/status.h"

namespace vrk {

ContourSheetGeometry contour_sheet_geometry(const ResultHeader& header, DrawingSettings& settings) {
  ContourSheetGeometry g;
  static_cast<MapGrid&>(g) = map_grid(header, settings, header.grid_width, header.grid_height);
  const bool section = header.drawing_kind == kCrossSection;
  const float upm = settings.units_per_mm, vupm = settings.vert_units_per_mm;
  g.first_x = section ? -(header.col_step / 2) / upm : (header.origin_x - header.col_step / 2) / upm;
  g.first_y = ((section ? header.origin_z : header.origin_y) - header.row_step / 2) / vupm;
  return g;
}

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
  z_ = try_allocate<float>(n);
  if (x_ == nullptr || y_ == nullptr || z_ == nullptr) {
    release();
    return Status::failed;
  }
  ncols_ = ncols;
  nrows_ = nrows;
  for (std::size_t k = 0; k < n; ++k) z_[k] = kMissingValue;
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
    for (int i = 1; i <= nc; ++i) {
      const float z1 = grid.z(i, 1), z2 = grid.z(i, 2);
      grid.z(i, 1) = z1 == kMissingValue || z2 == kMissingValue ? kMissingValue : (z1 + z2) / 2;
      grid.z(i, nr) = between(grid.z(i, nr - 1), a, grid.z(i, nr), b, g.cell_height);
    }
  }
}

void nudge_nodes_off_levels(ValueGrid& grid, const ContourLevelList& levels) {
  const std::size_t nodes = static_cast<std::size_t>(grid.ncols()) * static_cast<std::size_t>(grid.nrows());
  if (nodes == 0) return;
  nudge_values_off_levels(&grid.z(1, 1), nodes, LevelValueSet(levels));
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

// "isol.tmp" cannot be made in the current directory (write-protected,
// full): say so, and where, instead of blaming the drawing.
void point_file_box(Screen& screen, FileSystem& files, const std::string& scratch_directory) {
  std::string where = scratch_directory;
  if (where.empty() && failed(files.current_directory(where))) where.clear();
  where = utf8_to_cp866(where);
  // The end of a long path tells most.
  if (where.size() > 40) where = "..." + where.substr(where.size() - 37);
  error_box(screen, std::string("Cannot create ") + kContourPointFile + " in", where);
}

void show_progress(Screen& screen) {
  set_colors(screen, 14, 2);
  draw_window(screen, 9, 25, 14, 45, "Export :");
  put_text_at(screen, 29, 2, 11, 29, "Reading file");
  present(screen);
}

void show_step(Screen& screen, int colour, std::string_view first, std::string_view second) {
  put_text_at(screen, colour, 2, 11, 27, first);
  put_text_at(screen, colour, 2, 12, 27, second);
  present(screen);
}

// The I6 text of a count, left-justified.
FixedText<6> count_text(int n) {
  char digits[12];
  int len = 0;
  if (n > 999999) return FixedText<6>("******");
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  char out[6];
  std::memset(out, ' ', sizeof out);
  for (int k = 0; k < len; ++k) out[k] = digits[len - 1 - k];
  return FixedText<6>(std::string_view(out, sizeof out));
}

}  // namespace

ContourGridRead read_contour_grid(FileSystem& files, FileHandle result, const ResultHeader& header,
                                  int variable_choice, const ContourSheetGeometry& g, const ContourLevelList& levels,
                                  ValueGrid& grid) {
  auto keep = [&](const GridCell& cell) {
    if (cell.col >= 1 && cell.col <= grid.ncols() && cell.row >= 1 && cell.row <= grid.nrows())
      grid.z(cell.col, cell.row) = cell.value;
  };
  // Only the end of the file ends the records: a read error in the middle
  // would give contours of part of the data, and a value that is not a
  // number one of a damaged file.
  CellReadSummary read;
  if (failed(read_point_cells(files, result, header, variable_choice, keep, &read))) return ContourGridRead::read_failed;
  if (read.non_finite > 0) return ContourGridRead::damaged;
  place_nodes_on_frame(grid, g);
  nudge_nodes_off_levels(grid, levels);
  return ContourGridRead::ok;
}

void ContourProgressWindow::level_begun(int number) {
  put_text_at(screen_, 14, 2, 11, 37, count_text(number).view());
  put_text_at(screen_, 14, 2, 12, 37, "      ");
  present(screen_);
  if (also_ != nullptr) also_->steps_done(number - 1, levels_);
}

void ContourProgressWindow::contour_found(int count) {
  put_text_at(screen_, 14, 2, 12, 37, count_text(count).view());
  if (count % 256 == 0) present(screen_);
}

Status draw_contour_map(ExportContext& c, const MapFormAnswer& answer) {
  const ResultHeader& header = c.header;
  DrawingSettings& settings = c.settings;
  Screen& screen = c.screen;
  DxfWriter& w = c.dxf;
  const ContourSheetGeometry g = contour_sheet_geometry(header, settings);
  const MapSheetInputs sheet = map_sheet_inputs(header, answer.variable_choice, answer.title, answer.subtitle);
  const ClassBreaks& breaks = drawn_class_set(header, answer.variable_choice);
  show_progress(screen);
  // Fewer than three working columns or rows make no cell pair for the
  // label window and no inner node for the frame: the sheet is drawn
  // without contours.
  const WorkingCounts n = working_counts(header, g);
  const bool contoured = n.ncols >= 3 && n.nrows >= 3;
  SheetBounds bounds = sheet_bounds(g.grid_left, g.grid_right, g.grid_bottom, g.grid_top, 100, 100);
  // The inner nodes stay where the steps put them, beyond the frame when a
  // step is wider than the map: positions of the sheet too.
  if (bounds == SheetBounds::within && contoured && !inner_nodes_told_apart(g, n)) bounds = SheetBounds::too_far_out;
  if (bounds != SheetBounds::within) {
    too_large_box(screen, sheet_bounds_cause(bounds));
    return Status::failed;
  }

  // The grids are had before anything is written, so that a grid too large
  // for the memory leaves no partial drawing behind.
  ValueGrid grid;
  EdgeMarks marks;
  if (contoured && (failed(grid.allocate(n.ncols, n.nrows)) || failed(marks.allocate(n.ncols, n.nrows)))) {
    error_box(screen, "Not enough memory", "for the contour grid");
    return Status::failed;
  }

  if (failed(DxfSequence(w)
                 .then(begin_map_drawing, settings, 0, g.cell_width, g.cell_height, g.grid_left, g.grid_bottom,
                       g.grid_right, g.grid_top)
                 .then(draw_contour_sheet, settings, sheet)
                 .result()))
    return after_write_error(screen);

  if (contoured) {
    const ContourLevelList levels = build_contour_levels(breaks, answer.contour_density);
    const ContourGridRead read = read_contour_grid(c.files, c.result, header, answer.variable_choice, g, levels, grid);
    if (read == ContourGridRead::read_failed) {
      io_error_box(screen);
      return Status::failed;
    }
    if (read == ContourGridRead::damaged) {
      damaged_result_box(screen);
      return Status::failed;
    }

    show_step(screen, 14, "  Level :        ", "Contour :        ");
    ContourProgressWindow progress(screen, c.progress, levels.count);
    ContourOutput out{w, c.files, &progress};
    if (!c.scratch_directory.empty()) out.point_file = c.scratch_directory + "/" + kContourPointFile;
    out.choices = {settings.upright_labels, settings.label_gaps, settings.level_elevation};
    out.threads = settings.threads;
    const ContourGrid cg{grid.ncols(), grid.nrows(), grid.x(), grid.y(), grid.values()};
    const Status traced = trace_contours(out, cg, marks, levels);
    grid.release();
    marks.release();
    if (failed(traced) && out.point_file_refused) {
      point_file_box(screen, c.files, c.scratch_directory);
      return Status::failed;
    }
    if (failed(traced)) return after_write_error(screen);
    // The scratch file has served its drawing: nothing of it is left in
    // the user's directory.
    (void)c.files.remove(out.point_file);
  }

  show_step(screen, 29, "      data       ", "     points      ");
  const DataPointPlacement points = data_point_placement(header, settings, g);
  const ModelFileDrawing drawn = draw_data_points(w, c.files, screen, points);
  if (drawn == ModelFileDrawing::unread) return Status::failed;
  if (drawn == ModelFileDrawing::write_failed) return after_write_error(screen);

  return finish_drawing(c, header.drawing_kind == kCrossSection ? kContourSectionHelpTopic : kContourMapHelpTopic);
}

Status export_contour_map(ExportContext& c) {
  MapFormAnswer answer;
  answer.contour_density = 3;
  if (ask_grid_parameters(c.screen, c.header, c.settings, answer) == 0) return Status::failed;
  return draw_contour_map(c, answer);
}

}  // namespace vrk
