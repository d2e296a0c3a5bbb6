#pragma once
// Contour lines of a grid of values.  Every cell is split by its centre
// into four triangles, in each of which the values are taken as linear;
// a contour is followed from cell to cell, edge to edge, until it closes,
// reaches the grid border, or runs into missing data (a missing corner
// the triangles need, or a centre with fewer than three corners of data).
// An open contour is traced twice: the first pass finds one end, the
// second traces the whole line from that end to the other.
//
// The points of the contour being traced stream through "isol.tmp"
// (contour_point_file.h); the edges it crosses are marked (edge_marks.h).
// How far the walk has come is told to whoever waits for it through
// TracingProgress, so that the walk needs no screen.  Main contours are
// written on ISO1, 0.17 mm wide, with labels (contour_labels.h);
// additional ones on ISO2 (contour_dxf.h).  ContourOutput::choices shape
// them for today's readers.  The scan skips the blocks of rows a level
// cannot start in (start_edge_blocks.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/file_system.h"
#include "base/fixed_text.h"
#include "contour/contour_labels.h"
#include "contour/contour_levels.h"
#include "contour/contour_dxf.h"
#include "contour/contour_grid.h"
#include "contour/contour_point_file.h"
#include "contour/edge_marks.h"
#include "contour/start_edge_blocks.h"
#include "dxf/group_writer.h"

namespace vrk {

// How far the tracing of a drawing has come.  Each level is begun before
// its first contour is looked for; each contour is counted as it is found,
// before it is traced, whether or not it is long enough to be drawn.
class TracingProgress {
 public:
  // `number` counts the levels of the drawing from 1, in their order.
  virtual void level_begun(int number) = 0;
  // `count` counts the contours of the level found so far, from 1.
  virtual void contour_found(int count) = 0;

 protected:
  ~TracingProgress() = default;
};

// Another output of the traced contours than the drawing (the layers of a
// GIS): every contour whole, in the order and with the points the drawing
// gets (a closed one ends on its first point), in the grid's coordinates,
// and after each main contour its labels where the drawing puts them.
class ContourLines {
 public:
  [[nodiscard]] virtual Status begin_contour(const ContourLevel& level, bool closed) = 0;
  [[nodiscard]] virtual Status point(float x, float y) = 0;
  [[nodiscard]] virtual Status end_contour() = 0;
  // `text` the label's, up to its last non-blank.
  [[nodiscard]] virtual Status label(const ContourLevel& level, std::string_view text, const LabelGeometry& at) = 0;

 protected:
  ~ContourLines() = default;
};

// Where the contours go: the DXF output, the file system of "isol.tmp" and
// whoever follows the progress (nobody when `progress` is null).
struct ContourOutput {
  DxfWriter& dxf;
  FileSystem& files;
  TracingProgress* progress = nullptr;
  // The file the points stream through.
  std::string point_file = kContourPointFile;
  // Set when "isol.tmp" could not be created: the tracing then fails
  // before it writes anything, for a reason of its own.
  bool point_file_refused = false;
  // Threads that trace the levels (contour_threads.cpp); 1 traces them one
  // after the other on the calling thread.
  int threads = 1;
  // The choices for today's readers (contour_labels.h).  With label gaps a
  // main contour's points are read back twice: once to find its labels,
  // once to write it in pieces that leave out the points between the two
  // ends of each label's stretch (a closed contour with labels becomes open
  // pieces, the one across its start joined); a piece of one point is not
  // written.  With the level as elevation every contour POLYLINE has the
  // base point (0, 0, level) and every VERTEX 30 = level.
  ContourChoices choices{};
  // When set, the contours go here and not to `dxf` (which is then never
  // written), all on the calling thread; the label gaps do not apply.
  ContourLines* lines = nullptr;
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
// With `out.threads` above 1 and more than one level the levels are traced
// on threads (trace_levels_on_threads), the bytes the same.
[[nodiscard]] Status trace_contours(ContourOutput& out, const ContourGrid& grid, EdgeMarks& marks,
                                    const ContourLevelList& levels);

// The levels of a drawing traced on up to `out.threads` threads at once
// (at most kMaxTracingThreads, at most one a level), each level into memory
// of its own and written in level order, so that the drawing holds the same
// bytes as from trace_contours on one thread.  No state passes from one
// level to the next: each thread keeps its own edge marks (the first one
// `marks`), its own point file and its own label placer, and the levels
// share only the grid and the start-edge block ranges, which they read.
// A thread whose marks cannot be had is not started: the levels then go
// to fewer threads.
//
// The point file of thread k is `out.point_file` for k = 0 and, for k > 0,
// the same name with k before its extension ("isol1.tmp", "isol2.tmp" ..)
// in the same directory; they are all opened before the first level, and
// one that cannot be opened fails the drawing as a refused "isol.tmp" does
// (`point_file_refused`).  The files of threads above 0 are removed at the
// end; the first one stays after a complete drawing as "isol.tmp" does.
// After a failure every one is removed.  The threads reach a file system
// that does not serve threads (FileSystem::serves_threads) one call at a
// time, so that any FileSystem serves.
//
// The progress is told on the calling thread alone: each level is begun as
// its bytes begin to go to the drawing, and its contours are told only as
// the level's total (one contour_found with the count), once the level is
// wholly written.
inline constexpr int kMaxTracingThreads = 16;
[[nodiscard]] Status trace_levels_on_threads(ContourOutput& out, const ContourGrid& grid, EdgeMarks& marks,
                                             const ContourLevelList& levels);

// The point file of tracing thread `thread` (from 0) when the first one is
// `first`: "dir/isol.tmp" gives "dir/isol.tmp", "dir/isol1.tmp", ..; a name
// without an extension takes the number at its end.
std::string tracing_point_file(const std::string& first, int thread);

}  // namespace vrk
