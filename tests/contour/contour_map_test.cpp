#include "contour/contour_map.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "screen/scripted_console.h"
#include "screen/screen.h"
#include "tests/contour/contour_map_drawing.h"
#include "tests/contour/contour_test_helpers.h"
#include "tests/support/dxf_drawing.h"
#include "tests/support/ezdxf_reader.h"
#include "tests/support/model_file_writer.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/status_printer.h"
#include "tests/support/work_directory.h"

namespace vrk::test {
namespace {

TEST(ContourSheetGeometry, FrameFromTheExtentAndFirstNodeHalfACellOutside) {
  ResultHeader h = point_header(12, 10);
  h.origin_x = 1000;
  h.origin_y = 2000;
  h.col_step = h.row_step = 10;
  h.grid_width = 90;
  h.grid_height = 100;
  DrawingSettings s;
  s.units_per_mm = 10;
  s.vert_units_per_mm = 3;  // a map is drawn at one scale
  ContourSheetGeometry g = contour_sheet_geometry(h, s);
  EXPECT_EQ(s.vert_units_per_mm, 10);
  EXPECT_EQ(g.cell_width, 1);
  EXPECT_EQ(g.grid_left, 100);
  EXPECT_EQ(g.grid_bottom, 200);
  EXPECT_EQ(g.first_x, 99.5f);
  EXPECT_EQ(g.first_y, 199.5f);
  EXPECT_EQ(g.grid_right, 109);
  EXPECT_EQ(s.grid_left, 100);
  EXPECT_EQ(s.grid_right, 109);
  // 99.5 + 10 x 1 = 109.5 lies beyond 109: the twelfth column is dropped.
  // The rows: 199.5 + 8 = 207.5 is inside 300.
  EXPECT_EQ(working_counts(h, g).ncols, 11);
  EXPECT_EQ(working_counts(h, g).nrows, 10);
  h.grid_width = 100;
  g = contour_sheet_geometry(h, s);
  EXPECT_EQ(working_counts(h, g).ncols, 12);

  // A cross-section starts at 0 and at origin_z, at its own vertical scale.
  h.drawing_kind = kCrossSection;
  h.origin_z = 50;
  s.vert_units_per_mm = 5;
  g = contour_sheet_geometry(h, s);
  EXPECT_EQ(s.vert_units_per_mm, 5);
  EXPECT_EQ(g.grid_left, 0);
  EXPECT_EQ(g.grid_bottom, 10);
  EXPECT_EQ(g.first_x, -0.5f);
  EXPECT_EQ(g.first_y, 9);
  EXPECT_EQ(g.cell_height, 2);
}

TEST(ValueGrid, OuterNodesMoveOntoTheFrameWithInterpolatedValues) {
  ContourSheetGeometry g;
  g.cell_width = g.cell_height = 1;
  g.grid_left = 100;
  g.grid_right = 103;  // the last column stood at 103.5
  g.grid_bottom = 200;
  g.grid_top = 202.25f;  // the last row stood at 202.5
  g.first_x = 99.5f;
  g.first_y = 199.5f;
  ValueGrid grid;
  ASSERT_EQ(grid.allocate(5, 4), Status::ok);
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 4; ++j) grid.z(i, j) = static_cast<float>(10 * i + j);
  grid.z(2, 3) = kMissingValue;  // its frame neighbour (1, 3) loses its value
  place_nodes_on_frame(grid, g);
  EXPECT_EQ(grid.x()[0], 100);
  EXPECT_EQ(grid.x()[1], 100.5f);
  EXPECT_EQ(grid.x()[4], 103);
  EXPECT_EQ(grid.y()[0], 200);
  EXPECT_EQ(grid.y()[3], 202.25f);
  // Columns first: (1, j) the mean of columns 1 and 2, (5, j) halfway
  // between columns 4 and 5.
  EXPECT_EQ(grid.z(1, 2), 17);
  EXPECT_EQ(grid.z(1, 3), kMissingValue);
  EXPECT_EQ(grid.z(5, 2), 47);
  // Rows: (i, 1) the mean of rows 1 and 2; (i, 4) a quarter from row 3
  // (a = 0.25 to row 3's weight... the frame lies 0.25 below row 4).
  EXPECT_EQ(grid.z(3, 1), 31.5f);
  EXPECT_EQ(grid.z(3, 4), (33.0f * 0.25f + 34.0f * 0.75f) / 1);
  // The corner takes both.
  EXPECT_EQ(grid.z(1, 1), ((11.0f + 21.0f) / 2 + (12.0f + 22.0f) / 2) / 2);
}

TEST(ValueGrid, NodesOnALevelAreNudgedOnce) {
  ValueGrid grid;
  ASSERT_EQ(grid.allocate(2, 2), Status::ok);
  grid.z(1, 1) = 20;
  grid.z(1, 2) = 21;
  grid.z(2, 1) = kMissingValue;
  grid.z(2, 2) = 10;
  ContourLevelList levels;
  levels.levels[levels.count++] = {10, 1};
  levels.levels[levels.count++] = {20, 1};
  levels.levels[levels.count++] = {20 * 1.00002f, 0};
  nudge_nodes_off_levels(grid, levels);
  EXPECT_EQ(grid.z(1, 1), 20 * 1.00002f);
  EXPECT_EQ(grid.z(1, 2), 21);
  EXPECT_EQ(grid.z(2, 1), kMissingValue);
  EXPECT_EQ(grid.z(2, 2), 10 * 1.00002f);
}

TEST(LevelValueSet, AnswersAsTheComparisonWithEveryLevel) {
  const float inf = INFINITY, nan = std::nanf(""), tiny = std::numeric_limits<float>::denorm_min();
  const float least_normal = std::numeric_limits<float>::min();
  ContourLevelList tricky;
  for (float v : {0.0f, tiny, -3 * tiny, least_normal, 1.0f, -2.5f, 100.0f, 1.0e-30f, FLT_MAX, -inf, nan})
    tricky.levels[static_cast<std::size_t>(tricky.count++)] = {v, 0};
  ContourLevelList negative_zero;
  negative_zero.levels[static_cast<std::size_t>(negative_zero.count++)] = {-0.0f, 1};
  ClassBreaks ten;
  ten.count = 10;
  for (int c = 0; c < 10; ++c) ten.bounds[static_cast<std::size_t>(c)] = 80.0f + 90.0f * static_cast<float>(c);
  const ContourLevelList dense = build_contour_levels(ten, 7);
  ASSERT_EQ(dense.count, kMaxContourLevels);

  for (const ContourLevelList* levels : std::vector<const ContourLevelList*>{&tricky, &negative_zero, &dense}) {
    const LevelValueSet set(*levels);
    std::vector<float> probes = {0.0f, -0.0f, tiny, -tiny, 2 * tiny, least_normal, -least_normal, inf, -inf, nan,
                                 -nan, 1.0e-30f, 7.0f, -FLT_MAX};
    for (int l = 0; l < levels->count; ++l) {
      const float v = levels->levels[static_cast<std::size_t>(l)].value;
      probes.insert(probes.end(), {v, -v, std::nextafter(v, inf), std::nextafter(v, -inf), v * 1.00002f});
    }
    for (float z : probes) {
      bool equal = false;
      for (int l = 0; l < levels->count; ++l) equal |= z == levels->levels[static_cast<std::size_t>(l)].value;
      EXPECT_EQ(set.holds(z), equal) << z << " among " << levels->count;
    }
  }
  // By hand: 0 and -0 are one value, a value that is not a number is no
  // level even where a level is not a number, and one unit in the last
  // place off a level is off it.
  const LevelValueSet set(tricky), minus(negative_zero);
  EXPECT_TRUE(set.holds(-0.0f));
  EXPECT_TRUE(minus.holds(0.0f));
  EXPECT_TRUE(set.holds(-3 * tiny));
  EXPECT_FALSE(set.holds(-tiny));
  EXPECT_FALSE(set.holds(nan));
  EXPECT_TRUE(set.holds(-inf));
  EXPECT_FALSE(set.holds(inf));
  EXPECT_FALSE(set.holds(std::nextafter(1.0f, 2.0f)));
  EXPECT_FALSE(set.holds(std::nextafter(100.0f, 0.0f)));
}

// ---- Whole drawings ----------------------------------------------------------------


int lines_on(const Drawing& d, const std::string& layer) {
  int n = 0;
  for (const Polyline& p : d.lines) n += p.layer == layer;
  return n;
}

// Columns at 50, 150, .. 950: after the frame moves, the first column holds
// 100 and the last 900 (both nudged just above), so the main levels 200 ..
// 900 and the two additional levels of each interval from 100 to 900 have
// one contour each; 100 and the levels outside have none.
std::vector<ResultRecord> columns_rising() {
  std::vector<ResultRecord> r;
  for (int i = 1; i <= 10; ++i)
    for (int j = 1; j <= 8; ++j) r.push_back(record_at(i, j, static_cast<float>(100 * i - 50)));
  return r;
}

TEST(ContourMap, PointMapIsACompleteDrawingWithMainAndAdditionalContours) {
  for (bool binary : {false, true}) {
    Job job;
    job.records = columns_rising();
    job.model = simple_model(2, 1, 3);
    job.binary = binary;
    Drawing d = draw(job);
    ASSERT_EQ(d.outcome, Status::ok);
    // The legend has one sample of each kind.
    EXPECT_EQ(lines_on(d, "ISO1"), 8 + 1) << binary;
    EXPECT_EQ(lines_on(d, "ISO2"), 16 + 1) << binary;
    for (const Polyline& p : d.lines) EXPECT_FALSE(p.closed);
    EXPECT_EQ(count(d.entities, "INSERT", "FAC"), 3u + 1u);  // the points and the legend's symbol
    EXPECT_EQ(count(d.entities, "TEXT", "ISON"), 0u);       // 10 mm cells: windows of 35 points
    const EzdxfReport r = ezdxf_read(d.bytes);
    EXPECT_TRUE(r.ok) << r.output;
    EXPECT_EQ(r.count("POLYLINE"), 8 + 1 + 16 + 1);
    EXPECT_EQ(r.binary, binary);
    EXPECT_EQ(d.help_topic, kContourMapHelpTopic);
    EXPECT_EQ(d.sounds, std::vector<int>{1});
    // The scratch file is gone with the tracing.
    EXPECT_EQ(d.files_left, (std::vector<std::string>{"MAP.KRP", "TEST.MDL"}));
  }
}

TEST(ContourMap, CrossSectionHasTheSameContoursOnItsOwnSheet) {
  Job job;
  job.header.drawing_kind = kCrossSection;
  job.header.origin_z = 100;
  job.records = columns_rising();
  job.vert_units_per_mm = 2;
  Drawing d = draw(job);
  ASSERT_EQ(d.outcome, Status::ok);
  EXPECT_EQ(lines_on(d, "ISO1"), 9);
  EXPECT_EQ(lines_on(d, "ISO2"), 17);
  // Rows at the vertical scale from origin_z: the frame from 50 to 80.
  for (const Polyline& p : d.lines) {
    if (p.vertices.size() == 3) continue;  // the legend samples
    for (const Vertex& v : p.vertices) {
      EXPECT_GE(v.y, 50);
      EXPECT_LE(v.y, 80);
      EXPECT_GE(v.x, 0);
      EXPECT_LE(v.x, 80);
    }
  }
  const EzdxfReport r = ezdxf_read(d.bytes);
  EXPECT_TRUE(r.ok) << r.output;
  // The help page names the drawing made; no scratch file is left.
  EXPECT_EQ(d.help_topic, kContourSectionHelpTopic);
  EXPECT_EQ(d.files_left, std::vector<std::string>{"MAP.KRP"});
}

TEST(ContourMap, LegendReplacesClassesAndConditions) {
  Job job;
  job.records = columns_rising();
  Drawing d = draw(job);
  ASSERT_EQ(d.outcome, Status::ok);
  std::vector<std::string> texts;
  for (const DxfEntity& t : select(d.entities, "TEXT")) texts.push_back(t.text(1));
  auto has = [&](const std::string& s) { return std::find(texts.begin(), texts.end(), s) != texts.end(); };
  EXPECT_TRUE(has("        LEGEND :"));
  EXPECT_TRUE(has("- main (inscribed)"));
  EXPECT_TRUE(has("- additional contours"));
  EXPECT_TRUE(has(" - data points"));
  for (const std::string& t : texts) EXPECT_EQ(t.find("CONDITIONS"), std::string::npos);
  EXPECT_EQ(count(d.entities, "INSERT", "HAT"), 0u);
  // The main sample is 0.4 mm wide, the additional one 0.
  std::vector<double> widths;
  for (const Polyline& p : d.lines)
    if (p.vertices.size() == 3 && p.vertices[0].layer == p.layer) widths.push_back(p.width);
  EXPECT_NE(std::find(widths.begin(), widths.end(), static_cast<double>(0.4f)), widths.end());
}

TEST(ContourLegend, RowsSamplesAndSymbolInPlace) {
  // Sheet right edge 400 and map top 250: the legend column starts at
  // xL = 275, its base line at yL = 257.
  DrawingSettings s;
  s.sheet_right = 400;
  s.map_top = 250;
  MapSheetInputs in;
  in.quantity_name.assign("V");
  in.quantity_units.assign("ppm");
  const std::string caption(quantity_caption(in).trimmed());
  auto row = [](const char* layer, float x, float y, float height, const std::string& t) {
    return std::vector<DxfGroup>{text(0, "TEXT"), text(8, layer), real(10, x), real(20, y), real(40, height),
                                 text(1, t)};
  };
  auto sample = [](const char* layer, float width, std::initializer_list<std::pair<float, float>> at) {
    std::vector<DxfGroup> g{text(0, "POLYLINE"), integer(66, 1), text(8, layer), integer(62, 5),
                            real(40, width),     real(41, width)};
    for (auto [x, y] : at) g.insert(g.end(), {text(0, "VERTEX"), text(8, layer), real(10, x), real(20, y)});
    g.push_back(text(0, "SEQEND"));
    return g;
  };
  std::vector<DxfGroup> expected;
  for (const std::vector<DxfGroup>& part :
       {row("BOR", 320, 279, 4, "        LEGEND :"), row("BOR", 325, 272, 3.5f, caption),
        row("ISO1", 330, 257, 3, "- main (inscribed)"), row("ISO1", 330, 252, 3, "  contours"),
        sample("ISO1", 0.4f, {{320, 252}, {323, 254}, {326, 259}}),
        row("ISO2", 330, 239, 3, "- additional contours"),
        sample("ISO2", 0, {{320, 237}, {323, 239}, {326, 244}}),
        std::vector<DxfGroup>{text(0, "INSERT"), text(2, "PROBA"), text(8, "FAC"), real(10, 327), real(20, 220)},
        row("FAC", 337, 219, 2.5f, " - data points")})
    expected.insert(expected.end(), part.begin(), part.end());
  EXPECT_EQ(draw_groups([&](DxfWriter& w) { return draw_contour_legend(w, s, in); }), expected);
}

TEST(ContourMap, NoRecordsOrTooFewColumnsGiveASheetWithoutContours) {
  Job empty;
  Job narrow;
  narrow.header = point_header(2, 8);
  narrow.records = {record_at(1, 1, 150), record_at(2, 1, 250), record_at(2, 8, 950)};
  for (const Job& job : {empty, narrow}) {
    Drawing d = draw(job);
    ASSERT_EQ(d.outcome, Status::ok);
    EXPECT_EQ(lines_on(d, "ISO1"), 1);
    EXPECT_EQ(lines_on(d, "ISO2"), 1);
    ASSERT_FALSE(d.entities.empty());
    EXPECT_TRUE(ezdxf_read(d.bytes).ok);
  }
}

TEST(ContourMap, WalkerLakePointKrigingMap) {
  Job job;
  job.result_path = sample_file("WALKER.KRP");
  job.model_path = sample_file("WALKER.MDL");
  job.answer.variable_choice = 1;
  job.units_per_mm = 2;
  Drawing d = draw(job);
  ASSERT_EQ(d.outcome, Status::ok);
  EXPECT_GT(lines_on(d, "ISO1"), 1);
  EXPECT_GT(lines_on(d, "ISO2"), 1);
  EXPECT_GT(count(d.entities, "INSERT", "FAC"), 10u);
  const EzdxfReport r = ezdxf_read(d.bytes);
  EXPECT_TRUE(r.ok) << r.output;
}

// The three choices for today's readers together on the sample, read by
// ezdxf and GDAL/OGR; the plain drawing shows what they change.
TEST(ContourMap, WalkerLakeMapForTodaysReaders) {
  Job job;
  job.result_path = sample_file("WALKER.KRP");
  job.model_path = sample_file("WALKER.MDL");
  job.units_per_mm = 2;
  const ContourReading plain = read_contours(draw(job).bytes);
  EXPECT_TRUE(plain.ok) << plain.output;
  EXPECT_GT(plain.upside_down, 0) << plain.output;
  EXPECT_GT(plain.across_boxes, 0) << plain.output;
  EXPECT_EQ(plain.elevated, 0) << plain.output;
  EXPECT_EQ(plain.ogr_lines_z, 0) << plain.output;

  for (bool binary : {false, true}) {
    job.binary = binary;
    job.upright_labels = job.label_gaps = job.level_elevation = true;
    const Drawing d = draw(job);
    ASSERT_EQ(d.outcome, Status::ok);
    const ContourReading r = read_contours(d.bytes);
    EXPECT_TRUE(r.ok) << r.output;
    EXPECT_EQ(r.labels, plain.labels) << r.output;
    EXPECT_EQ(r.upside_down, 0) << r.output;
    EXPECT_EQ(r.in_boxes, 0) << r.output;
    EXPECT_EQ(r.across_boxes, 0) << r.output;
    // Every contour but the two legend samples carries its level, and OGR
    // reads it as the Z of the line, also through a GeoPackage (OGR reads
    // the ASCII drawing only).
    EXPECT_GT(r.contours, plain.contours) << r.output;  // cut around the labels
    EXPECT_EQ(r.elevated, r.contours - 2) << r.output;
    EXPECT_EQ(r.off_level, 0) << r.output;
    if (binary) continue;
    EXPECT_EQ(r.ogr_lines, r.contours) << r.output;
    EXPECT_EQ(r.ogr_lines_z, r.elevated) << r.output;
    EXPECT_EQ(r.gpkg_lines_z, r.elevated) << r.output;
    EXPECT_EQ(r.ogr_off_level + r.gpkg_off_level, 0) << r.output;
  }
}

}  // namespace
}  // namespace vrk::test
