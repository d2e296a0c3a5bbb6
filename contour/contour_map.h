#pragma once
// The export of point results as contour maps and cross-sections: the node
// values of the chosen quantity are contoured at the class boundaries of
// its legend (main contours, wide and labelled) and at evenly spaced levels
// between them (additional contours), on a sheet laid out like a block map
// with a contour legend; the model data points are overlaid.
//
// The question is the map form (the cross-section form for drawing kind 4)
// with the contour density field; draw_contour_map is the drawing.

#include <cstdint>
#include <cstring>
#include <memory>

#include "drawing/map_grid.h"
#include "drawing/map_sheet.h"
#include "contour/contour_levels.h"
#include "contour/contour_tracing.h"
#include "contour/level_nudge.h"
#include "drawing/map_parameters.h"
#include "drawing/drawing_settings.h"
#include "results/grid_result.h"
#include "dxf/group_writer.h"
#include "drawing/export.h"
#include "results/result_header.h"

namespace vrk {


// The help pages of the finished drawing, titled by what was drawn.
inline constexpr std::int32_t kContourMapHelpTopic = 10;
inline constexpr std::int32_t kContourSectionHelpTopic = 12;

// The sheet of a point result, mm of drawing.  The frame is sized by the
// grid extent of the header; the nodes stand at the centres of cells of
// the steps, the first one half a cell left of and below the frame corner.
struct ContourSheetGeometry : MapGrid {
  float first_x = 0, first_y = 0;  // X0, Y0: the first node column and row
};

// The map grid of the header's grid extent (see map_grid), with the first
// node column and row.
ContourSheetGeometry contour_sheet_geometry(const ResultHeader& header, DrawingSettings& settings);

// The working column and row counts: the header's, less a last column
// (row) whose neighbour already lies beyond the frame.
struct WorkingCounts {
  int ncols = 0, nrows = 0;
};
WorkingCounts working_counts(const ResultHeader& header, const ContourSheetGeometry& g);

// Whether the inner nodes of the working grid (columns and rows 2 to
// n - 1, where the steps put them) lie where the sheet's positions can be
// told apart (told_apart).
bool inner_nodes_told_apart(const ContourSheetGeometry& g, const WorkingCounts& n);

// The node grid of one drawing, column by column (see ContourGrid).
class ValueGrid {
 public:
  // Every node without data; Status::failed when the memory cannot be had.
  [[nodiscard]] Status allocate(int ncols, int nrows);
  void release();
  int ncols() const { return ncols_; }
  int nrows() const { return nrows_; }
  float& z(int i, int j) { return z_[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(nrows_) + (j - 1)]; }
  float* x() { return x_.get(); }
  float* y() { return y_.get(); }
  const float* values() const { return z_.get(); }

 private:
  int ncols_ = 0, nrows_ = 0;
  Memory<float> x_, y_, z_;
};

// Node positions from X0, Y0 and the cell size, then the outer columns and
// rows moved onto the frame with the values linear interpolation gives
// there (columns first).  Needs at least 2 columns and 2 rows.
void place_nodes_on_frame(ValueGrid& grid, const ContourSheetGeometry& g);

// A node that equals a level exactly is raised by the factor 1.00002, once,
// so that no node lies on a level.  Nodes without data stay without.  The
// nodes are cut among `threads` threads.
void nudge_nodes_off_levels(ValueGrid& grid, const ContourLevelList& levels, int threads = 1);

// The node grid of a drawing (allocated for the working counts) from the
// records at the result's current position: the chosen quantity of each
// record within the grid, the outer nodes placed on the frame, the nodes
// nudged off `levels`, the records decoded on `threads` threads (see
// read_point_values; they follow the header).  read_failed: the file
// system reported a read error (its status in `read_status`); damaged: a
// value is not a number or infinite.  `records`, when given, learns what
// the reading met (a file cut inside a record).
enum class ContourGridRead { ok, read_failed, damaged };
ContourGridRead read_contour_grid(FileSystem& files, FileHandle result, const ResultHeader& header,
                                  int variable_choice, const ContourSheetGeometry& g, const ContourLevelList& levels,
                                  ValueGrid& grid, Status& read_status, int threads = 1,
                                  CellReadSummary* records = nullptr);

// The sheet with the contour legend in place of the class legend.
[[nodiscard]] Status draw_contour_sheet(DxfWriter& w, const DrawingSettings& settings, const MapSheetInputs& in);
// The contour legend alone (samples of both kinds, the data-point symbol).
[[nodiscard]] Status draw_contour_legend(DxfWriter& w, const DrawingSettings& settings, const MapSheetInputs& in);

// Draws the point result whose header has been read and whose records
// follow at the current position of the result input, with the form's
// answer (the settings hold the scales, scale texts and arrow texts), on the
// open and empty output; the progress of the tracing goes to the context's
// view, and the report names help topic 10 for the finished drawing.  A
// failed report (a write or read failed, the grids could not be had, the
// point file refused, ...) leaves an output to be deleted.
[[nodiscard]] ExportReport draw_contour_map(ExportContext& c, const MapFormAnswer& answer);

}  // namespace vrk
