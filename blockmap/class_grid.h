#pragma once
// The signed classes of a block result's cells, one byte a cell, and the
// drawing of its cells: the hatching and the borders between them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/file_system.h"
#include "base/status.h"
#include "drawing/map_grid.h"
#include "dxf/group_writer.h"

namespace vrk {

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
  Memory<std::int8_t> cells_;
};

// How the cells are cut for several threads: each pass over the grid (the
// hatching and the six border passes) into runs of whole columns (rows for
// the pass along the left and right edges) of about `cells_per_piece`
// cells.  The pieces are made on `threads` threads and written in their
// order, so the bytes are those of one thread for any count.
struct CellPieces {
  int threads = 1;
  int cells_per_piece = 8192;
};

// Each cell with a class gets its hatch block, unscaled, at its lower left
// corner, so that the block fills it; then every edge of a region of one
// signed class, the grid's edge and the edge towards empty cells included,
// goes on DL, and the lines inside a region on DLA (off when the drawing
// opens).  The grid is only read.
[[nodiscard]] Status draw_class_cells(DxfWriter& w, const ClassGrid& grid, const MapGrid& g,
                                      const CellPieces& cut = {});

}  // namespace vrk
