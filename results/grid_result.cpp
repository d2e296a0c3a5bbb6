#include "results/grid_result.h"

#include <cmath>

#include "base/byte_reader.h"
#include "base/little_endian.h"

namespace vrk {

CellRecordLayout cell_record_layout(const ResultHeader& header, ResultForm form) {
  CellRecordLayout l;
  l.first = header.first_present != 0;
  l.second = header.second_present != 0;
  l.third = header.third_present != 0;
  l.flags = form == ResultForm::block_result;
  l.size = 4 + (l.first ? 8 : 0) + (l.second ? 8 : 0) + (l.third ? 4 : 0) + (l.flags ? 2 : 0);
  return l;
}

Status read_cell_records(FileSystem& files, FileHandle handle, const ResultHeader& header, ResultForm form,
                         int variable_choice, CellRange range, CellSink sink, CellReadSummary* summary) {
  const CellRecordLayout layout = cell_record_layout(header, form);
  ByteReader in(files, handle);
  CellReadSummary counts;
  Status status = Status::ok;
  for (;;) {
    const std::uint8_t* p = nullptr;
    std::size_t got = 0;
    if (const Status fetched = in.fetch(layout.size, p, got); failed(fetched)) {
      status = fetched;
      break;
    }
    if (got < layout.size) {
      counts.cut_record = got > 0;
      break;
    }
    GridCell cell;
    cell.col = decode_i16(p);
    cell.row = decode_i16(p + 2);
    p += 4;
    // The quantities in the order of variable_choice; those not in the file
    // are 0.0.
    float q[6] = {0, 0, 0, 0, 0, 0};
    if (layout.first) {
      q[1] = decode_f32(p);
      q[2] = decode_f32(p + 4);
      p += 8;
    }
    if (layout.second) {
      q[3] = decode_f32(p);
      q[4] = decode_f32(p + 4);
      p += 8;
    }
    if (layout.third) {
      q[5] = decode_f32(p);
      p += 4;
    }
    cell.value = variable_choice >= 1 && variable_choice <= 5 ? q[variable_choice] : 0.0f;
    if (layout.flags) {
      std::int8_t flag_1 = decode_i8(p);
      std::int8_t flag_2 = decode_i8(p + 1);
      cell.flag = flag_2 == -1 ? flag_1 : flag_2;
    }
    bool inside = cell.col >= 1 && cell.col <= range.max_col &&
                  (range.max_row <= 0 || (cell.row >= 1 && cell.row <= range.max_row));
    if (!inside) {
      ++counts.rejected;
      continue;
    }
    ++counts.handed;
    if (!std::isfinite(cell.value)) ++counts.non_finite;
    sink(cell);
  }
  if (summary != nullptr) *summary = counts;
  return status;
}

namespace {

Status read_grid(FileSystem& files, FileHandle handle, const ResultHeader& header, ResultForm form,
                 int variable_choice, CellSink sink, CellReadSummary* summary) {
  CellRange range{header.ncols, header.nrows};
  if (range.max_row <= 0) range.max_col = 0;  // a grid without rows holds no cell
  return read_cell_records(files, handle, header, form, variable_choice, range, sink, summary);
}

}  // namespace

Status read_block_cells(FileSystem& files, FileHandle handle, const ResultHeader& header, int variable_choice,
                        CellSink sink, CellReadSummary* summary) {
  return read_grid(files, handle, header, ResultForm::block_result, variable_choice, sink, summary);
}

Status read_point_cells(FileSystem& files, FileHandle handle, const ResultHeader& header, int variable_choice,
                        CellSink sink, CellReadSummary* summary) {
  return read_grid(files, handle, header, ResultForm::point_result, variable_choice, sink, summary);
}

}  // namespace vrk
