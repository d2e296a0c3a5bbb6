#include "blockmap/class_grid.h"

#include <cerrno>
#include <string_view>

#include "drawing/map_prologue.h"
#include "dxf/pieces_in_order.h"
#include "dxf/primitives.h"

namespace vrk {
namespace {

// The passes over the grid, in the order they are drawn.
enum class Pass { hatching, row_changes, top_bottom, column_changes, left_right, row_inside, column_inside };
constexpr Pass kPasses[] = {Pass::hatching,       Pass::row_changes, Pass::top_bottom,   Pass::column_changes,
                            Pass::left_right,     Pass::row_inside,  Pass::column_inside};

// A pass runs over columns 1 .. n (rows for the left and right edges), and
// looks at `along` cells of each.
int outer_count(Pass p, int nc, int nr) {
  if (p == Pass::column_changes || p == Pass::column_inside) return nc - 1;
  return p == Pass::left_right ? nr : nc;
}
int along(Pass p, int nr) { return p == Pass::top_bottom || p == Pass::left_right ? 1 : nr; }

struct Run {
  Pass pass;
  int first, last;  // columns (or rows) from 1
};

Status border(DxfWriter& w, float x1, float y1, float x2, float y2, std::string_view layer) {
  return draw_styled_line(w, x1, y1, x2, y2, layer, 0, "CONTINUOUS");
}

// The columns (or rows) first .. last of one pass.
Status draw_run(DxfWriter& w, const ClassGrid& grid, const MapGrid& g, const Run& run) {
  const int nc = grid.ncols(), nr = grid.nrows();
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
  switch (run.pass) {
    case Pass::hatching:
      for (int i = run.first; i <= run.last; ++i) {
        const float x = static_cast<float>(i - 1) * g.cell_width + g.grid_left;
        for (int j = 1; j <= nr; ++j) {
          const int c = grid.at(i, j);
          if (c == 0) continue;
          const float y = static_cast<float>(j - 1) * g.cell_height + g.grid_bottom;
          if (const Status why = draw_insert(w, cell_hatch_block(c < 0 ? -c : c), c < 0 ? "HAT1" : "HAT", x, y); failed(why))
            return why;
        }
      }
      break;
    case Pass::row_changes:
      for (int i = run.first; i <= run.last; ++i)
        for (int j = 1; j < nr; ++j)
          if (grid.at(i, j) != grid.at(i, j + 1) && failed(row_line(i, j, "DL"))) return Status::failed;
      break;
    case Pass::top_bottom:
      for (int i = run.first; i <= run.last; ++i) {
        if (grid.at(i, 1) != 0 && failed(border(w, x_at(i - 1), g.grid_bottom, x_at(i), g.grid_bottom, "DL")))
          return Status::failed;
        if (grid.at(i, nr) != 0 && failed(border(w, x_at(i - 1), g.grid_top, x_at(i), g.grid_top, "DL")))
          return Status::failed;
      }
      break;
    case Pass::column_changes:
      for (int i = run.first; i <= run.last; ++i)
        for (int j = 1; j <= nr; ++j)
          if (grid.at(i, j) != grid.at(i + 1, j) && failed(column_line(i, j, "DL"))) return Status::failed;
      break;
    case Pass::left_right:
      for (int j = run.first; j <= run.last; ++j) {
        if (grid.at(1, j) != 0 && failed(border(w, g.grid_left, y_at(j), g.grid_left, y_at(j - 1), "DL")))
          return Status::failed;
        if (grid.at(nc, j) != 0 && failed(border(w, g.grid_right, y_at(j), g.grid_right, y_at(j - 1), "DL")))
          return Status::failed;
      }
      break;
    case Pass::row_inside:
      for (int i = run.first; i <= run.last; ++i)
        for (int j = 1; j < nr; ++j)
          if (grid.at(i, j) != 0 && grid.at(i, j) == grid.at(i, j + 1) && failed(row_line(i, j, "DLA")))
            return Status::failed;
      break;
    case Pass::column_inside:
      for (int i = run.first; i <= run.last; ++i)
        for (int j = 1; j <= nr; ++j)
          if (grid.at(i, j) != 0 && grid.at(i, j) == grid.at(i + 1, j) && failed(column_line(i, j, "DLA")))
            return Status::failed;
      break;
  }
  return Status::ok;
}

// The runs of every pass in drawing order; on one thread each pass is one
// run.  A grid without rows or columns has no cells (and no cell memory)
// and so no runs: the edge passes would look at row or column 1.  The
// runs are counted first and their memory had through try_allocate: null
// with `count` 0 when it cannot be had.
Memory<Run> cut_into_runs(int nc, int nr, const CellPieces& cut, std::size_t& count) {
  count = 0;
  if (nc == 0 || nr == 0) return try_allocate<Run>(0);
  auto each = [&](auto&& take) {
    for (const Pass p : kPasses) {
      const int n = outer_count(p, nc, nr);
      const int per_run = cut.threads <= 1 ? n : std::max(1, cut.cells_per_piece / along(p, nr));
      for (int first = 1; first <= n; first += per_run) take(Run{p, first, std::min(n, first + per_run - 1)});
    }
  };
  std::size_t n = 0;
  each([&](const Run&) { ++n; });
  Memory<Run> runs = try_allocate<Run>(n);
  if (runs == nullptr) return runs;
  each([&](const Run& r) { runs[count++] = r; });
  return runs;
}

}  // namespace

// A run of 8192 cells is about a megabyte of DXF: 8 MB a thread let the
// workers run a few dozen runs ahead of the one being written, which keeps
// them busy behind the slower passes and holds little memory.
constexpr std::size_t kHeldPerThread = std::size_t{8} << 20;

Status draw_class_cells(DxfWriter& w, const ClassGrid& grid, const MapGrid& g, const CellPieces& cut) {
  std::size_t count = 0;
  const Memory<Run> runs = cut_into_runs(grid.ncols(), grid.nrows(), cut, count);
  if (runs == nullptr) return failure(ENOMEM);
  const int threads = std::max(cut.threads, 1);
  return write_pieces_in_order(w, PieceWork{static_cast<int>(count), threads, threads * kHeldPerThread},
                               [&](DxfWriter& pw, int piece, int) {
                                 return draw_run(pw, grid, g, runs[static_cast<std::size_t>(piece)]);
                               });
}

}  // namespace vrk
