// Every drawing of vrkacad -- block map, cross-section, contour map and both
// profiles -- under refused writes: group after group into memory, and
// every write and close of the files in a full dispatch_export run.  Each
// time the user sees "Write error !", no output file is left, no file stays
// open ("isol.tmp" included) and dispatch_export returns to the file list.
// And every drawing of a grid without rows or columns.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "blockmap/block_map.h"
#include "blockmap/map_prologue.h"
#include "contour/contour_map.h"
#include "contour/contour_tracing.h"
#include "contour/map_parameters.h"
#include "dxf/byte_sink.h"
#include "profile/profile_export.h"
#include "profile/profile_parameters.h"
#include "screen/scripted_console.h"
#include "shell/export_loop.h"
#include "tests/support/dxf_groups.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/model_file_writer.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/write_failure_sweep.h"

namespace vrk::test {
namespace {

// The drawings with the answers their forms would give.
ExportOutcome block_map(ExportContext& c) {
  MapChoice choice{1, FixedText<60>("Sweep"), FixedText<60>()};
  return draw_block_map(c.dxf, c.files, c.screen, c.header, c.result, choice, c.settings);
}
ExportOutcome contour_map(ExportContext& c) {
  MapFormAnswer answer;
  answer.variable_choice = 1;
  answer.title.assign("Sweep");
  answer.contour_density = 2;
  return draw_contour_map(c, answer);
}
ProfileParameters profile_parameters() {
  ProfileParameters p;
  p.variable_choice = 1;
  p.title.assign("Sweep");
  p.units_per_mm = 1;
  p.vert_units_per_mm = 10;
  p.scale_text.assign("  Scale 1 : 1000");
  return p;
}
ExportOutcome block_profile(ExportContext& c) { return draw_block_profile(c, profile_parameters()); }
ExportOutcome point_profile(ExportContext& c) { return draw_point_profile(c, profile_parameters()); }

const ExportRow kTable[] = {
    {ResultForm::block_result, true, block_profile},
    {ResultForm::point_result, true, point_profile},
    {ResultForm::block_result, false, block_map},
    {ResultForm::point_result, false, contour_map},
};

struct Kind {
  const char* name;
  ResultForm form;
  DrawingKind drawing;
  int ncols, nrows;
};
const Kind kKinds[] = {
    {"block map", ResultForm::block_result, kMapOfVariable, 3, 3},
    {"cross-section", ResultForm::block_result, kCrossSection, 4, 2},
    {"contour map", ResultForm::point_result, kMapOfVariable, 4, 4},
    {"block profile", ResultForm::block_result, kProfileAlongX, 6, 1},
    {"point profile", ResultForm::point_result, kProfileAlongX, 6, 1},
};

// A small result whose values cross several class bounds, with the model
// data points of TEST.MDL on the drawing.
void put_inputs(MemoryFileSystem& files, const Kind& k) {
  ResultHeader h = sample_result_header(k.form);
  h.drawing_kind = k.drawing;
  h.ncols = static_cast<std::int16_t>(k.ncols);
  h.nrows = static_cast<std::int16_t>(k.nrows);
  h.data_band = 30;
  if (k.form == ResultForm::point_result) {
    h.grid_width = h.col_step * static_cast<float>(k.ncols);
    h.grid_height = h.row_step * static_cast<float>(k.nrows);
  }
  std::vector<ResultRecord> records;
  for (int i = 1; i <= k.ncols; ++i)
    for (int j = 1; j <= k.nrows; ++j)
      records.push_back(record_at(i, j, static_cast<float>(90 * i + 170 * j), (i + j) % 3 == 0 ? 0 : 1));
  files.put("SWEEP.KRG", result_file_bytes(h, records));
  const auto model = model_file_bytes(simple_model(3, 1, 6));
  files.put("TEST.MDL", {model.begin(), model.end()});
}

bool shows(const ScriptedConsole& console, std::string_view text) {
  for (const CellArray& frame : console.frames)
    for (int r = 1; r <= kScreenRows; ++r)
      if (cells_row_text(frame, r).find(text) != std::string::npos) return true;
  return false;
}

// Draws into `sink` straight from the export's drawing part.
int draw_into(const Kind& k, ByteSink& sink, bool binary, ScriptedConsole& console, std::size_t& open_after) {
  MemoryFileSystem files;
  put_inputs(files, k);
  FileHandle h;
  EXPECT_EQ(files.open("SWEEP.KRG", OpenMode::read, h), kOk);
  ResultHeader header;
  EXPECT_EQ(read_result_header(files, h, k.form, header), kOk);
  console.record_frames = true;
  Screen screen(console);
  OutputTarget target{binary, false};
  DxfWriter w{sink, target};
  DrawingSettings settings;
  settings.units_per_mm = 1;
  settings.vert_units_per_mm = 1;
  ExportContext context{screen, files, w, settings, header, h};
  const int outcome = find_export(kTable, k.form, k.drawing)(context);
  open_after = files.open_handles() - 1;
  EXPECT_EQ(files.close(h), kOk);
  return outcome;
}

TEST(ExportSweep, AGridWithoutRowsOrColumnsDrawsTheSheetAlone) {
  // A header may say 0 rows or 0 columns: no cells, nodes or stations, and
  // nothing to read for them.
  for (const Kind& base : kKinds) {
    for (auto [ncols, nrows] : {std::pair{3, 0}, std::pair{0, 4}, std::pair{0, 0}}) {
      Kind k = base;
      k.ncols = ncols;
      k.nrows = nrows;
      SCOPED_TRACE(testing::Message() << k.name << " " << ncols << " x " << nrows);
      MemorySink sink;
      ScriptedConsole console;
      std::size_t open_after = 0;
      const int outcome = draw_into(k, sink, false, console, open_after);
      EXPECT_EQ(open_after, 0u);
      if (outcome == kKeepDrawing) {
        DxfDecoded d = decode_dxf(sink.bytes());
        ASSERT_TRUE(d.ok) << d.error;
        for (const DxfEntity& e : dxf_entities(d.groups)) {
          for (int c = 1; c <= 10; ++c)
            EXPECT_FALSE(e.type == "INSERT" && e.text(2) == cell_hatch_block(c)) << "a cell hatch on " << e.layer();
        }
      }
    }
  }
}

TEST(ExportSweep, EveryRefusedGroupStopsTheDrawingWithTheWriteError) {
  for (const Kind& k : kKinds) {
    for (bool binary : {false, true}) {
      std::size_t open_after = 0;
      RecordingSink recording;
      ScriptedConsole first;
      ASSERT_EQ(draw_into(k, recording, binary, first, open_after), kKeepDrawing) << k.name;
      MemorySink whole;
      ScriptedConsole second;
      ASSERT_EQ(draw_into(k, whole, binary, second, open_after), kKeepDrawing) << k.name;
      // Both encodings write the same groups in the same order, one write
      // each: ASCII refuses every one of them (but on the larger map sheets
      // every 7th between their first and last 50), binary every 5th.
      const std::size_t stride = binary ? 5 : recording.ends().size() > 3000 ? 7 : 1;
      for (std::uint64_t budget : refuse_each_write(recording.ends(), stride)) {
        SCOPED_TRACE(testing::Message() << k.name << (binary ? " binary" : " ASCII") << ", budget " << budget
                                        << " of " << whole.bytes().size());
        MemorySink sink;
        sink.fail_after(budget);
        ScriptedConsole console;
        ASSERT_EQ(draw_into(k, sink, binary, console, open_after), kDeleteDrawing);
        ASSERT_TRUE(shows(console, "Write error !"));
        ASSERT_EQ(sink.writes_after_refusal(), 0u);
        ASSERT_EQ(sink.bytes().size(), budget);
        ASSERT_TRUE(std::equal(sink.bytes().begin(), sink.bytes().end(), whole.bytes().begin()));
        ASSERT_EQ(open_after, 0u) << "a file the drawing opened stays open";
      }
    }
  }
}

// One full dispatch_export run of `k` on `files` (faults set by the caller).
void dispatch(const Kind& k, FileSystem& files, ScriptedConsole& console, bool binary) {
  console.record_frames = true;
  Screen screen(console);
  ExportShell shell{screen, files, OutputTarget{binary, false}, DrawingSettings{}, kTable};
  shell.settings.units_per_mm = 1;
  shell.settings.vert_units_per_mm = 1;
  ExportChoice choice;
  choice.result_name.assign("SWEEP.KRG");
  choice.output_path.assign("OUT.DXF");
  choice.result_form = k.form;
  dispatch_export(shell, choice);
}

TEST(ExportSweep, EveryRefusedFileWriteOrCloseLeavesNoOutputAndNoOpenFile) {
  for (const Kind& k : kKinds) {
    // The file sink writes these small drawings in one piece at its flush;
    // the contour map also writes "isol.tmp" contour by contour.
    for (bool binary : {false, true}) {
      MemoryFileSystem counting_inner;
      put_inputs(counting_inner, k);
      FaultyFileSystem counting(counting_inner);
      ScriptedConsole clean;
      dispatch(k, counting, clean, binary);
      ASSERT_TRUE(counting_inner.contents("OUT.DXF").has_value()) << k.name;
      ASSERT_FALSE(shows(clean, "Write error !")) << k.name;
      const int writes = counting.calls(FileOp::write), closes = counting.calls(FileOp::close);
      ASSERT_GT(writes, 0);

      for (FileOp op : {FileOp::write, FileOp::close}) {
        for (int call = 1; call <= (op == FileOp::write ? writes : closes); ++call) {
          SCOPED_TRACE(testing::Message() << k.name << (binary ? " binary" : " ASCII") << ", refused "
                                          << (op == FileOp::write ? "write " : "close ") << call);
          MemoryFileSystem inner;
          put_inputs(inner, k);
          FaultyFileSystem files(inner);
          files.fail_call(op, call);
          ScriptedConsole console;
          dispatch(k, files, console, binary);
          ASSERT_EQ(inner.open_handles(), 0u) << "a file stays open";
          const bool kept = inner.contents("OUT.DXF").has_value();
          // A refused close of a file only read from loses nothing: the
          // drawing is kept.  Every other refusal is a write error.
          if (kept) {
            ASSERT_EQ(op, FileOp::close);
            ASSERT_FALSE(shows(console, "Write error !"));
            ASSERT_EQ(inner.contents("OUT.DXF"), counting_inner.contents("OUT.DXF"));
          } else {
            ASSERT_TRUE(shows(console, "Write error !"));
          }
          if (op == FileOp::write) {
            ASSERT_FALSE(kept);
          }
          if (op == FileOp::close && call == closes) {
            ASSERT_FALSE(kept) << "the output's own close";
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vrk::test
