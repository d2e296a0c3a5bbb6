#include "gis/contour_bands.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/number_text.h"

namespace vrk {
namespace {

// Growing arrays whose memory comes through try_allocate.
template <typename T>
class Growing {
 public:
  // By value: `v` may be an element of this array, which growing moves.
  [[nodiscard]] bool push(T v) {
    if (used_ == room_ && !grow(room_ == 0 ? 256 : room_ * 2)) return false;
    data_[used_++] = v;
    return true;
  }
  [[nodiscard]] bool grow(std::size_t room) {
    Memory<T> more = try_allocate<T>(room);
    if (more == nullptr) return false;
    std::copy(data_.get(), data_.get() + used_, more.get());
    data_ = std::move(more);
    room_ = room;
    return true;
  }
  void clear() { used_ = 0; }
  void cut(std::size_t n) { used_ = std::min(used_, n); }
  std::size_t size() const { return used_; }
  T& operator[](std::size_t k) { return data_[k]; }
  const T& operator[](std::size_t k) const { return data_[k]; }
  T* data() { return data_.get(); }

 private:
  Memory<T> data_;
  std::size_t used_ = 0, room_ = 0;
};

// A point of a boundary: a vertex of the triangles (a node or a centre), or
// where a level crosses the edge between two vertices (lower id first).
struct PointKey {
  std::uint64_t a = 0;  // vertex id, or the lower id of the edge
  std::uint64_t b = 0;  // 0 for a vertex; else the higher id + 1 and the level
  bool operator==(const PointKey&) const = default;
};

struct Segment {
  PointKey from, to;
};

// Vertex ids: node (i, j) from 1 is (i - 1) and (j - 1) side by side in
// the bits, so that a point's place needs no division; the centre of cell
// (i, j) the same with kCentre.
struct Mesh {
  static constexpr std::uint64_t kCentre = std::uint64_t{1} << 40;
  static constexpr int kShift = 16;  // rows, from 0, below 32768
  const ContourGrid& g;
  Memory<float> centre;  // (i - 1) * (nrows - 1) + (j - 1)

  static std::uint64_t node(int i, int j) {
    return (static_cast<std::uint64_t>(i - 1) << kShift) | static_cast<std::uint64_t>(j - 1);
  }
  static std::uint64_t centre_id(int i, int j) { return kCentre | node(i, j); }
  std::size_t cell(int i, int j) const { return static_cast<std::size_t>(i - 1) * (g.nrows - 1) + (j - 1); }
  float node_z(int i, int j) const { return g.z[static_cast<std::size_t>(i - 1) * g.nrows + (j - 1)]; }
  float z(std::uint64_t id) const {
    const int i = static_cast<int>((id & ~kCentre) >> kShift) + 1, j = static_cast<int>(id & 0xFFFF) + 1;
    return (id & kCentre) != 0 ? centre[cell(i, j)] : node_z(i, j);
  }
  void place(std::uint64_t id, double& x, double& y) const {
    const std::size_t i = static_cast<std::size_t>((id & ~kCentre) >> kShift), j = id & 0xFFFF;
    if ((id & kCentre) == 0) {
      x = g.x[i];
      y = g.y[j];
      return;
    }
    // The tracer's centre, in single precision.
    x = (g.x[i] + g.x[i + 1]) / 2;
    y = (g.y[j] + g.y[j + 1]) / 2;
  }
};

bool has_data(float z) { return z != kMissingValue; }

struct Vertex {
  std::uint64_t id;
  float z;
};

// The sorted levels, and the band being made.
struct BandWork {
  const Mesh& mesh;
  const float* levels;  // sorted, distinct
  int band = 0;         // between levels[band] and levels[band + 1]
  Growing<Segment> segments;

  float lower() const { return levels[band]; }
  float upper() const { return levels[band + 1]; }

  // Where level number `l` crosses the edge (p, q): a vertex exactly on
  // the level is the point itself.
  PointKey crossing(const Vertex& p, const Vertex& q, int l) const {
    const float v = levels[l];
    if (p.z == v) return {p.id, 0};
    if (q.z == v) return {q.id, 0};
    const std::uint64_t lo = std::min(p.id, q.id), hi = std::max(p.id, q.id);
    return {lo, ((hi + 1) << 7) | static_cast<std::uint64_t>(l)};
  }

