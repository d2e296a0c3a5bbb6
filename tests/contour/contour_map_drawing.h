#pragma once
// A whole contour map drawn from a result file into memory, for the tests
// of the map and of its levels on several threads.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "contour/contour_map.h"
#include "dxf/memory_sink.h"
#include "screen/scripted_console.h"
#include "screen/screen.h"
#include "tests/contour/contour_test_helpers.h"
#include "tests/support/dxf_drawing.h"
#include "tests/support/model_file_writer.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/status_printer.h"
#include "tests/support/work_directory.h"
#include "tests/support/screen_export.h"

namespace vrk::test {

// The counts are narrowed to 16 bits, so each must be at most 32767.
inline ResultHeader point_header(int ncols, int nrows) {
  ResultHeader h = sample_result_header(ResultForm::point_result);
  h.ncols = static_cast<std::int16_t>(ncols);
  h.nrows = static_cast<std::int16_t>(nrows);
  return h;
}

struct Drawing {
  Status outcome = Status::failed;
  ExportCause cause = ExportCause::none;
  std::vector<std::uint8_t> bytes;
  std::vector<DxfEntity> entities;
  std::vector<Polyline> lines;
  std::int32_t help_topic = 0;
  std::vector<int> sounds;
  std::vector<std::string> files_left;  // the directory's names afterwards
};

struct Job {
  ResultHeader header = point_header(10, 8);
  std::vector<ResultRecord> records;
  // Used only when drawing from records, and written under the name in header.model_file. With
  // result_path set, the model data comes from model_path.
  std::optional<ModelFileLayout> model;
  std::string result_path;  // a result file to draw instead of the records
  std::string model_path;
  MapFormAnswer answer{1, FixedText<60>("Test area. Map of V."), FixedText<60>(), 3};
  // The vertical scale matters for cross-sections only: for a map contour_sheet_geometry replaces
  // it with units_per_mm, so 3 beside 10 becomes 10.
  float units_per_mm = 1, vert_units_per_mm = 1;
  bool binary = false;
  bool upright_labels = false, label_gaps = false, level_elevation = false;
  bool windows_cyrillic = false;
  int threads = 1;
};

inline Drawing draw(Job job) {
  Drawing d;
  ScratchDir dir;
  if (job.result_path.empty()) {
    write_result_file(dir.file("MAP.KRP"), job.header, job.records);
    if (job.model) dir.write(job.header.model_file.str(), model_file_bytes(*job.model));
  } else {
    std::ifstream in(job.result_path, std::ios::binary);
    dir.write("MAP.KRP", {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  }
  PosixFileSystem files;
  const std::string home = enter_directory(files, dir.path());
  FileHandle result;
  EXPECT_EQ(files.open("MAP.KRP", OpenMode::read, result), Status::ok);
  EXPECT_EQ(read_result_header(files, result, ResultForm::point_result, job.header), Status::ok);
  if (!job.model_path.empty()) {
    std::ifstream in(job.model_path, std::ios::binary);
    dir.write(job.header.model_file.str(), {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  }

  ScriptedConsole console;
  Screen screen(console);
  MemorySink sink;
  OutputTarget target{job.binary, job.windows_cyrillic};
  DxfWriter w{sink, target};
  DrawingSettings settings;
  settings.units_per_mm = job.units_per_mm;
  settings.vert_units_per_mm = job.vert_units_per_mm;
  settings.scale_text.assign("  Scale 1 : 1000");
  settings.arrow_text_1.assign("North");
  settings.upright_labels = job.upright_labels;
  settings.label_gaps = job.label_gaps;
  settings.level_elevation = job.level_elevation;
  settings.threads = job.threads;
  const ExportReport report =
      draw_on_screen(screen, draw_contour_map, ExportContext{files, w, settings, job.header, result}, job.answer);
  d.outcome = report.status;
  d.cause = report.cause;
  EXPECT_EQ(files.close(result), Status::ok);
  EXPECT_EQ(files.change_directory(home), Status::ok);
  d.bytes = sink.bytes();
  const DxfDecoded decoded = decode_dxf(d.bytes);
  EXPECT_TRUE(decoded.ok) << decoded.error;
  d.entities = dxf_entities(decoded.groups);
  d.lines = polylines(d.entities);
  d.help_topic = screen.help_topic;
  d.sounds = console.sounds;
  d.files_left = dir.names();
  if (const char* keep = std::getenv("VRK_KEEP_CONTOUR_DRAWING")) {
    std::ofstream out(keep, std::ios::binary);
    out.write(reinterpret_cast<const char*>(d.bytes.data()), static_cast<std::streamsize>(d.bytes.size()));
  }
  return d;
}

}  // namespace vrk::test
