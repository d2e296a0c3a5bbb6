#include "contour/contour_tracing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/number_text.h"
#include "base/status.h"
#include "contour/start_edge_flags.h"

namespace vrk {

// ---- One crossing ----------------------------------------------------------

namespace {

// The crossing of a segment, inlined where the cells are walked.
inline Crossing crossing_of(float xa, float ya, float za, float xb, float yb, float zb, float level) {
  if (za == kMissingValue || zb == kMissingValue) return {};
  if (level > std::max(za, zb) || level < std::min(za, zb)) return {};
  const float da = std::fabs(level - za), db = std::fabs(level - zb);
  const float sum = da + db;
  Crossing c;
  c.found = true;
  if (sum == 0) {
    // Both ends on the level: the segment is the contour; its middle stands for it.
    c.x = (xa + xb) / 2;
    c.y = (ya + yb) / 2;
    return c;
  }
  c.x = xb == xa ? xa : xa + (xb - xa) * da / sum;
  c.y = yb == ya ? ya : ya + (yb - ya) * da / sum;
  return c;
}

}  // namespace

Crossing edge_crossing(float xa, float ya, float za, float xb, float yb, float zb, float level) {
  return crossing_of(xa, ya, za, xb, yb, zb, level);
}

// ---- Following one contour ----------------------------------------------------

namespace {

// Sides of a cell in clockwise order (y upwards), and the corner between
// side s and side s + 1: SW, NW, NE, SE.
enum Side : int { kS = 0, kW = 1, kN = 2, kE = 3 };

struct CellPlace {
  int i = 1, j = 1;  // the cell's SW corner
  int entry = kS;    // the side it is entered through
};

// The crossings of a cell's sides and of its diagonals (from corner SW,
// NW, NE, SE to the centre), each found when first asked for: a contour
// passes through few of the eight.
class CellCrossings {
 public:
  CellCrossings(const ContourGrid& g, int i, int j, float level) : level_(level) {
    const std::size_t n = static_cast<std::size_t>(g.nrows);
    const float* col = g.z + static_cast<std::size_t>(i - 1) * n;
    z_[0] = col[j - 1];                                   // SW
    z_[1] = col[j];                                       // NW
    z_[2] = col[n + static_cast<std::size_t>(j)];         // NE
    z_[3] = col[n + static_cast<std::size_t>(j - 1)];     // SE
    x0_ = g.x[i - 1];
    x1_ = g.x[i];
    y0_ = g.y[j - 1];
    y1_ = g.y[j];
  }

  const Crossing& side(int s) {
    if ((known_ & (1u << s)) == 0) {
      known_ |= 1u << s;
      // From the corner before the side to the one after it, along x or y.
      switch (s) {
        case kS: side_[s] = crossing_of(x0_, y0_, z_[0], x1_, y0_, z_[3], level_); break;
        case kW: side_[s] = crossing_of(x0_, y0_, z_[0], x0_, y1_, z_[1], level_); break;
        case kN: side_[s] = crossing_of(x0_, y1_, z_[1], x1_, y1_, z_[2], level_); break;
        default: side_[s] = crossing_of(x1_, y0_, z_[3], x1_, y1_, z_[2], level_); break;
      }
    }
    return side_[s];
  }

  const Crossing& diagonal(int d) {
    if ((known_ & (16u << d)) == 0) {
      known_ |= 16u << d;
      if (!centre_known_) centre();
      const float cx = d <= 1 ? x0_ : x1_, cy = d == 0 || d == 3 ? y0_ : y1_;
      diagonal_[d] = crossing_of(cx, cy, z_[d], xc_, yc_, zc_, level_);
    }
    return diagonal_[d];
  }

 private:
  void centre() {
    float sum = 0;
    int count = 0;
    // In the order SW, SE, NE, NW: float sums depend on the order, and the
    // centre value must come out the same to the last bit in every drawing.
    for (float v : {z_[0], z_[3], z_[2], z_[1]})
      if (v != kMissingValue) {
        sum += v;
        ++count;
      }
    zc_ = count >= 3 ? sum / static_cast<float>(count) : kMissingValue;
    xc_ = (x0_ + x1_) / 2;
    yc_ = (y0_ + y1_) / 2;
    centre_known_ = true;
  }

