// Sheets beyond what a drawing can hold, through the export from file to
// file that both front ends share (dispatch_export on the memory file
// system): the results that once drew grid lines without end are refused
// as "Drawing too large !" before anything is written, and over origins,
// steps and extents from 1e-30 to 1e38 of both signs every drawing is
// either refused so or ends within the size its grid lines predict.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "blockmap/block_map.h"
#include "contour/contour_map.h"
#include "drawing/map_grid.h"
#include "drawing/map_parameters.h"
#include "profile/profile_export.h"
#include "profile/profile_parameters.h"
#include "results/profile_result.h"
#include "screen/scripted_console.h"
#include "shell/export_loop.h"
#include "tests/support/dxf_groups.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/model_file_writer.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/screen_cells.h"
#include "tests/support/screen_export.h"

namespace vrk::test {
namespace {

// Every drawing of the result's kind with the answers of its form at one
// unit per mm along and up: the first variable, the main contours alone.
ExportReport answered_export(ExportContext& c, const ExportAnswers&) {
  const bool block = c.header.form == ResultForm::block_result;
  if (!is_profile_kind(c.header.drawing_kind)) {
    const MapFormAnswer answer{1, FixedText<60>("Far"), {}, 1};
    return block ? draw_block_map(c, answer) : draw_contour_map(c, answer);
  }
  ProfileParameters p;
  p.variable_choice = 1;
  p.title.assign("Far");
  p.units_per_mm = p.vert_units_per_mm = 1;
  return block ? draw_block_profile(c, p) : draw_point_profile(c, p);
}
// The one export for both forms, profiles and maps.
const std::array<ExportRow, 4> kTable = [] {
  std::array<ExportRow, 4> rows{};
  std::size_t k = 0;
  for (const ResultForm form : {ResultForm::block_result, ResultForm::point_result})
    for (const bool profile : {true, false}) rows[k++] = {form, profile, ExportQuestion::map_form, answered_export};
  return rows;
}();


struct Message {
  std::string line1, line2;
};

std::string trimmed(std::string s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The two lines of every message box the frames show.
std::vector<Message> messages_of(const ScriptedConsole& console) {
  std::vector<Message> out;
  for (const CellArray& f : console.frames) {
    const std::string title = cell_text(f, 7, 21, 44);
    if (title.find("ERROR  :") == std::string::npos && title.find("WARNING :") == std::string::npos) continue;
    out.push_back({trimmed(cell_text(f, 9, 23, 40)), trimmed(cell_text(f, 10, 23, 40))});
  }
  return out;
}

// What one export of `result` left: the messages it showed and the
// drawing, with every write past `budget` bytes refused (the drawing and
// the contour points together), so that a drawing without end stops.
struct Outcome {
  std::vector<Message> messages;
  std::optional<MemoryFileSystem::Bytes> drawing;
  std::vector<std::string> names;
  std::size_t open_handles = 0;
  bool past_budget = false;  // a write was refused for the budget
};
Outcome export_of(const std::vector<std::uint8_t>& result, ResultForm form, std::uint64_t budget, bool binary,
                  const std::optional<MemoryFileSystem::Bytes>& earlier = {}) {
  MemoryFileSystem inner;
  inner.put("R.KRG", result.data(), result.size());
  const auto model = model_file_bytes(simple_model(3, 1, 6));
  inner.put("TEST.MDL", {model.begin(), model.end()});
  if (earlier) inner.put("OUT.DXF", *earlier);
  FaultyFileSystem files(inner);
  files.fail_writes_after(budget);
  Outcome o;
  ScriptedConsole console;
  console.record_frames = true;
  Screen screen(console);
  DrawingSettings settings;
  settings.units_per_mm = settings.vert_units_per_mm = 1;
  NoQuestions answered;
  ExportShell shell{screen, files, OutputTarget{binary, false}, settings, kTable, &answered};
  ExportChoice choice{FileName("R.KRG"), {}, FixedText<30>("OUT.DXF"), form};
  dispatch_export(shell, choice);
  o.messages = messages_of(console);
  o.drawing = inner.contents("OUT.DXF");
  o.names = inner.names();
  o.open_handles = inner.open_handles();
  o.past_budget = files.refused_any();
  return o;
}

bool showed(const Outcome& o, std::string_view line1, std::string_view line2) {
  for (const Message& m : o.messages)
    if (m.line1 == line1 && m.line2 == line2) return true;
  return false;
}

TEST(SheetBounds, TheResultsThatDrewWithoutEndAreRefusedWithNoFile) {
  const MemoryFileSystem::Bytes earlier{'o', 'l', 'd'};
  const std::vector<NamedResult> results = far_out_results();
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[2].bytes.size(), 554u);
  EXPECT_EQ(results[2].bytes[8], 0) << "the zero byte of the area name";
  for (const NamedResult& r : results) {
    for (bool binary : {false, true}) {
      SCOPED_TRACE(testing::Message() << r.what << (binary ? ", binary" : ", ASCII"));
      const ResultForm form = r.bytes[3] == 'P' ? ResultForm::point_result : ResultForm::block_result;
      // A sheet of 40 x 40 cells is far less than this; a drawing without
      // end meets it at once.
      const Outcome o = export_of(r.bytes, form, 1u << 20, binary, earlier);
      EXPECT_TRUE(showed(o, "Drawing too large !", "Too far out to tell its lines apart"));
      EXPECT_FALSE(showed(o, "Write error !", "Maybe, disk full"));
      EXPECT_FALSE(o.past_budget);
      EXPECT_EQ(o.drawing, earlier);
      EXPECT_EQ(o.names, (std::vector<std::string>{"/mem/OUT.DXF", "/mem/R.KRG", "/mem/TEST.MDL"}));
      EXPECT_EQ(o.open_handles, 0u);
    }
  }
}

// Values from 1e-30 to 1e38 and 0, picked with either sign by a fixed
// sequence, so that every run tries the same headers.
class Picks {
 public:
  float signed_of(std::initializer_list<float> values) {
    const float v = of(values);
    return next() % 2 == 0 ? v : -v;
  }
  float of(std::initializer_list<float> values) { return values.begin()[next() % values.size()]; }
  std::uint64_t next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return state_ >> 33;
  }