  [[nodiscard]] bool add(PointKey from, PointKey to) { return from == to || segments.push({from, to}); }

  // The piece of the contour of level `l` inside the triangle (p, q, r),
  // counter-clockwise: from where the value falls below the level to
  // where it rises to it (the ground above on the left), or the other way
  // for the ground below.
  [[nodiscard]] bool contour_piece(const Vertex* t, int l, bool above_on_left) {
    const float v = levels[l];
    PointKey down{}, up{};
    bool found_down = false, found_up = false;
    for (int k = 0; k < 3; ++k) {
      const Vertex& p = t[k];
      const Vertex& q = t[(k + 1) % 3];
      const bool p_below = p.z < v, q_below = q.z < v;
      if (p_below == q_below) continue;
      if (q_below) {
        down = crossing(p, q, l);
        found_down = true;
      } else {
        up = crossing(p, q, l);
        found_up = true;
      }
    }
    if (!found_down || !found_up) return true;
    return above_on_left ? add(down, up) : add(up, down);
  }

  // The part of the edge p -> q (counter-clockwise, the data on its left)
  // whose value lies in the band.
  [[nodiscard]] bool border_piece(const Vertex& p, const Vertex& q) {
    const float a = lower(), b = upper();
    auto in = [&](float z) { return a <= z && z < b; };
    const int la = band, lb = band + 1;
    // The level through which the value leaves the band towards z.
    auto exit_level = [&](float z) { return z < a ? la : lb; };
    if (in(p.z) && in(q.z)) return add({p.id, 0}, {q.id, 0});
    if (in(p.z)) return add({p.id, 0}, crossing(p, q, exit_level(q.z)));
    if (in(q.z)) return add(crossing(p, q, exit_level(p.z)), {q.id, 0});
    if (p.z < a && q.z >= b) return add(crossing(p, q, la), crossing(p, q, lb));
    if (p.z >= b && q.z < a) return add(crossing(p, q, lb), crossing(p, q, la));
    return true;
  }

  // Triangle t (counter-clockwise); `border[k]` whether its edge k (from
  // t[k] to t[k + 1]) is an edge of the data area.
  [[nodiscard]] bool triangle(const Vertex* t, const bool* border) {
    const float lo = std::min({t[0].z, t[1].z, t[2].z}), hi = std::max({t[0].z, t[1].z, t[2].z});
    const float a = lower(), b = upper();
    if (hi < a || lo >= b) return true;
    if (lo < a && !contour_piece(t, band, true)) return false;
    if (lo < b && b <= hi && !contour_piece(t, band + 1, false)) return false;
    for (int k = 0; k < 3; ++k)
      if (border[k] && !border_piece(t[k], t[(k + 1) % 3])) return false;
    return true;
  }
};

// The centre value of a cell as the tracer finds it.
float centre_value(const ContourGrid& g, int i, int j) {
  const std::size_t n = static_cast<std::size_t>(g.nrows);
  const float* col = g.z + static_cast<std::size_t>(i - 1) * n;
  float sum = 0;
  int count = 0;
  for (float v : {col[j - 1], col[n + j - 1], col[n + j], col[j]})
    if (v != kMissingValue) {
      sum += v;
      ++count;
    }
  return count >= 3 ? sum / static_cast<float>(count) : kMissingValue;
}

// The boundary pieces of the band in cell (i, j), whose centre has data.
bool collect_cell(BandWork& w, int i, int j) {
  const Mesh& m = w.mesh;
  const ContourGrid& g = m.g;
  const int nc = g.ncols, nr = g.nrows;
  auto centre_ok = [&](int ci, int cj) {
    return ci >= 1 && cj >= 1 && ci < nc && cj < nr && has_data(m.centre[m.cell(ci, cj)]);
  };
  const Vertex sw{Mesh::node(i, j), m.node_z(i, j)}, se{Mesh::node(i + 1, j), m.node_z(i + 1, j)},
      ne{Mesh::node(i + 1, j + 1), m.node_z(i + 1, j + 1)}, nw{Mesh::node(i, j + 1), m.node_z(i, j + 1)},
      ce{Mesh::centre_id(i, j), m.centre[m.cell(i, j)]};
  const bool s = has_data(sw.z) && has_data(se.z), e = has_data(se.z) && has_data(ne.z),
             n = has_data(ne.z) && has_data(nw.z), wv = has_data(nw.z) && has_data(sw.z);
  // Triangles S, E, N, W, each with the neighbour across its outer side
  // (the next cell's triangle facing it) and its two diagonals.
  const Vertex ts[3] = {sw, se, ce}, te[3] = {se, ne, ce}, tn[3] = {ne, nw, ce}, tw[3] = {nw, sw, ce};
  const bool vs[4] = {s, e, n, wv};
  const bool outer[4] = {!(s && centre_ok(i, j - 1)), !(e && centre_ok(i + 1, j)), !(n && centre_ok(i, j + 1)),
                         !(wv && centre_ok(i - 1, j))};
  const Vertex* tri[4] = {ts, te, tn, tw};
  for (int k = 0; k < 4; ++k) {
    if (!vs[k]) continue;
    // Edge 1 leads to the centre, shared with the next triangle
    // counter-clockwise; edge 2 from it, with the one before.
    const bool border[3] = {outer[k], !vs[(k + 1) % 4], !vs[(k + 3) % 4]};
    if (!w.triangle(tri[k], border)) return false;
  }
  return true;
}

// For each band the cells that may hold a piece of its boundary: those a
// contour of one of its levels crosses, and those at the edge of the data
// area whose values reach the band.  A cell inside the data area whose
// values all lie in one band holds none.
struct BandCells {
  Memory<std::size_t> first;    // band b: [first[b], first[b + 1])
  Memory<std::uint32_t> cells;  // (i - 1) and (j - 1), 16 bits each

