#include "blockmap/block_map.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include "drawing/data_points.h"
#include "results/grid_result.h"
#include "drawing/map_grid.h"
#include "drawing/map_prologue.h"
#include "drawing/map_sheet.h"
#include "dxf/primitives.h"
#include "base/status.h"
#include "screen/screen.h"

namespace vrk {
namespace {

constexpr int kBlockMapHelpTopic = 9;

// One signed class per cell, column by column: 0 empty, +k class k with the
// conditions met, -k class k with them not met.
class ClassGrid {
 public:
  ClassGrid(int ncols, int nrows) : ncols_(std::max(ncols, 0)), nrows_(std::max(nrows, 0)) {
    const std::size_t n = static_cast<std::size_t>(ncols_) * static_cast<std::size_t>(nrows_);
    if (n > 0) cells_ = try_allocate<std::int8_t>(n);
  }
  bool usable() const { return ncols_ == 0 || nrows_ == 0 || cells_ != nullptr; }
  int ncols() const { return ncols_; }
  int nrows() const { return nrows_; }
  // i, j from 1.
  std::int8_t at(int i, int j) const { return cells_[index(i, j)]; }
  void set(int i, int j, std::int8_t v) { cells_[index(i, j)] = v; }
  void release() { cells_.reset(); }

 private:
  std::size_t index(int i, int j) const {
    return static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(nrows_) + static_cast<std::size_t>(j - 1);
  }
  int ncols_, nrows_;
  std::unique_ptr<std::int8_t[]> cells_;
};

// Each cell with a class gets its hatch block, unscaled, at its lower left
// corner, so that the block fills it.
Status hatch_cells(DxfWriter& w, const ClassGrid& grid, const MapGrid& g) {
  for (int i = 1; i <= grid.ncols(); ++i) {
    const float x = static_cast<float>(i - 1) * g.cell_width + g.grid_left;
    for (int j = 1; j <= grid.nrows(); ++j) {
      const int c = grid.at(i, j);
      if (c == 0) continue;
      const float y = static_cast<float>(j - 1) * g.cell_height + g.grid_bottom;
      if (failed(draw_insert(w, cell_hatch_block(c < 0 ? -c : c), c < 0 ? "HAT1" : "HAT", x, y))) return Status::failed;
    }
  }
  return Status::ok;
}

Status border(DxfWriter& w, float x1, float y1, float x2, float y2, std::string_view layer) {
  return draw_styled_line(w, x1, y1, x2, y2, layer, 0, "CONTINUOUS");
}

// Every edge of a region of one signed class, the grid's edge and the edge
// towards empty cells included, goes on DL; the lines inside a region go on
// DLA, which is off when the drawing opens.
Status draw_cell_borders(DxfWriter& w, const ClassGrid& grid, const MapGrid& g) {
  const int nc = grid.ncols(), nr = grid.nrows();
  // A grid without rows or columns has no cells (and no cell memory) and so
  // no borders; the edge loops below would look at row or column 1.
  if (nc == 0 || nr == 0) return Status::ok;
  auto x_at = [&](int i) { return static_cast<float>(i) * g.cell_width + g.grid_left; };
  auto y_at = [&](int j) { return static_cast<float>(j) * g.cell_height + g.grid_bottom; };
  // The line between cells (i, j) and (i, j + 1), and between (i, j) and
  // (i + 1, j).
  auto row_line = [&](int i, int j, std::string_view layer) {
    return border(w, x_at(i - 1), y_at(j), x_at(i), y_at(j), layer);
  };
  auto column_line = [&](int i, int j, std::string_view layer) {
    return border(w, x_at(i), y_at(j), x_at(i), y_at(j - 1), layer);
  };

  for (int i = 1; i <= nc; ++i)
    for (int j = 1; j < nr; ++j)
      if (grid.at(i, j) != grid.at(i, j + 1) && failed(row_line(i, j, "DL"))) return Status::failed;
  for (int i = 1; i <= nc; ++i) {
    if (grid.at(i, 1) != 0 && failed(border(w, x_at(i - 1), g.grid_bottom, x_at(i), g.grid_bottom, "DL")))
      return Status::failed;
    if (grid.at(i, nr) != 0 && failed(border(w, x_at(i - 1), g.grid_top, x_at(i), g.grid_top, "DL")))
      return Status::failed;
  }
  for (int i = 1; i < nc; ++i)
    for (int j = 1; j <= nr; ++j)
      if (grid.at(i, j) != grid.at(i + 1, j) && failed(column_line(i, j, "DL"))) return Status::failed;
  for (int j = 1; j <= nr; ++j) {
    if (grid.at(1, j) != 0 && failed(border(w, g.grid_left, y_at(j), g.grid_left, y_at(j - 1), "DL")))
      return Status::failed;
    if (grid.at(nc, j) != 0 && failed(border(w, g.grid_right, y_at(j), g.grid_right, y_at(j - 1), "DL")))
      return Status::failed;
  }
  for (int i = 1; i <= nc; ++i)
    for (int j = 1; j < nr; ++j)
      if (grid.at(i, j) != 0 && grid.at(i, j) == grid.at(i, j + 1) && failed(row_line(i, j, "DLA")))
        return Status::failed;
  for (int i = 1; i < nc; ++i)
    for (int j = 1; j <= nr; ++j)
      if (grid.at(i, j) != 0 && grid.at(i, j) == grid.at(i + 1, j) && failed(column_line(i, j, "DLA")))
        return Status::failed;
  return Status::ok;
}

}  // namespace

std::int16_t classify_value(float v, const ClassBreaks& set) {
  const int n = std::min(static_cast<int>(set.count), 10);
  if (n <= 0) return 0;
  for (int m = 1; m < n; ++m) {
    if (v < set.bounds[static_cast<std::size_t>(m - 1)]) return static_cast<std::int16_t>(m);
  }
  return static_cast<std::int16_t>(n);
}

Status draw_block_map(ExportContext& c, const MapFormAnswer& answer) {
  const ResultHeader& header = c.header;
  DrawingSettings& settings = c.settings;
  Screen& screen = c.screen;
  DxfWriter& w = c.dxf;
  const MapGrid g = map_grid(header, settings, static_cast<float>(header.ncols) * header.col_step,
                             static_cast<float>(header.nrows) * header.row_step);
  const MapSheetInputs sheet = map_sheet_inputs(header, answer.variable_choice, answer.title, answer.subtitle);
  const ClassBreaks& set = drawn_class_set(header, answer.variable_choice);
  show_writing_file(screen);
  if (grid_beyond_reason(g.grid_left, g.grid_right, g.grid_bottom, g.grid_top, 100, 100)) {
    too_large_box(screen);
    return Status::failed;
  }

  // The class grid is had before anything is written, so that a grid too
  // large for the memory leaves no partial drawing behind.
  ClassGrid grid(header.ncols, header.nrows);
  if (!grid.usable()) {
    error_box(screen, "Not enough memory", "for the class grid");
    return Status::failed;
  }

  if (failed(DxfSequence(w)
                 .then(begin_map_drawing, settings, 1, g.cell_width, g.cell_height, g.grid_left, g.grid_bottom,
                       g.grid_right, g.grid_top)
                 .then(draw_map_sheet, settings, sheet)
                 .result()))
    return after_write_error(screen);

  auto classify = [&](const GridCell& cell) {
    if (cell.col < 1 || cell.col > grid.ncols() || cell.row < 1 || cell.row > grid.nrows()) return;
    const std::int16_t k = classify_value(cell.value, set);
    grid.set(cell.col, cell.row, static_cast<std::int8_t>(cell.flag == 1 ? k : -k));
  };
  // Only the end of the file ends the records: a read error in the middle
  // would give a drawing of part of the data, and a value that is not a
  // number one of a damaged file.
  CellReadSummary read;
  if (failed(read_block_cells(c.files, c.result, header, answer.variable_choice, classify, &read))) {
    io_error_box(screen);
    return Status::failed;
  }
  if (read.non_finite > 0) {
    damaged_result_box(screen);
    return Status::failed;
  }

  const Status cells_failed = DxfSequence(w).then(hatch_cells, grid, g).then(draw_cell_borders, grid, g).result();
  grid.release();
  if (failed(cells_failed)) return after_write_error(screen);

  const DataPointPlacement points = data_point_placement(header, settings, g);
  const ModelFileDrawing drawn = draw_data_points(w, c.files, screen, points);
  if (drawn == ModelFileDrawing::unread) return Status::failed;
  if (drawn == ModelFileDrawing::write_failed) return after_write_error(screen);

  return finish_drawing(c, kBlockMapHelpTopic);
}

Status export_block_map(ExportContext& c) {
  MapFormAnswer answer;
  if (ask_grid_parameters(c.screen, c.header, c.settings, answer) == 0) return Status::failed;
  return draw_block_map(c, answer);
}

}  // namespace vrk
