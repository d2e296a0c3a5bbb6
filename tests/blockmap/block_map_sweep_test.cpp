// Block maps on grids without rows or columns.  (Refused writes of every
// drawing: tests/shell/export_sweep_test.cpp.)

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "blockmap/block_map.h"
#include "blockmap/map_prologue.h"
#include "screen/scripted_console.h"
#include "tests/support/dxf_groups.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/model_file_writer.h"
#include "tests/support/result_file_writer.h"

namespace vrk::test {
namespace {

// Draws block maps wholly in memory and checks what a grid without cells leaves in the drawing. A
// test builds the bytes of a result file with small_result, draw runs draw_block_map on them into
// the caller's sink, and the test then decodes that sink; the Outcome carries what the sink cannot
// show.
struct Outcome {
  int result = -1;
  std::vector<std::uint8_t> bytes;
  std::size_t writes_after_refusal = 0;
  bool write_error_shown = false;
  std::size_t open_handles = 0;  // besides the result
};

// Draws `result` (a whole result file) with the model data of TEST.MDL into
// `sink`.
Outcome draw(const std::vector<std::uint8_t>& result, ByteSink& sink, bool binary) {
  MemoryFileSystem files;
  files.put("MAP.KRG", result);
  const auto model = model_file_bytes(simple_model(3, 1, 4));
  files.put("TEST.MDL", {model.begin(), model.end()});
  FileHandle h;
  EXPECT_EQ(files.open("MAP.KRG", OpenMode::read, h), kOk);
  ResultHeader header;
  EXPECT_EQ(read_result_header(files, h, ResultForm::block_result, header), kOk);

  ScriptedConsole console;
  // Set before the drawing starts, as the search for the error message below goes through the
  // recorded frames.
  console.record_frames = true;
  Screen screen(console);
  OutputTarget target{binary, false};
  DxfWriter w{sink, target};
  DrawingSettings settings;
  settings.units_per_mm = 1;
  settings.vert_units_per_mm = 1;
  MapChoice choice{1, FixedText<60>("Sweep"), FixedText<60>()};
  Outcome o;
  o.result = draw_block_map(w, files, screen, header, h, choice, settings);
  // Counted while `h` is still open, hence the 1 taken off: 0 means the drawing closed every file
  // it opened itself.
  o.open_handles = files.open_handles() - 1;
  EXPECT_EQ(files.close(h), kOk);
  for (const CellArray& frame : console.frames)
    for (int r = 1; r <= kScreenRows; ++r)
      if (cells_row_text(frame, r).find("Write error !") != std::string::npos) o.write_error_shown = true;
  return o;
}

// A record for every cell, valued 150 * i + 300 * j, so cell (1, 1) holds 450 and (3, 1) holds
// 750. With ncols or nrows 0 the loops add nothing and the file has no records.
std::vector<std::uint8_t> small_result(DrawingKind kind, int ncols, int nrows) {
  ResultHeader h = sample_result_header(ResultForm::block_result);
  h.drawing_kind = kind;
  h.ncols = static_cast<std::int16_t>(ncols);
  h.nrows = static_cast<std::int16_t>(nrows);
  h.data_band = 30;
  std::vector<ResultRecord> records;
  for (int i = 1; i <= ncols; ++i)
    for (int j = 1; j <= nrows; ++j) records.push_back(record_at(i, j, static_cast<float>(150 * i + 300 * j)));
  return result_file_bytes(h, records);
}

TEST(BlockMapSweep, AGridWithoutRowsOrColumnsDrawsAnEmptyMap) {
  // The header may say 0 rows or 0 columns; there are then no cells and no
  // cell borders, only the sheet.
  for (auto [ncols, nrows] : {std::pair{3, 0}, std::pair{0, 4}, std::pair{0, 0}}) {
    SCOPED_TRACE(testing::Message() << ncols << " x " << nrows);
    MemorySink sink;
    Outcome o = draw(small_result(kMapOfVariable, ncols, nrows), sink, false);
    ASSERT_EQ(o.result, 0);
    DxfDecoded d = decode_dxf(sink.bytes());
    // Without this a drawing that cannot be decoded could pass, having no entities to look at.
    ASSERT_TRUE(d.ok) << d.error;
    for (const DxfEntity& e : dxf_entities(d.groups)) {
      EXPECT_NE(e.layer(), "DL");
      EXPECT_NE(e.layer(), "DLA");
      // The legend inserts hatch blocks too, under other names, so only the ten cell blocks are
      // ruled out, not every INSERT.
      for (int k = 1; k <= 10; ++k)
        EXPECT_FALSE(e.type == "INSERT" && e.text(2) == cell_hatch_block(k)) << "a cell hatch on " << e.layer();
    }
  }
}

}  // namespace
}  // namespace vrk::test