  bool build(const Mesh& m, const float* levels, int n) {
    const ContourGrid& g = m.g;
    const int bands = n - 1;
    first = try_allocate<std::size_t>(static_cast<std::size_t>(bands) + 2);
    if (first == nullptr) return false;
    auto band_of = [&](float v) { return static_cast<int>(std::upper_bound(levels, levels + n, v) - levels) - 1; };
    // The bands of a cell, [low, high]; low above high: none.
    auto range = [&](int i, int j, int& low, int& high) {
      low = 1;
      high = 0;
      const float zc = m.centre[m.cell(i, j)];
      if (!has_data(zc)) return;
      float lo = zc, hi = zc;
      bool border = i == 1 || j == 1 || i == g.ncols - 1 || j == g.nrows - 1;
      for (float v : {m.node_z(i, j), m.node_z(i + 1, j), m.node_z(i + 1, j + 1), m.node_z(i, j + 1)}) {
        if (!has_data(v)) {
          border = true;
          continue;
        }
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
      // A neighbour without a centre makes this cell's side a border.
      if (!border)
        for (std::size_t nb : {m.cell(i - 1, j), m.cell(i + 1, j), m.cell(i, j - 1), m.cell(i, j + 1)})
          border = border || !has_data(m.centre[nb]);
      low = std::max(band_of(lo), 0);
      high = std::min(band_of(hi), bands - 1);
      if (low == high && !border && band_of(lo) == band_of(hi)) high = low - 1;
    };
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) {
        for (int b = 0; b < bands; ++b) first[b + 1] += first[b];
        cells = try_allocate<std::uint32_t>(first[bands] + 1);
        if (cells == nullptr) return false;
        for (int b = bands; b > 0; --b) first[b] = first[b - 1];
        first[0] = 0;
      }
      for (int i = 1; i < g.ncols; ++i)
        for (int j = 1; j < g.nrows; ++j) {
          int low, high;
          range(i, j, low, high);
          for (int b = low; b <= high; ++b) {
            if (pass == 0) {
              ++first[b + 1];
            } else {
              cells[first[b + 1]++] = static_cast<std::uint32_t>((i - 1) << 16 | (j - 1));
            }
          }
        }
    }
    return true;
  }
};

// Every boundary piece of the band, from its cells.
bool collect(BandWork& w, const BandCells& cells) {
  for (std::size_t k = cells.first[w.band]; k < cells.first[w.band + 1]; ++k) {
    const std::uint32_t c = cells.cells[k];
    if (!collect_cell(w, static_cast<int>(c >> 16) + 1, static_cast<int>(c & 0xFFFF) + 1)) return false;
  }
  return true;
}

// Open addressing from a segment's start to the segment; starts met twice
// (a vertex on a level) chain through `next_same`.
struct StartIndex {
  Memory<std::int64_t> slots;
  Memory<std::int64_t> next_same;
  std::size_t mask = 0;