  float level_;
  float z_[4];
  float x0_, x1_, y0_, y1_;
  float xc_ = 0, yc_ = 0, zc_ = 0;
  bool centre_known_ = false;
  unsigned known_ = 0;
  Crossing side_[4];
  Crossing diagonal_[4];
};

[[gnu::always_inline]] inline GridEdge side_edge(const CellPlace& c, int side) {
  switch (side) {
    case kS: return {c.i, c.j, 1};
    case kW: return {c.i, c.j, 2};
    case kN: return {c.i, c.j + 1, 1};
    default: return {c.i + 1, c.j, 2};
  }
}

[[gnu::always_inline]] inline bool on_border(const ContourGrid& g, const CellPlace& c, int side) {
  switch (side) {
    case kS: return c.j == 1;
    case kW: return c.i == 1;
    case kN: return c.j + 1 == g.nrows;
    default: return c.i + 1 == g.ncols;
  }
}

// The cell on the other side of `side`, entered through the facing side.
[[gnu::always_inline]] inline CellPlace across(const CellPlace& c, int side) {
  switch (side) {
    case kS: return {c.i, c.j - 1, kN};
    case kW: return {c.i - 1, c.j, kE};
    case kN: return {c.i, c.j + 1, kS};
    default: return {c.i + 1, c.j, kW};
  }
}

[[gnu::always_inline]] inline bool inside(const ContourGrid& g, const CellPlace& c) {
  return c.i >= 1 && c.j >= 1 && c.i < g.ncols && c.j < g.nrows;
}

// The grid and the marks are stored by columns: a step north or south stays
// on the cache lines of the cell, a step east or west lands on those of
// another column, far off in memory.  Asked for while the cell is worked
// out, the lines on either side are there when the walk gets to them.
// Inlined at once: a call of a function that only prefetches reads to the
// compiler as one without effects, and is dropped.
[[gnu::always_inline]] inline void prefetch_beside(const ContourGrid& g, const EdgeMarks& marks, const CellPlace& c) {
  const std::size_t n = static_cast<std::size_t>(g.nrows), j = static_cast<std::size_t>(c.j - 1);
  if (c.i + 1 < g.ncols) {
    __builtin_prefetch(g.z + static_cast<std::size_t>(c.i + 1) * n + j);
    marks.prefetch({c.i + 2, c.j, 1});
  }
  if (c.i > 1) {
    __builtin_prefetch(g.z + static_cast<std::size_t>(c.i - 2) * n + j);
    marks.prefetch({c.i - 1, c.j, 1});
  }
}

// Around the centre from the entry triangle: clockwise first when the
// diagonal that way is crossed, else counter-clockwise.  Gives the side
// left through, or -1 at a dead end; writes the diagonal points passed.
int walk_cell(CellCrossings& c, int entry, ContourPointFile& points, bool& failed) {
  int way;
  const Crossing* d;
  if (c.diagonal(entry).found) {
    way = 1;
    d = &c.diagonal(entry);
  } else if (c.diagonal((entry + 3) % 4).found) {
    way = 3;  // -1 modulo 4
    d = &c.diagonal((entry + 3) % 4);
  } else {
    return -1;
  }
  if (vrk::failed(points.put(d->x, d->y))) {
    failed = true;
    return -1;
  }
  int side = entry;
  for (int t = 1; t <= 3; ++t) {
    side = (side + way) % 4;
    if (c.side(side).found) return side;
    if (t == 3) break;
    const Crossing& next = c.diagonal(way == 1 ? side : (side + 3) % 4);
    if (!next.found) return -1;
    if (vrk::failed(points.put(next.x, next.y))) {
      failed = true;
      return -1;
    }
  }
  return -1;
}

}  // namespace

ContourTrace trace_contour(ContourPointFile& points, const ContourGrid& grid, EdgeMarks& marks, float level,
                           GridEdge start) {
  ContourTrace r;
  std::uint8_t m = 2;
  marks.set(start, m);
  CellPlace cell = start.k == 1 ? CellPlace{start.i, start.j, kS} : CellPlace{start.i, start.j, kW};
  for (;;) {
    // One branch: cells until the border, a dead end or the closing.
    CellPlace restart{};
    bool branch_ended = false;
    while (!branch_ended) {
      if (!inside(grid, cell)) {
        // Only a second pass can be sent out of the grid: back across a
        // border edge whose first cell was dead.  Nothing more to trace.
        return r;
      }
      ++r.cells;
      prefetch_beside(grid, marks, cell);
      CellCrossings c(grid, cell.i, cell.j, level);
      const Crossing& in = c.side(cell.entry);
      if (!in.found) return r;
      if (failed(points.put(in.x, in.y))) {
        r.failed = Status::failed;
        return r;
      }
      bool failed = false;
      const int out = walk_cell(c, cell.entry, points, failed);
      if (failed) {
        r.failed = Status::failed;
        return r;
      }
      if (out < 0) {
        // Dead end: back out through the entry edge.
        restart = across(cell, cell.entry);
        branch_ended = true;
        continue;
      }
      const GridEdge e = side_edge(cell, out);
      const Crossing& p = c.side(out);
      if (on_border(grid, cell, out)) {
        if (vrk::failed(points.put(p.x, p.y))) {
          r.failed = Status::failed;
          return r;
        }
        marks.set(e, m);
        restart = CellPlace{cell.i, cell.j, out};
        branch_ended = true;
        continue;
      }
      if (marks.at(e) != 0) {
        if (vrk::failed(points.put(p.x, p.y))) r.failed = Status::failed;
        r.closed = true;
        marks.settle(1);
        return r;
      }
      marks.set(e, m);
      cell = across(cell, out);
    }
    if (m == 1) return r;
    // The first pass found one end: the second traces the whole contour
    // from there.
    marks.settle(0);
    m = 1;
    points.rewind();
    r.cells = 0;
    cell = restart;
    // The edge the second pass starts at: the border edge, or the dead
    // cell's entry edge (seen from the cell across it).
    const GridEdge from = side_edge(cell, cell.entry);
    if (from.i >= 1 && from.j >= 1 && from.i <= grid.ncols && from.j <= grid.nrows) marks.set(from, 1);
  }
}

// ---- One level -----------------------------------------------------------------

namespace {

// The contour to the other output than the drawing: its points as they
// come back, a main contour's also through the label placer, which only
// finds its labels.
Status hand_contour(ContourLines& lines, DxfWriter& w, ContourPointFile& points, LabelPlacer& labels, bool closed,
                    const ContourLevel& level, const LevelStyle& style, const ContourChoices& choices) {
  const bool main = level.main == 1;
  labels.choices = {choices.upright_labels, false, false};
  if (main) label_begin(labels, style.window_length, style.label_width);
  labels.finding_only = true;
  if (failed(lines.begin_contour(level, closed)) || failed(points.start_reading())) return Status::failed;
  for (;;) {
    float x = 0, y = 0;
    bool end = false;
    if (failed(points.next(x, y, end))) return Status::failed;
    if (end) break;
    if (failed(lines.point(x, y))) return Status::failed;
    if (main && failed(label_add_point(labels, w, x, y))) return Status::failed;
  }
  if (failed(lines.end_contour())) return Status::failed;
  if (!main) return Status::ok;
  if (failed(label_flush(labels, w))) return Status::failed;
  const std::string_view text = style.label_text.view();
  const std::size_t n = text.find_last_not_of(' ') + 1;
  for (int k = 0; k < labels.label_count; ++k)
    if (failed(lines.label(level, text.substr(0, n), label_geometry(labels, k, n)))) return Status::failed;
  return Status::ok;
}

}  // namespace

Status trace_level(ContourOutput& out, ContourPointFile& points, LabelPlacer& labels, const ContourGrid& grid,
                   EdgeMarks& marks, const StartEdgeBlocks& blocks, ContourLevel level) {
  const LevelStyle style = level_style(grid, level.value);
  const float v = level.value;
  const std::size_t n = static_cast<std::size_t>(grid.nrows);
  const int last_row = grid.nrows - 1;
  int contours = 0;
  const std::size_t run = static_cast<std::size_t>(last_row);
  const std::size_t rows = static_cast<std::size_t>(blocks.rows());
  // The start edges of block b of column i, in the order of the nodes
  // (along the row before up the column); inlined at both its calls, as
  // the loop of a fixed scan would be.
  auto scan_block = [&](int i, std::size_t b) __attribute__((always_inline)) -> Status {
    const float* col = grid.z + static_cast<std::size_t>(i - 1) * n;
    const float* next = col + n;
    const std::size_t j0 = b * rows;
    const std::size_t count = std::min(rows, run - j0);
    for (std::size_t w = 0; w < count; w += kFlagBlock) {
      const StartEdgeFlags f = start_flags(col + j0 + w, next + j0 + w, v, std::min(kFlagBlock, count - w));
      for (std::uint64_t nodes = f.along | f.up; nodes != 0; nodes &= nodes - 1) {
        const int t = __builtin_ctzll(nodes);
        for (int k = 1; k <= 2; ++k) {
          if (((k == 1 ? f.along : f.up) >> t & 1) == 0) continue;
          const GridEdge e{i, static_cast<int>(j0 + w) + t + 1, k};
          if (marks.at(e) != 0) continue;
          points.rewind();
          ++contours;
          if (out.progress != nullptr) out.progress->contour_found(contours);
          const ContourTrace traced = trace_contour(points, grid, marks, v, e);
          if (failed(traced.failed)) return traced.failed;
          if (traced.cells < 2) continue;
          if (const Status s = points.finish(); failed(s)) return s;
          const Status written =
              out.lines != nullptr
                  ? hand_contour(*out.lines, out.dxf, points, labels, traced.closed, level, style, out.choices)
                  : write_contour(out.dxf, out.choices, points, labels, traced.closed, level, style);
          if (failed(written)) return written;
        }
      }
    }
    return Status::ok;
  };
  // The blocks a scan visits lie apart in memory: the values and the
  // marks of a block a few visits on (its first rows, where it has more)
  // are asked for while this one is scanned.
  auto prefetch_block = [&](int i, std::size_t b) __attribute__((always_inline)) {
    const std::size_t j0 = b * rows;
    const float* col = grid.z + static_cast<std::size_t>(i - 1) * n + j0;
    __builtin_prefetch(col);
    __builtin_prefetch(col + 16);
    __builtin_prefetch(col + n);
    __builtin_prefetch(col + n + 15);
    marks.prefetch({i, static_cast<int>(j0) + 1, 1});
  };
  // The blocks come in the order of the scan, as i - 1 times the blocks of
  // a column plus b: the column of each follows the one before without a
  // division, for the block scanned and for the one asked for ahead.
  const std::size_t per_column = (run + rows - 1) / rows;
  struct Column {
    int i = 1;
    std::size_t start = 0;
  };
  auto column_of = [&](std::size_t at, Column& c) __attribute__((always_inline)) {
    while (at >= c.start + per_column) {
      ++c.i;
      c.start += per_column;
    }
  };
  Column scanned, ahead_column;
  const std::uint32_t* listed = nullptr;
  std::size_t listed_count = 0;
  if (blocks.listed(v, listed, listed_count)) {
    constexpr std::size_t kAhead = 8;
    auto prefetch_listed = [&](std::uint32_t at) __attribute__((always_inline)) {
      column_of(at, ahead_column);
      prefetch_block(ahead_column.i, at - ahead_column.start);
    };
    for (std::size_t k = 0; k < std::min(kAhead, listed_count); ++k) prefetch_listed(listed[k]);
    for (std::size_t k = 0; k < listed_count; ++k) {
      if (k + kAhead < listed_count) prefetch_listed(listed[k + kAhead]);
      column_of(listed[k], scanned);
      if (const Status s = scan_block(scanned.i, listed[k] - scanned.start); failed(s)) return s;
    }
    return Status::ok;
  }
  // Every block of every column, those the level cannot start in skipped
  // 64 at a time; the next block but one the level may start in asked for
  // ahead.
  const int place = blocks.place_of(v);
  const std::size_t total = per_column * static_cast<std::size_t>(grid.ncols - 1);
  for (std::size_t group = 0; group < total; group += 64) {
    std::uint64_t open = blocks.may_start_64(group, std::min<std::size_t>(64, total - group), place);
    std::uint64_t ahead = open & (open - 1);
    for (; open != 0; open &= open - 1) {
      if (ahead != 0) {
        ahead &= ahead - 1;
        if (ahead != 0) {
          const std::size_t at = group + static_cast<std::size_t>(__builtin_ctzll(ahead));
          column_of(at, ahead_column);
          prefetch_block(ahead_column.i, at - ahead_column.start);
        }
      }
      const std::size_t at = group + static_cast<std::size_t>(__builtin_ctzll(open));
      column_of(at, scanned);
      if (const Status s = scan_block(scanned.i, at - scanned.start); failed(s)) return s;
    }
  }
  return Status::ok;
}


}  // namespace vrk
