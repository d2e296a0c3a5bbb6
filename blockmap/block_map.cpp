#include "blockmap/block_map.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include "blockmap/class_grid.h"
#include "drawing/data_points.h"
#include "results/grid_result.h"
#include "drawing/map_grid.h"
#include "drawing/map_prologue.h"
#include "drawing/map_sheet.h"
#include "dxf/primitives.h"
#include "base/status.h"

namespace vrk {
namespace {

// The help pages of the finished drawing, titled by what was drawn.
constexpr int kBlockMapHelpTopic = 9;
constexpr int kBlockSectionHelpTopic = 11;

}  // namespace

// With count 3 and bounds 1.0 and 2.0, the value 0.5 gives 1, 1.0 gives 2 because a bound belongs
// to the class above it, and 7.0 gives 3 without a comparison of its own. A NaN fails every
// comparison and would also end in the last class, which is why the drawing checks for non-finite
// values separately.
std::int16_t classify_value(float v, const ClassBreaks& set) {
  const int n = std::min(static_cast<int>(set.count), 10);
  if (n <= 0) return 0;
  for (int m = 1; m < n; ++m) {
    if (v < set.bounds[static_cast<std::size_t>(m - 1)]) return static_cast<std::int16_t>(m);
  }
  return static_cast<std::int16_t>(n);
}

ExportReport draw_block_map(ExportContext& c, const MapFormAnswer& answer) {
  const ResultHeader& header = c.header;
  DrawingSettings& settings = c.settings;
  DxfWriter& w = c.dxf;
  const MapGrid g = map_grid(header, settings, static_cast<float>(header.ncols) * header.col_step,
                             static_cast<float>(header.nrows) * header.row_step);
  const MapSheetInputs sheet = map_sheet_inputs(header, answer.variable_choice, answer.title, answer.subtitle);
  const ClassBreaks& set = drawn_class_set(header, answer.variable_choice);
  c.view().writing();
  if (const SheetBounds bounds = sheet_bounds(g.grid_left, g.grid_right, g.grid_bottom, g.grid_top, 100, 100);
      bounds != SheetBounds::within)
    return export_failure(ExportCause::too_large, Status::failed, std::string(sheet_bounds_cause(bounds)));

  // The class grid is had before anything is written, so that a grid too
  // large for the memory leaves no partial drawing behind.
  ClassGrid grid(header.ncols, header.nrows);
  if (!grid.usable()) return export_failure(ExportCause::no_memory, failure(ENOMEM), "for the class grid");

  if (const Status s = begin_map_with_sheet(w, settings, 1, g, draw_map_sheet, sheet); failed(s))
    return write_failure(s);

  auto classify = [&](const GridCell& cell) {
    if (cell.col < 1 || cell.col > grid.ncols() || cell.row < 1 || cell.row > grid.nrows()) return;
    const std::int16_t k = classify_value(cell.value, set);
    grid.set(cell.col, cell.row, static_cast<std::int8_t>(cell.flag == 1 ? k : -k));
  };
  // Only the end of the file ends the records: a read error in the middle
  // would give a drawing of part of the data, and a value that is not a
  // number one of a damaged file.
  CellReadSummary read;
  if (const Status s = read_block_cells(c.files, c.result, header, answer.variable_choice, classify, &read); failed(s))
    return export_failure(ExportCause::read_failed, s);
  if (read.non_finite > 0) return export_failure(ExportCause::damaged_result);

  const Status cells_failed = draw_class_cells(w, grid, g, CellPieces{settings.threads});
  grid.release();
  if (failed(cells_failed)) return write_failure(cells_failed);

  return finish_map_drawing(c, g, header.drawing_kind == kCrossSection ? kBlockSectionHelpTopic : kBlockMapHelpTopic,
                            read);
}

}  // namespace vrk