  static std::size_t hash(const PointKey& k) {
    std::uint64_t h = k.a * 0x9E3779B97F4A7C15ull ^ (k.b + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
  bool build(const Growing<Segment>& s) {
    std::size_t size = 16;
    while (size < s.size() * 2) size *= 2;
    slots = try_allocate<std::int64_t>(size);
    next_same = try_allocate<std::int64_t>(s.size() + 1);
    if (slots == nullptr || next_same == nullptr) return false;
    mask = size - 1;
    std::fill(slots.get(), slots.get() + size, -1);
    for (std::size_t k = 0; k < s.size(); ++k) {
      std::size_t at = hash(s[k].from) & mask;
      while (slots[at] >= 0 && !(s[static_cast<std::size_t>(slots[at])].from == s[k].from)) at = (at + 1) & mask;
      next_same[k] = slots[at];
      slots[at] = static_cast<std::int64_t>(k);
    }
    return true;
  }
  // The first segment that starts at `key` (the others follow through
  // next_same), or -1.
  std::int64_t first(const Growing<Segment>& s, const PointKey& key) const {
    for (std::size_t at = hash(key) & mask; slots[at] >= 0; at = (at + 1) & mask)
      if (s[static_cast<std::size_t>(slots[at])].from == key) return slots[at];
    return -1;
  }
};

struct Ring {
  std::size_t first = 0, count = 0;
  double area = 0;  // signed: outer rings positive
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  std::int64_t owner = -1;  // holes: the outer ring holding it
};

bool inside(const double* xy, const Ring& r, double x, double y) {
  if (x < r.min_x || x > r.max_x || y < r.min_y || y > r.max_y) return false;
  bool in = false;
  for (std::size_t k = r.first, end = r.first + r.count - 1; k < end; ++k) {
    const double x1 = xy[2 * k], y1 = xy[2 * k + 1], x2 = xy[2 * k + 2], y2 = xy[2 * k + 3];
    if ((y1 > y) != (y2 > y) && x < x1 + (y - y1) * (x2 - x1) / (y2 - y1)) in = !in;
  }
  return in;
}

// The outer rings of a band by where they lie: a grid of buckets over the
// grid's extent, each listing the rings whose box meets it; a ring whose
// box meets more than a quarter of them is listed once, for every point.
class RingBuckets {
 public:
  static constexpr int kSide = 64;
  bool build(const Growing<Ring>& rings, const ContourGrid& g) {
    x0_ = g.x[0];
    y0_ = g.y[0];
    const double w = g.x[g.ncols - 1] - x0_, h = g.y[g.nrows - 1] - y0_;
    sx_ = w > 0 ? kSide / w : 0;
    sy_ = h > 0 ? kSide / h : 0;
    for (auto& b : count_) b = 0;
    wide_.clear();
    entries_.clear();
    // Two passes: the counts, then the lists in one array.
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) {
        std::size_t at = 0;
        for (int b = 0; b < kSide * kSide; ++b) {
          start_[b] = at;
          at += count_[b];
          count_[b] = 0;
        }
        if (!entries_.grow(at + 1)) return false;
        for (std::size_t k = 0; k < at; ++k) (void)entries_.push(0);
      }
      for (std::size_t k = 0; k < rings.size(); ++k) {
        const Ring& r = rings[k];
        if (r.area <= 0) continue;
        const int i0 = cell_x(r.min_x), i1 = cell_x(r.max_x), j0 = cell_y(r.min_y), j1 = cell_y(r.max_y);
        if ((i1 - i0 + 1) * (j1 - j0 + 1) > kSide * kSide / 4) {
          if (pass == 0 && !wide_.push(k)) return false;
          continue;
        }
        for (int i = i0; i <= i1; ++i)
          for (int j = j0; j <= j1; ++j) {
            const int b = i * kSide + j;
            if (pass == 1) entries_[start_[b] + count_[b]] = k;
            ++count_[b];
          }
      }
    }
    return true;
  }
  template <typename F>
  void visit(double x, double y, F&& f) const {
    for (std::size_t k = 0; k < wide_.size(); ++k) f(wide_[k]);
    const int b = cell_x(x) * kSide + cell_y(y);
    for (std::size_t k = 0; k < count_[b]; ++k) f(entries_[start_[b] + k]);
  }

