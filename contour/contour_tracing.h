#pragma once
// Contour lines of a grid of values.  Every cell is split by its centre
// into four triangles, in each of which the values are taken as linear;
// a contour is followed from cell to cell, edge to edge, until it closes,
// reaches the grid border, or runs into missing data (a missing corner
// the triangles need, or a centre with fewer than three corners of data).
// An open contour is traced twice: the first pass finds one end, the
// second traces the whole line from that end to the other.
//
// The points of the contour being traced are not kept in memory: they
// stream through the scratch file "isol.tmp" in the current directory and
// come back from it when the POLYLINE is written.  Main contours are
// written on ISO1, 0.17 mm wide, with labels (contour_labels.h);
// additional ones on ISO2.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "contour/contour_labels.h"
#include "contour/contour_levels.h"
#include "dxf/group_writer.h"
#include "base/file_system.h"
#include "base/fixed_text.h"

namespace vrk {

struct Screen;

// The file the points of a contour stream through.
inline constexpr char kContourPointFile[] = "isol.tmp";

// The grid being contoured, borrowed: node (i, j), from 1, lies at
// (x[i-1], y[j-1]) and holds z[(i-1) * nrows + (j-1)] (column by column, so
// that the start-edge scan runs along memory); kMissingValue marks a node
// without data.
struct ContourGrid {
  int ncols = 0, nrows = 0;
  const float* x = nullptr;
  const float* y = nullptr;
  const float* z = nullptr;
};

// An edge of the grid: k = 1 from node (i, j) to (i+1, j), k = 2 from
// (i, j) to (i, j+1).
struct GridEdge {
  int i = 1, j = 1, k = 1;
};

// One byte per edge, two per node, in the order of the nodes: 0 not
// crossed, 2 crossed by the contour's first pass, 1 crossed for good.  The
// edges a first pass marks are remembered (up to a bound; beyond it the
// whole grid is swept), so that settling them costs what the contour costs.
class EdgeMarks {
 public:
  EdgeMarks() = default;
  // Status::failed when the memory cannot be had.
  [[nodiscard]] Status allocate(int ncols, int nrows);
  void release();
  bool usable() const { return marks_ != nullptr; }

  void clear();
  std::uint8_t at(const GridEdge& e) const { return marks_[index(e)]; }
  std::uint8_t at(std::size_t index) const { return marks_[index]; }
  void set(const GridEdge& e, std::uint8_t m);
  // Every mark 2 becomes `to` (0 or 1).
  void settle(std::uint8_t to);
  std::size_t index(const GridEdge& e) const {
    return (static_cast<std::size_t>(e.i - 1) * static_cast<std::size_t>(nrows_) + static_cast<std::size_t>(e.j - 1)) *
               2 +
           static_cast<std::size_t>(e.k - 1);
  }

 private:
  int ncols_ = 0, nrows_ = 0;
  std::size_t size_ = 0;
  std::unique_ptr<std::uint8_t[]> marks_;
  std::unique_ptr<std::uint32_t[]> pending_;
  std::size_t pending_capacity_ = 0;
  std::size_t pending_count_ = 0;
  bool pending_overflow_ = false;
};

// "isol.tmp" for one drawing: points (x, y) as two little-endian reals
// each, written through a buffer (a long contour spills into the file in
// large pieces).  A contour is rewritten from the start of the file; after
// it is finished the file ends right after its last point.
class ContourPointFile {
 public:
  explicit ContourPointFile(FileSystem& files) : files_(files) {}
  ~ContourPointFile();
  ContourPointFile(const ContourPointFile&) = delete;
  ContourPointFile& operator=(const ContourPointFile&) = delete;

  // Opened without following a symbolic link.
  [[nodiscard]] Status open();
  // Closes the file and keeps it; after a failure, closes and removes it.
  [[nodiscard]] Status close_keep();
  void close_and_remove();

  void rewind();
  [[nodiscard]] Status put(float x, float y);
  // Every point of the contour into the file, the file cut after them.
  [[nodiscard]] Status finish();
  std::size_t points() const { return points_; }
  // Reading the contour back, from its first point: next gives Status::ok
  // with a point, Status::ok with `end` set at the end, Status::failed on a
  // read error.
  [[nodiscard]] Status start_reading();
  [[nodiscard]] Status next(float& x, float& y, bool& end);