 private:
  std::uint64_t state_ = 23;
};

struct Kind {
  const char* name;
  ResultForm form;
  DrawingKind drawing;
  int ncols, nrows;
};
const Kind kKinds[] = {
    {"block map", ResultForm::block_result, kMapOfVariable, 3, 3},
    {"cross-section", ResultForm::block_result, kCrossSection, 3, 3},
    {"contour map", ResultForm::point_result, kMapOfVariable, 4, 4},
    {"block profile", ResultForm::block_result, kProfileAlongX, 6, 1},
    {"point profile", ResultForm::point_result, kProfileAlongX, 6, 1},
};

// The plot area the export of `h` draws its sheet over, the grid steps of
// that sheet and whether the export draws it.
struct PlotArea {
  float left = 0, right = 0, bottom = 0, top = 0;
  long long across_step = 100, up_step = 100;
  SheetBounds bounds = SheetBounds::within;
};
PlotArea plot_area(const ResultHeader& h, const std::vector<std::uint8_t>& bytes) {
  DrawingSettings s;
  s.units_per_mm = s.vert_units_per_mm = 1;
  PlotArea a;
  if (is_profile_kind(h.drawing_kind)) {
    MemoryFileSystem files;
    files.put("R.KRG", bytes.data(), bytes.size());
    FileHandle f;
    ResultHeader read;
    ProfileResult r;
    EXPECT_EQ(files.open("R.KRG", OpenMode::read, f), Status::ok);
    EXPECT_EQ(read_result_header(files, f, h.form, read), Status::ok);
    EXPECT_EQ(read_profile_result(files, f, read, 1, 1, 1, r), Status::ok);
    EXPECT_EQ(files.close(f), Status::ok);
    a = {r.profile_start, r.profile_end, r.axis_bottom, r.axis_top, 50, 25};
  } else if (h.form == ResultForm::point_result) {
    const ContourSheetGeometry g = contour_sheet_geometry(h, s);
    a = {g.grid_left, g.grid_right, g.grid_bottom, g.grid_top};
    const WorkingCounts n = working_counts(h, g);
    if (n.ncols >= 3 && n.nrows >= 3 && !inner_nodes_told_apart(g, n)) a.bounds = SheetBounds::too_far_out;
  } else {
    const MapGrid g =
        map_grid(h, s, static_cast<float>(h.ncols) * h.col_step, static_cast<float>(h.nrows) * h.row_step);
    a = {g.grid_left, g.grid_right, g.grid_bottom, g.grid_top};
  }
  const SheetBounds sheet = sheet_bounds(a.left, a.right, a.bottom, a.top, a.across_step, a.up_step);
  if (sheet != SheetBounds::within) a.bounds = sheet;
  return a;
}

// Whatever a sheet draws besides its coordinate grid (prologue, tables,
// blocks, frame, legend, a few cells or stations and six data points) is
// far less than a mebibyte; each grid line is three LINEs and at most two
// TEXTs, none of them 512 bytes long.
constexpr std::uint64_t kBesidesTheGrid = 1u << 20;
constexpr std::uint64_t kPerGridLine = 3 * 512 + 2 * 512;

TEST(SheetBounds, EveryDrawingIsRefusedOrEndsWithinTheSizeItsGridPredicts) {
  Picks pick;
  const std::initializer_list<float> positions = {0, 1e-30f, 1e-3f, 1, 1e3f, 1e6f, 1e8f, 4e9f, 1e20f, 1e38f};
  const std::initializer_list<float> steps = {1e-30f, 1e-3f, 1, 1e3f, 3e4f, 1e20f, 1e38f};
  const std::initializer_list<float> extents = {1e-30f, 1e-3f, 1, 1e3f, 1e5f, 1e20f, 1e38f};
  int refused = 0, drawn = 0, ended_early = 0;
  for (int n = 0; n < 500; ++n) {
    const Kind& k = kKinds[n % 5];
    ResultHeader h = sample_result_header(k.form);
    h.drawing_kind = k.drawing;
    h.ncols = static_cast<std::int16_t>(k.ncols);
    h.nrows = static_cast<std::int16_t>(k.nrows);
    h.origin_x = pick.signed_of(positions);
    h.origin_y = pick.signed_of(positions);
    h.origin_z = pick.signed_of(positions);
    h.col_step = pick.signed_of(steps);
    h.row_step = pick.signed_of(steps);
    h.grid_width = k.form == ResultForm::point_result ? pick.signed_of(extents) : 0;
    h.grid_height = k.form == ResultForm::point_result ? pick.signed_of(extents) : 0;
    // A profile's vertical axis runs between the first two bounds.
    ClassBreaks& axis = h.class_sets[0];
    if (is_profile_kind(k.drawing)) {
      axis.bounds[0] = pick.signed_of(positions);
      axis.bounds[1] = axis.bounds[0] + pick.signed_of(extents);
    }
    std::vector<ResultRecord> records;
    for (int i = 1; i <= k.ncols; ++i)
      for (int j = 1; j <= k.nrows; ++j) records.push_back(record_at(i, j, 150.0f * static_cast<float>(i + j)));
    const std::vector<std::uint8_t> bytes = result_file_bytes(h, records);

    const PlotArea a = plot_area(h, bytes);
    const SheetBounds bounds = a.bounds;
    const SheetGridLines lines = sheet_grid_lines(a.left, a.right, a.bottom, a.top, a.across_step, a.up_step);
    const double predicted = lines.across.count + lines.up.count;
    const bool binary = n % 2 == 1;
    SCOPED_TRACE(testing::Message() << n << ": " << k.name << (binary ? " binary" : " ASCII") << " origin "
                                    << h.origin_x << ", " << h.origin_y << ", " << h.origin_z << " steps "
                                    << h.col_step << ", " << h.row_step << " extent " << h.grid_width << ", "
                                    << h.grid_height << " axis " << axis.bounds[0] << " .. " << axis.bounds[1]
                                    << ": plot area " << a.left << " .. " << a.right << " by " << a.bottom
                                    << " .. " << a.top << ", " << predicted << " grid lines");
    // The table keeps the drawings it lets through small.
    ASSERT_LE(bounds == SheetBounds::within ? predicted : 0, 20000);
    const std::uint64_t bound =
        kBesidesTheGrid + kPerGridLine * static_cast<std::uint64_t>(bounds == SheetBounds::within ? predicted : 0);
    const Outcome o = export_of(bytes, k.form, bound, binary);
    EXPECT_EQ(o.open_handles, 0u);
    EXPECT_FALSE(o.past_budget) << "past " << bound << " bytes";
    if (bounds != SheetBounds::within) {
      ++refused;
      EXPECT_TRUE(showed(o, "Drawing too large !", sheet_bounds_cause(bounds)));
      EXPECT_FALSE(showed(o, "Write error !", "Maybe, disk full"));
      EXPECT_FALSE(o.drawing.has_value());
      continue;
    }
    // A contour map whose extents are not those of its nodes (the extent
    // over the step outside 1 to the node count) can give its frame a
    // value, or a contour a crossing, beyond single precision, which no
    // group can hold: the drawing ends early as a failed write, well within
    // its size, and is not kept.
    auto nodes_span = [](float extent, float step, int nodes) {
      const double r = static_cast<double>(extent) / step;
      return r >= 1 && r <= nodes;
    };
    const bool odd_grid = k.form == ResultForm::point_result && !is_profile_kind(k.drawing) &&
                          !(nodes_span(h.grid_width, h.col_step, k.ncols) &&
                            nodes_span(h.grid_height, h.row_step, k.nrows));
    if (odd_grid && !o.drawing && showed(o, "Write error !", "Maybe, disk full")) {
      ++ended_early;
      continue;
    }
    ++drawn;
    EXPECT_TRUE(o.messages.empty()) << o.messages.front().line1;
    ASSERT_TRUE(o.drawing.has_value());
    const DxfDecoded d = decode_dxf(*o.drawing);
    ASSERT_TRUE(d.ok) << d.error;
    int grid_lines = 0;
    for (const DxfEntity& l : select(dxf_entities(d.groups), "LINE", "GRI")) grid_lines += l.text(6) == "BYLAYER";
    EXPECT_EQ(grid_lines, predicted);
  }
  // Both outcomes are tried many times over.
  EXPECT_GT(refused, 100);
  EXPECT_GT(drawn, 100);
  EXPECT_LT(ended_early, 5);
}

}  // namespace
}  // namespace vrk::test