 private:
  int cell_x(double x) const { return std::clamp(static_cast<int>((x - x0_) * sx_), 0, kSide - 1); }
  int cell_y(double y) const { return std::clamp(static_cast<int>((y - y0_) * sy_), 0, kSide - 1); }
  double x0_ = 0, y0_ = 0, sx_ = 0, sy_ = 0;
  std::size_t start_[kSide * kSide] = {};
  std::size_t count_[kSide * kSide] = {};
  Growing<std::size_t> wide_, entries_;
};

struct BandOutput {
  Growing<double> xy;
  Growing<double> ring_xy;    // a ring being cut where it meets itself
  Growing<std::size_t> open;  // the points of the ring not yet cut off
  Growing<double> pinches;    // x, y of the ring's points where parts of the band touch
  Growing<Ring> rings;
  RingBuckets buckets;
  Growing<BandRing> ordered;
};

void point_of(const BandWork& w, const PointKey& k, double& x, double& y) {
  if (k.b == 0) {
    w.mesh.place(k.a, x, y);
    return;
  }
  const std::uint64_t hi = (k.b >> 7) - 1;
  const float v = w.levels[k.b & 127];
  double xa, ya, xb, yb;
  w.mesh.place(k.a, xa, ya);
  w.mesh.place(hi, xb, yb);
  const double za = w.mesh.z(k.a), zb = w.mesh.z(hi);
  const double t = (v - za) / (zb - za);
  x = xa + (xb - xa) * t;
  y = ya + (yb - ya) * t;
}

// The points from `first` to the end of o.xy as a ring: closed, with its
// area and box; a ring without area is dropped.
Status close_ring(BandOutput& o, std::size_t first) {
  const std::size_t n = o.xy.size() / 2 - first;
  if (n < 3) {
    o.xy.cut(2 * first);
    return Status::ok;
  }
  if (!o.xy.push(o.xy[2 * first]) || !o.xy.push(o.xy[2 * first + 1])) return Status::failed;
  Ring r;
  r.first = first;
  r.count = n + 1;
  const double* p = o.xy.data() + 2 * first;
  r.min_x = r.max_x = p[0];
  r.min_y = r.max_y = p[1];
  for (std::size_t q = 0; q < n; ++q) {
    r.area += p[2 * q] * p[2 * q + 3] - p[2 * q + 2] * p[2 * q + 1];
    r.min_x = std::min(r.min_x, p[2 * q]);
    r.max_x = std::max(r.max_x, p[2 * q]);
    r.min_y = std::min(r.min_y, p[2 * q + 1]);
    r.max_y = std::max(r.max_y, p[2 * q + 1]);
  }
  r.area /= 2;
  if (r.area == 0) {
    o.xy.cut(2 * first);
    return Status::ok;
  }
  return o.rings.push(r) ? Status::ok : Status::failed;
}

// A ring (points from `first`) that passes a point where parts of the
// band touch (o.pinches: the same point, the same coordinates) more than
// once is cut there into rings that each pass it once: the loop
// back to a point already on the ring becomes a ring of its own, an outer
// ring or a hole by the way it turns.
Status cut_where_it_meets_itself(BandOutput& o, std::size_t first) {
  const std::size_t n = o.xy.size() / 2 - first;
  o.ring_xy.clear();
  for (std::size_t k = 0; k < 2 * n; ++k)
    if (!o.ring_xy.push(o.xy[2 * first + k])) return Status::failed;
  o.xy.cut(2 * first);
  o.open.clear();
  auto emit = [&](std::size_t from_open) -> Status {
    // Points open[from_open ..] as one ring.
    const std::size_t at = o.xy.size() / 2;
    for (std::size_t q = from_open; q < o.open.size(); ++q)
      if (!o.xy.push(o.ring_xy[2 * o.open[q]]) || !o.xy.push(o.ring_xy[2 * o.open[q] + 1])) return Status::failed;
    return close_ring(o, at);
  };
  for (std::size_t k = 0; k < n; ++k) {
    // Only where parts touch can the ring meet itself.
    const double x = o.ring_xy[2 * k], y = o.ring_xy[2 * k + 1];
    bool pinch = false;
    for (std::size_t q = 0; q + 1 < o.pinches.size() && !pinch; q += 2)
      pinch = o.pinches[q] == x && o.pinches[q + 1] == y;
    if (!pinch) {
      if (!o.open.push(k)) return Status::failed;
      continue;
    }
    // The same point met again closes the loop since it was first met.
    std::size_t again = o.open.size();
    for (std::size_t q = o.open.size(); q-- > 0;)
      if (o.ring_xy[2 * o.open[q]] == x && o.ring_xy[2 * o.open[q] + 1] == y) {
        again = q;
        break;
      }
    if (again == o.open.size()) {
      if (!o.open.push(k)) return Status::failed;
      continue;
    }
    if (failed(emit(again))) return Status::failed;
    o.open.cut(again + 1);
  }
  return emit(0);
}

// The segments joined into rings, the holes given to the outer rings that
// hold them, handed on in that order.
Status join_and_hand(BandWork& w, BandOutput& o, BandPolygons& out) {
  const Growing<Segment>& s = w.segments;
  if (s.size() == 0) return Status::ok;
  StartIndex index;
  Memory<bool> used = try_allocate<bool>(s.size());
  if (!index.build(s) || used == nullptr) return Status::failed;
  o.xy.clear();
  o.rings.clear();
  for (std::size_t k0 = 0; k0 < s.size(); ++k0) {
    if (used[k0]) continue;
    const std::size_t first_point = o.xy.size() / 2;
    o.pinches.clear();
    std::int64_t k = static_cast<std::int64_t>(k0);
    const PointKey start = s[k0].from;
    bool closed = false, pinched = false;
    double px = 0, py = 0;
    // A ring has fewer segments than the band.
    for (std::size_t steps = 0; k >= 0 && steps <= s.size(); ++steps) {
      used[k] = true;
      double x, y;
      point_of(w, s[static_cast<std::size_t>(k)].from, x, y);
      if (!o.xy.push(x) || !o.xy.push(y)) return Status::failed;
      px = x;
      py = y;
      const PointKey next = s[static_cast<std::size_t>(k)].to;
      const std::int64_t at = index.first(s, next);
      // Where two parts of the band touch at one point (a vertex at the
      // edge of the data between two of its triangles apart), more than
      // one piece goes on from it: the ring takes the first clockwise from
      // the way back, which keeps it round its own part, and closes when
      // that is the piece it began with.  A ring that still comes back to
      // such a point is cut there below.
      std::int64_t best = -1;
      int ways = 0;
      for (std::int64_t c = at; c >= 0; c = index.next_same[static_cast<std::size_t>(c)]) {
        if (used[c] && c != static_cast<std::int64_t>(k0)) continue;
        ++ways;
        if (best < 0) best = c;
      }
      if (ways > 1) {
        pinched = true;
        double vx, vy;
        point_of(w, next, vx, vy);
        if (!o.pinches.push(vx) || !o.pinches.push(vy)) return Status::failed;
        const double back = std::atan2(py - vy, px - vx);
        double best_turn = 0;
        best = -1;
        for (std::int64_t c = at; c >= 0; c = index.next_same[static_cast<std::size_t>(c)]) {
          if (used[c] && c != static_cast<std::int64_t>(k0)) continue;
          double ex, ey;
          point_of(w, s[static_cast<std::size_t>(c)].to, ex, ey);
          double turn = back - std::atan2(ey - vy, ex - vx);
          while (turn <= 0) turn += 2 * M_PI;
          while (turn > 2 * M_PI) turn -= 2 * M_PI;
          if (best < 0 || turn < best_turn) {
            best = c;
            best_turn = turn;
          }
        }
      }
      if (best == static_cast<std::int64_t>(k0) || (best < 0 && next == start)) {
        closed = next == start;
        break;
      }
      k = best;
    }
    // A chain that does not close (it cannot, on a sound grid) is dropped.
    if (!closed) {
      o.xy.cut(2 * first_point);
      continue;
    }
    if (!pinched) {
      if (failed(close_ring(o, first_point))) return Status::failed;
      continue;
    }
    if (failed(cut_where_it_meets_itself(o, first_point))) return Status::failed;
  }
  if (!o.buckets.build(o.rings, w.mesh.g)) return Status::failed;
  // Each hole to the smallest outer ring around a point of its first side.
  for (std::size_t h = 0; h < o.rings.size(); ++h) {
    Ring& hole = o.rings[h];
    if (hole.area > 0) continue;
    const double* p = o.xy.data() + 2 * hole.first;
    const double x = (p[0] + p[2]) / 2, y = (p[1] + p[3]) / 2;
    double best = INFINITY;
    auto consider = [&](std::size_t k) {
      const Ring& r = o.rings[k];
      if (r.area >= best || r.area < -hole.area || !inside(o.xy.data(), r, x, y)) return;
      best = r.area;
      hole.owner = static_cast<std::int64_t>(k);
    };
    o.buckets.visit(x, y, consider);
  }
  // The holes of each outer ring together: counted, then placed.
  const std::size_t count = o.rings.size();
  Memory<std::size_t> first = try_allocate<std::size_t>(count + 1);
  Memory<std::size_t> holes = try_allocate<std::size_t>(count + 1);
  if (first == nullptr || holes == nullptr) return Status::failed;
  for (std::size_t k = 0; k < count; ++k)
    if (o.rings[k].owner >= 0) ++first[static_cast<std::size_t>(o.rings[k].owner) + 1];
  for (std::size_t k = 0; k < count; ++k) first[k + 1] += first[k];
  {
    Memory<std::size_t> placed = try_allocate<std::size_t>(count + 1);
    if (placed == nullptr) return Status::failed;
    for (std::size_t k = 0; k < count; ++k) {
      if (o.rings[k].owner < 0) continue;
      const std::size_t owner = static_cast<std::size_t>(o.rings[k].owner);
      holes[first[owner] + placed[owner]++] = k;
    }
  }
  o.ordered.clear();
  for (std::size_t k = 0; k < count; ++k) {
    if (o.rings[k].area <= 0) continue;
    if (!o.ordered.push({o.rings[k].first, o.rings[k].count, true})) return Status::failed;
    for (std::size_t h = first[k]; h < first[k + 1]; ++h) {
      const Ring& hole = o.rings[holes[h]];
      if (!o.ordered.push({hole.first, hole.count, false})) return Status::failed;
    }
  }
  if (o.ordered.size() == 0) return Status::ok;
  return out.band(w.lower(), w.upper(), o.xy.data(), std::span<const BandRing>(o.ordered.data(), o.ordered.size()));
}

}  // namespace

