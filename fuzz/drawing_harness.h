#pragma once
// The common frame of the drawing targets: the fuzzed bytes as the result
// file, its header read as vrkacad reads it, a small fixed model data file
// under the name the header gives, a scripted screen and a memory sink.
// After the drawing: a complete drawing is well-formed DXF, nothing is
// written after a refused write, and no file stays open.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "dxf/byte_sink.h"
#include "drawing/drawing_settings.h"
#include "dxf/memory_sink.h"
#include "fuzz/fuzz_support.h"
#include "drawing/export.h"
#include "results/result_header.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/model_file_writer.h"

namespace vrk::fuzz {

// Grids beyond this many cells or nodes only cost time, not new paths.
inline constexpr long kMaxGridCells = 4096;
// Sheets of many metres (at one unit per mm) write hundreds of megabytes of
// coordinate grid, one line per 100 mm: sound, but slow.  NaN extents still
// pass.
inline constexpr float kMaxSheetExtent = 2.0e5f;
// A drawing past this size meets a full disk, which tries the failure
// paths on the way.
inline constexpr std::uint64_t kSinkBudget = 8u << 20;

// Whether the drawing of `header` stays within the limits above: the grid
// by its cell count, the sheet by the grid's extent (and, for point
// results, the frame's).  A profile's vertical axis spans class bounds, so
// for profiles these count too.
inline bool small_drawing(const ResultHeader& header, bool profile = false) {
  auto within = [](float extent) { return !(std::fabs(extent) > kMaxSheetExtent); };
  if (profile) {
    for (const ClassBreaks& set : header.class_sets)
      for (float bound : set.bounds)
        if (!within(bound)) return false;
  }
  return static_cast<long>(header.ncols) * header.nrows <= kMaxGridCells &&
         within(static_cast<float>(header.ncols) * header.col_step) &&
         within(static_cast<float>(header.nrows) * header.row_step) && within(header.grid_width) &&
         within(header.grid_height);
}

// Runs `draw(context)` on the result in `data` when its header reads and
// its grid is small.  `form` is required of the result (the export table
// hands each form to its own exports).
template <typename Draw>
void run_drawing(const std::uint8_t* data, std::size_t size, ResultForm form, Draw&& draw) {
  test::MemoryFileSystem files;
  files.put("R.KRG", data, size);
  FileHandle h;
  VRK_FUZZ_CHECK(!failed(files.open("R.KRG", OpenMode::read, h)));
  std::optional<ResultForm> found;
  ResultHeader header;
  if (failed(read_result_form(files, h, found)) || found != form || failed(files.seek(h, 0)) ||
      failed(read_result_header(files, h, form, header)) ||
      !small_drawing(header, is_profile_kind(header.drawing_kind))) {
    (void)files.close(h);
    return;
  }
  static const std::vector<unsigned char> model = test::model_file_bytes(test::simple_model(3, 1, 4));
  if (!header.model_file.is_blank()) files.put(header.model_file.trimmed(), Bytes(model.begin(), model.end()));

  MemorySink sink;
  sink.fail_after(kSinkBudget);
  OutputTarget target{size % 2 == 1, size % 3 == 1};
  DxfWriter w{sink, target};
  DrawingSettings settings;
  settings.units_per_mm = 1;
  settings.vert_units_per_mm = 1;
  settings.scale_text.assign("  Scale 1 : 1000");
  settings.arrow_text_1.assign("North");
  ExportContext context{files, w, settings, header, h};
  const ExportReport report = draw(context, static_cast<std::int32_t>(1 + size % 5));
  const Status outcome = report.status;
  // A drawing is complete or says why not.
  VRK_FUZZ_CHECK(failed(outcome) == (report.cause != ExportCause::none));
  VRK_FUZZ_CHECK(sink.writes_after_refusal() == 0);
  if (!failed(outcome)) VRK_FUZZ_CHECK(well_formed_drawing(sink.bytes()));
  VRK_FUZZ_CHECK(!failed(files.close(h)));
  VRK_FUZZ_CHECK(files.open_handles() == 0);
}

}  // namespace vrk::fuzz