 private:
  [[nodiscard]] Status spill();

  static constexpr std::size_t kBufferPoints = 8192;
  FileSystem& files_;
  FileHandle handle_;
  std::unique_ptr<std::uint8_t[]> buffer_ = std::make_unique<std::uint8_t[]>(kBufferPoints * 8);
  std::size_t used_ = 0;          // bytes in the buffer
  std::size_t points_ = 0;        // points of the contour so far
  std::uint64_t written_ = 0;     // bytes of the contour in the file
  std::uint64_t file_length_ = 0;  // bytes in the file
  bool at_start_ = true;          // the next spill goes to byte 0
  // Reading back.
  bool from_buffer_ = false;
  std::size_t read_at_ = 0, read_end_ = 0;
  std::size_t points_left_ = 0;
};

// Where the contours go: the DXF output, the file system of "isol.tmp" and
// the progress window (the level number and the contour count; none when
// `progress` is null).
struct ContourOutput {
  DxfWriter& dxf;
  FileSystem& files;
  Screen* progress = nullptr;
  // Set when "isol.tmp" could not be created: the tracing then fails
  // before it writes anything, for a reason of its own.
  bool point_file_refused = false;
};

struct Crossing {
  bool found = false;
  float x = 0, y = 0;
};

// Where `level` crosses the segment from (xa, ya, za) to (xb, yb, zb), both
// ends included; none when an end has no data.  Both ends exactly on the
// level: the midpoint.
Crossing edge_crossing(float xa, float ya, float za, float xb, float yb, float zb, float level);

struct ContourTrace {
  int cells = 0;    // of the last pass
  bool closed = false;
  Status failed = Status::ok;  // "isol.tmp" could not be written
};

// Follows one contour of `level` from the start edge, marking the edges it
// crosses, and leaves its points in `points` (rewound before).
ContourTrace trace_contour(ContourPointFile& points, const ContourGrid& grid, EdgeMarks& marks, float level,
                           GridEdge start);

// What one level of a drawing writes with its contours.
struct LevelStyle {
  FixedText<13> label_text;
  float label_width = 0;
  int window_length = kLabelWindowMax;
};
LevelStyle level_style(const ContourGrid& grid, float level);

// The range of the values along the start edges of each block of rows of
// a column (the edges from the nodes of the block along the row and up the
// column), made once per drawing: a level outside a block's range starts
// no contour there, and the scan of that level skips the block.  Blocks of
// 64 rows, longer ones for a grid so large that the ranges would pass 4 MB.
class StartEdgeBlocks {
 public:
  // False when the memory cannot be had; the scan then looks at every block.
  [[nodiscard]] bool build(const ContourGrid& grid);
  int rows() const { return rows_; }
  // Whether block b of column i may hold a start edge of `level`.
  bool may_start(int i, std::size_t b, float level) const {
    if (low_ == nullptr) return true;
    const std::size_t at = static_cast<std::size_t>(i - 1) * per_column_ + b;
    return low_[at] < level && level <= high_[at];
  }

 private:
  int rows_ = 64;
  std::size_t per_column_ = 0;
  std::unique_ptr<float[]> low_, high_;
};

// All contours of one level: the start-edge scan, tracing and writing.
// `marks` cleared before; `blocks` built for `grid`.  Status::failed when a
// write failed.
[[nodiscard]] Status trace_level(ContourOutput& out, ContourPointFile& points, LabelPlacer& labels,
                                 const ContourGrid& grid, EdgeMarks& marks, const StartEdgeBlocks& blocks,
                                 ContourLevel level);

// Every level of the list, in order, between the opening of "isol.tmp" and
// its closing; the file stays in the current directory.  Status::failed
// when the file could not be opened or a write or a read back failed (the
// file is then closed and removed).  A grid of fewer than 3 columns or rows
// has no contours (nodes (3, 3) set the label window): Status::ok at once.
[[nodiscard]] Status trace_contours(ContourOutput& out, const ContourGrid& grid, EdgeMarks& marks,
                                    const ContourLevelList& levels);

}  // namespace vrk