Status make_contour_bands(const ContourGrid& grid, const ContourLevelList& levels, BandPolygons& out) {
  if (grid.ncols < 2 || grid.nrows < 2 || levels.count < 2) return Status::ok;
  float sorted[kMaxContourLevels];
  int n = 0;
  for (int l = 0; l < levels.count; ++l) sorted[n++] = levels.levels[static_cast<std::size_t>(l)].value;
  std::sort(sorted, sorted + n);
  n = static_cast<int>(std::unique(sorted, sorted + n) - sorted);
  Mesh mesh{grid, nullptr};
  mesh.centre =
      try_allocate<float>(static_cast<std::size_t>(grid.ncols - 1) * static_cast<std::size_t>(grid.nrows - 1));
  if (mesh.centre == nullptr) return Status::failed;
  for (int i = 1; i < grid.ncols; ++i)
    for (int j = 1; j < grid.nrows; ++j) mesh.centre[mesh.cell(i, j)] = centre_value(grid, i, j);
  BandCells cells;
  if (!cells.build(mesh, sorted, n)) return Status::failed;
  BandWork work{mesh, sorted, 0, {}};
  BandOutput o;
  for (int b = 0; b + 1 < n; ++b) {
    work.band = b;
    work.segments.clear();
    if (!collect(work, cells)) return Status::failed;
    if (failed(join_and_hand(work, o, out))) return Status::failed;
  }
  return Status::ok;
}

}  // namespace vrk
