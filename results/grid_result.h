#pragma once
// The records that follow the header of a result file: one per grid cell
// (block results) or grid node (point results), in any order.  Every
// record carries col and row, then the quantities whose presence flags the
// header sets, then, in block results, the two condition flags
// (docs/formats.md, "Records").
//
// The exports do not keep the records: each keeps the one quantity the user
// chose, in its own grid.  So the reading loop hands each record on, with
// that quantity only, to a callback of the export.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/file_system.h"
#include "base/status.h"
#include "results/level_value_set.h"
#include "results/result_header.h"

namespace vrk {

// One record as handed on.
struct GridCell {
  std::int16_t col = 0;
  std::int16_t row = 0;
  // The chosen quantity (variable_choice 1 to 5); 0.0 when its presence
  // flag is off or the choice names no quantity.
  float value = 0;
  // Block results: the effective condition flag, flag_2 or, when flag_2 is
  // -1, flag_1; the block meets the conditions when it is 1.  Point results
  // carry no flags: always 1.
  std::int8_t flag = 1;
};

// Where the records of a header's files put each field.
struct CellRecordLayout {
  bool first = false;   // first_value, first_variance
  bool second = false;  // second_value, second_variance
  bool third = false;   // third_value
  bool flags = false;   // flag_1, flag_2 (block results)
  std::size_t size = 4;
};
CellRecordLayout cell_record_layout(const ResultHeader& header, ResultForm form);

// What a reading loop met.
struct CellReadSummary {
  std::uint64_t handed = 0;    // records handed to the callback
  std::uint64_t rejected = 0;  // complete records outside the grid, dropped
  bool cut_record = false;     // the file ended inside a record, which was dropped
  std::uint64_t non_finite = 0;  // handed records whose value is not a number or infinite
};

// A callback that costs no allocation: a function and its context.
class CellSink {
 public:
  // (Not for a CellSink itself, which is copied: wrapped, it would cost a
  // second call for every record.)
  template <typename F>
    requires(!std::is_same_v<std::remove_cv_t<F>, CellSink>)
  CellSink(F& f)  // NOLINT: any callable taking a GridCell converts
      : context_(&f), call_([](void* c, const GridCell& cell) { (*static_cast<F*>(c))(cell); }) {}
  void operator()(const GridCell& cell) const { call_(context_, cell); }

 private:
  void* context_;
  void (*call_)(void*, const GridCell&);
};

// Which records a loop hands on: col within 1..max_col and, when
// max_row > 0, row within 1..max_row.  Records outside are never handed on
// (the exports' arrays have no room for them).
struct CellRange {
  int max_col = 0;
  int max_row = 0;
};

// The loop shared by the grid and profile readers: reads the records of
// `form` from the file's current position to its end and hands those
// within `range` to `sink`.  The end of the file, also inside a record
// (which is then dropped), is the normal end: Status::ok.  Status::failed only when the
// file system reports a read error; the records handed on before stay.
[[nodiscard]] Status read_cell_records(FileSystem& files, FileHandle handle, const ResultHeader& header,
                                       ResultForm form, int variable_choice, CellRange range, CellSink sink,
                                       CellReadSummary* summary = nullptr);

// The block-map reading: the records of a block result, within
// 1..ncols x 1..nrows.
[[nodiscard]] Status read_block_cells(FileSystem& files, FileHandle handle, const ResultHeader& header,
                                      int variable_choice, CellSink sink, CellReadSummary* summary = nullptr);
// The contour-map reading: the records of a point result, within
// 1..ncols x 1..nrows.
[[nodiscard]] Status read_point_cells(FileSystem& files, FileHandle handle, const ResultHeader& header,
                                      int variable_choice, CellSink sink, CellReadSummary* summary = nullptr);

// A change made to the values of some nodes as they are stored, so that
// the grid needs no pass of its own afterwards (the contour map raises a
// node that equals a level).  change(value, context) changes the value
// from that value alone, the same way wherever and however often it is
// called; it applies to the nodes of columns first_col .. last_col and
// rows first_row .. last_row whose values `on` holds (every value when
// `on` is null).  None: change is null.
struct StoredValueChange {
  void (*change)(float& value, const void* context) = nullptr;
  const void* context = nullptr;
  const LevelValueSet* on = nullptr;
  int first_col = 1, last_col = 0, first_row = 1, last_row = 0;
  bool applies(int col, int row, float value) const {
    return change != nullptr && (on == nullptr || on->holds(value)) && col >= first_col && col <= last_col &&
           row >= first_row && row <= last_row;
  }
};

// Where read_point_values stores the values: node (col, row) of a grid of
// ncols x nrows at z[(col - 1) * nrows + (row - 1)], column after column.
struct NodeValues {
  float* z = nullptr;
  int ncols = 0;
  int nrows = 0;
  StoredValueChange change{};
};

// The contour-map reading straight into a grid of values: the records and
// the summary of read_point_cells, the value of each record handed on
// stored at its node of `out` when the node lies within out's columns and
// rows (which may be fewer than the header's), after out.change where it
// applies, a later record of a node replacing an earlier one.  The file is
// taken in blocks of a megabyte and every record decoded where it lies, so
// that the start of a drawing of millions of nodes goes at the pace of the
// memory; where the block cannot be had, the records go through
// read_point_cells.
//
// With threads > 1 the records are cut into one range of the file a
// thread (the calling one among them, a range a block at least), each
// range read in order by its thread, one thread's seek and read at a time.
// The records must then follow the header (from kResultHeaderSize on):
// where two ranges may have met at a node (their nodes not in rising order
// from range to range, by rows or by columns) or the file changed under
// the reading, the records are read once more from the first on one
// thread, so that the later record of a node stays whatever the file
// holds.  The grid and the summary are those of one thread; after a read
// error the summary counts what the threads read before it.
[[nodiscard]] Status read_point_values(FileSystem& files, FileHandle handle, const ResultHeader& header,
                                       int variable_choice, NodeValues out, CellReadSummary* summary = nullptr,
                                       int threads = 1);

}  // namespace vrk
