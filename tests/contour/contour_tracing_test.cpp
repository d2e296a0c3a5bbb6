#include "contour/contour_tracing.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "contour/contour_map.h"
#include "dxf/byte_sink.h"
#include "dxf/memory_sink.h"
#include "screen/scripted_console.h"
#include "screen/screen.h"
#include "tests/contour/contour_test_helpers.h"
#include "tests/support/dxf_drawing.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/open_mode_recorder.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/status_printer.h"
#include "shell/export_screens.h"

namespace vrk::test {
namespace {

// The tracing as vrkacad's progress window shows it.
class WindowTracing final : public TracingProgress {
 public:
  explicit WindowTracing(ProgressWindows& windows) : windows_(windows) {}
  void level_begun(int number) override { windows_.level_begun(number, 0); }
  void contour_found(int count) override { windows_.contour_found(count); }

 private:
  ProgressWindows& windows_;
};

// ---- Levels ------------------------------------------------------------------

ClassBreaks breaks(std::initializer_list<float> bounds) {
  ClassBreaks b;
  b.count = static_cast<std::int16_t>(bounds.size());
  std::size_t k = 0;
  for (float v : bounds) b.bounds[k++] = v;
  return b;
}

std::vector<std::pair<float, int>> listed(const ContourLevelList& l) {
  std::vector<std::pair<float, int>> out;
  for (int k = 0; k < l.count; ++k) out.emplace_back(l.levels[k].value, l.levels[k].main);
  return out;
}

TEST(ContourLevels, DensityThreeOfFourClasses) {
  // Steps of 10/3 from each bound; one level below the first main level
  // and one above the last.
  const float s = 10.0f / 3.0f;
  const std::vector<std::pair<float, int>> expected = {
      {10 - s, 0}, {10, 1}, {10 + s, 0}, {10 + 2 * s, 0}, {20, 1}, {20 + s, 0}, {20 + 2 * s, 0}, {30, 1}, {30 + s, 0}};
  EXPECT_EQ(listed(build_contour_levels(breaks({10, 20, 30, 40}), 3)), expected);
}

TEST(ContourLevels, CountsMainFlagsAndStepsOfEveryDensity) {
  const ClassBreaks ten = breaks({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  for (int f = 1; f <= 7; ++f) {
    const ContourLevelList l = build_contour_levels(ten, f);
    // 9 main levels, f - 1 between each pair of them, f / 2 at either end.
    EXPECT_EQ(l.count, 9 + 8 * (f - 1) + 2 * (f / 2)) << f;
    int mains = 0;
    for (int k = 0; k < l.count; ++k) {
      mains += l.levels[k].main;
      if (k > 0) {
        EXPECT_LT(l.levels[k - 1].value, l.levels[k].value) << f;
      }
    }
    EXPECT_EQ(mains, 9) << f;
  }
  EXPECT_EQ(build_contour_levels(ten, 7).count, kMaxContourLevels);
  // The k-th level above a bound is the bound plus k steps, computed once.
  const ContourLevelList wide = build_contour_levels(breaks({1000, 1000.7f, 2000}), 7);
  EXPECT_EQ(wide.levels[wide.count - 1].value, 1000.7f + 3.0f * ((1000.7f - 1000.0f) / 7.0f));
}

TEST(ContourLevels, EqualBoundsFewClassesAndDensityOne) {
  // Equal bounds give a step of 0: no additional levels in that interval.
  EXPECT_EQ(listed(build_contour_levels(breaks({10, 10, 20, 30}), 3)),
            (std::vector<std::pair<float, int>>{{10, 1}, {10, 1}, {10 + 10.0f / 3, 0}, {10 + 20.0f / 3, 0},
                                                 {20, 1}, {20 + 10.0f / 3, 0}}));
  EXPECT_EQ(listed(build_contour_levels(breaks({10, 20, 30, 40}), 1)),
            (std::vector<std::pair<float, int>>{{10, 1}, {20, 1}, {30, 1}}));
  // Two classes: the one main level, with the step of its bounds either side.
  EXPECT_EQ(listed(build_contour_levels(breaks({10, 20}), 5)),
            (std::vector<std::pair<float, int>>{{6, 0}, {8, 0}, {10, 1}, {12, 0}, {14, 0}}));
  EXPECT_EQ(build_contour_levels(breaks({10}), 3).count, 0);
  EXPECT_EQ(build_contour_levels(ClassBreaks{}, 3).count, 0);
}

// ---- Crossings and label texts ---------------------------------------------------

TEST(EdgeCrossing, InterpolatesBetweenEndsWithDataBothEndsIncluded) {
  const struct {
    float za, zb, level;
    bool found;
    float x, y;
  } cases[] = {
      {0, 10, 2.5f, true, 1.0f, 4.5f},   // a quarter of the way from (0, 2) to (4, 12)
      {10, 0, 2.5f, true, 3.0f, 9.5f},
      {0, 10, 0, true, 0, 2},            // on an end
      {0, 10, 10, true, 4, 12},
      {0, 10, 10.5f, false, 0, 0},
      {0, 10, -0.5f, false, 0, 0},
      {kMissingValue, 10, 5, false, 0, 0},
      {0, kMissingValue, 5, false, 0, 0},
      {3, 3, 3, true, 2, 7},             // both on the level: the midpoint
  };
  for (const auto& c : cases) {
    const Crossing r = edge_crossing(0, 2, c.za, 4, 12, c.zb, c.level);
    EXPECT_EQ(r.found, c.found) << c.za << " " << c.zb << " " << c.level;
    if (r.found && c.found) {
      EXPECT_EQ(r.x, c.x) << c.level;
      EXPECT_EQ(r.y, c.y) << c.level;
    }
  }
  // A vertical segment keeps its x exactly.
  EXPECT_EQ(edge_crossing(0.1f, 0, 0, 0.1f, 1, 3, 1).x, 0.1f);
}

TEST(ContourLabelText, DropsFractionZerosAndPutsTheZeroBack) {
  const struct {
    float v;
    const char* text;
  } cases[] = {{-0.5f, "-0.5"}, {0.25f, "0.25"}, {300, "300"}, {12.5f, "12.5"},
               {100, "100"},    {0.5f, "0.5"},   {-0.25f, "-0.25"}, {-7, "-7"}};
  for (const auto& c : cases) EXPECT_EQ(contour_label_text(c.v).trimmed(), c.text) << c.v;
  EXPECT_EQ(contour_label_width("0.25         "), 1.8f * 4);
  EXPECT_EQ(contour_label_window(28.2842712f), 17);  // 250 / 14.14
  EXPECT_EQ(contour_label_window(1.41421356f), 250);
  EXPECT_EQ(contour_label_window(0), 250);
  EXPECT_EQ(contour_label_window(1000), 4);
}

// ---- Tracing ---------------------------------------------------------------------

struct Traced {
  Status result = Status::failed;
  std::vector<DxfEntity> entities;
  std::vector<Polyline> lines;
  std::string counted;  // the contour count of the progress window
  bool point_file_kept = false;
  std::uintmax_t point_file_size = 0;
  std::size_t writes_after_refusal = 0;
  int point_file_writes = 0;
  std::size_t open_handles = 0;
  std::vector<std::uint8_t> bytes;    // the groups as written
  std::vector<std::uint8_t> drawing;  // the entities alone in a drawing, for the readers
};

// Groups of bare entities, read as the items of a section.
std::vector<DxfEntity> bare_entities(const std::vector<DxfGroup>& groups) {
  std::vector<DxfGroup> wrapped{text(0, "SECTION"), text(2, "ENTITIES")};
  wrapped.insert(wrapped.end(), groups.begin(), groups.end());
  wrapped.push_back(text(0, "ENDSEC"));
  return dxf_section(wrapped, "ENTITIES");
}

struct TraceJob {
  std::vector<ContourLevel> levels;
  std::uint64_t dxf_fail_after = UINT64_MAX;
  FileOp fail_op = FileOp::list;  // nothing refused
  int fail_call = 0;
  TracingProgress* progress = nullptr;  // the progress window when null
  ContourChoices choices{};
  bool binary = true;
  MarkClearing clearing = MarkClearing::new_tag;
};

Traced trace(TestGrid& g, const TraceJob& job) {
  Traced t;
  ScratchDir dir;
  PosixFileSystem posix;
  FaultyFileSystem files(posix);
  if (job.fail_call > 0) files.fail_call(job.fail_op, job.fail_call);
  std::string home;
  EXPECT_EQ(posix.current_directory(home), Status::ok);
  EXPECT_EQ(posix.change_directory(dir.path().string()), Status::ok);

  ScriptedConsole console;
  Screen screen(console);
  MemorySink sink;
  sink.fail_after(job.dxf_fail_after);
  OutputTarget target{job.binary, false};
  DxfWriter w{sink, target};
  ProgressWindows windows(screen);
  WindowTracing progress(windows);
  ContourOutput out{w, files, job.progress != nullptr ? job.progress : &progress};
  out.choices = job.choices;
  EdgeMarks marks;
  EXPECT_EQ(marks.allocate(g.ncols, g.nrows, job.clearing), Status::ok);
  ContourLevelList levels;
  for (const ContourLevel& l : job.levels) levels.levels[levels.count++] = l;
  const ContourGrid grid{g.ncols, g.nrows, g.x.data(), g.y.data(), g.z.data()};
  t.result = trace_contours(out, grid, marks, levels);
  EXPECT_EQ(posix.change_directory(home), Status::ok);

  t.point_file_kept = dir.exists("isol.tmp");
  if (t.point_file_kept) t.point_file_size = std::filesystem::file_size(dir.path() / "isol.tmp");
  t.writes_after_refusal = sink.writes_after_refusal();
  t.point_file_writes = files.calls(FileOp::write);
  t.open_handles = files.open_handles();
  t.counted = std::string(read_screen_field<6>(screen, 12, 37).view());
  t.bytes = sink.bytes();
  std::vector<std::uint8_t> bytes = sink.bytes();
  static const std::string_view sentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};
  if (job.binary) bytes.insert(bytes.begin(), sentinel.begin(), sentinel.end());
  const DxfDecoded d = decode_dxf(bytes);
  if (!job.binary) {
    const std::string_view head = "0\nSECTION\n2\nENTITIES\n", tail = "0\nENDSEC\n0\nEOF\n";
    t.drawing.assign(head.begin(), head.end());
    t.drawing.insert(t.drawing.end(), bytes.begin(), bytes.end());
    t.drawing.insert(t.drawing.end(), tail.begin(), tail.end());
  }
  if (!failed(t.result)) {
    EXPECT_TRUE(d.ok) << d.error;
  }
  t.entities = bare_entities(d.groups);
  if (!failed(t.result)) t.lines = polylines(t.entities);
  return t;
}

ContourLevel additional(float v) { return {v, 0}; }
ContourLevel main_level(float v) { return {v, 1}; }

TEST(TraceContours, ConeGivesOneClosedLinePerLevelOnItsCircle) {
  TestGrid g(21, 21);
  g.fill([](float x, float y) { return std::hypot(x - 10, y - 10); });
  const float radii[] = {2.5f, 4.5f, 7.5f};
  Traced t = trace(g, {{additional(2.5f), additional(4.5f), additional(7.5f)}});
  ASSERT_EQ(t.result, Status::ok);
  ASSERT_EQ(t.lines.size(), 3u);
  for (std::size_t l = 0; l < 3; ++l) {
    const Polyline& p = t.lines[l];
    EXPECT_EQ(p.layer, "ISO2");
    EXPECT_TRUE(p.closed);
    ASSERT_GT(p.vertices.size(), 8u);
    // The closing repeats the first point.
    EXPECT_EQ(p.vertices.front().x, p.vertices.back().x);
    EXPECT_EQ(p.vertices.front().y, p.vertices.back().y);
    for (const Vertex& v : p.vertices) {
      EXPECT_EQ(v.layer, "ISO2");
      EXPECT_NEAR(std::hypot(v.x - 10, v.y - 10), radii[l], 1.0) << l;
    }
  }
  // The file stays with the last contour's points.
  EXPECT_TRUE(t.point_file_kept);
  EXPECT_EQ(t.point_file_size, 8 * t.lines.back().vertices.size());
  EXPECT_EQ(t.open_handles, 0u);
}

TEST(TraceContours, PlaneGivesOneOpenLineFromBorderToBorderPerLevel) {
  TestGrid g(8, 6);
  g.fill([](float x, float) { return x; });
  const float levels[] = {0.5f, 3.25f, 6.75f};
  Traced t = trace(g, {{additional(0.5f), additional(3.25f), additional(6.75f)}});
  ASSERT_EQ(t.result, Status::ok);
  ASSERT_EQ(t.lines.size(), 3u);
  for (std::size_t l = 0; l < 3; ++l) {
    const Polyline& p = t.lines[l];
    EXPECT_FALSE(p.closed);
    ASSERT_GE(p.vertices.size(), 2u);
    for (const Vertex& v : p.vertices) EXPECT_EQ(v.x, levels[l]);
    const double y0 = p.vertices.front().y, y1 = p.vertices.back().y;
    EXPECT_EQ(std::min(y0, y1), 0);
    EXPECT_EQ(std::max(y0, y1), 5);
  }
}

std::vector<std::pair<double, double>> y_spans(const std::vector<Polyline>& lines) {
  std::vector<std::pair<double, double>> out;
  for (const Polyline& p : lines) {
    EXPECT_FALSE(p.closed);
    double lo = 1e9, hi = -1e9;
    for (const Vertex& v : p.vertices) {
      lo = std::min(lo, v.y);
      hi = std::max(hi, v.y);
    }
    out.emplace_back(lo, hi);
  }
  return out;
}

TEST(TraceContours, MissingDataEndsContoursAtItsEdge) {
  // A hole of nodes x, y in 3 .. 5: the line at x = 4.25 runs into it from
  // below and from above; the line at 1.25 passes by.
  TestGrid holed(9, 9);
  holed.fill([](float x, float) { return x; });
  holed.hole(4, 6, 4, 6);
  Traced t = trace(holed, {{additional(4.25f), additional(1.25f)}});
  ASSERT_EQ(t.result, Status::ok);
  EXPECT_EQ(y_spans(t.lines), (std::vector<std::pair<double, double>>{{0, 2}, {6, 8}, {0, 8}}));

  // No data in the first and last rows: each line meets missing data at
  // both ends and is drawn once, from one end to the other.
  TestGrid banded(9, 9);
  banded.fill([](float x, float) { return x; });
  banded.hole(1, 9, 1, 1);
  banded.hole(1, 9, 9, 9);
  t = trace(banded, {{additional(2.25f), additional(5.5f)}});
  ASSERT_EQ(t.result, Status::ok);
  EXPECT_EQ(y_spans(t.lines), (std::vector<std::pair<double, double>>{{1, 7}, {1, 7}}));
}

TEST(TraceContours, OneCellContourIsNotDrawnAndTopRightEdgesStartNothing) {
  // A peak in the lower left corner node: its contour crosses one cell only.
  // It is counted once (found from its S edge, not again from its W edge)
  // and not drawn.
  TestGrid low_left(5, 5);
  low_left.at(1, 1) = 10;
  Traced t = trace(low_left, {{additional(5)}});
  ASSERT_EQ(t.result, Status::ok);
  EXPECT_TRUE(t.lines.empty());
  EXPECT_EQ(t.counted, "1     ");

  // In the top right corner the contour crosses only edges of the top row
  // and of the right column: it is never found.
  TestGrid top_right(5, 5);
  top_right.at(5, 5) = 10;
  t = trace(top_right, {{additional(5)}});
  ASSERT_EQ(t.result, Status::ok);
  EXPECT_TRUE(t.lines.empty());
  EXPECT_EQ(t.counted, "      ");

  // The cells are those of the second pass.  z = x with no data in the top
  // row: the line at x = 1.25 climbs from the bottom border into the dead
  // top cell row.  With 3 rows the first pass walks 2 cells, the second
  // (back from the dead cell's entry edge) only the bottom one: not drawn.
  // With 4 rows the second pass walks 2 cells, from y = 2 down to y = 0.
  for (int rows : {3, 4}) {
    TestGrid strip(5, rows);
    strip.fill([](float x, float) { return x; });
    strip.hole(1, 5, rows, rows);
    t = trace(strip, {{additional(1.25f)}});
    ASSERT_EQ(t.result, Status::ok);
    EXPECT_EQ(t.counted, "1     ") << rows;
    if (rows == 3) {
      EXPECT_TRUE(t.lines.empty());
    } else {
      ASSERT_EQ(t.lines.size(), 1u);
      EXPECT_EQ(t.lines[0].vertices.front().y, 2);
      EXPECT_EQ(t.lines[0].vertices.back().y, 0);
    }
  }
}

// The crossing as the walk must take it: from the lower-numbered end a of
// the segment, in single precision.
Vertex crossing_from(float xa, float ya, float za, float xb, float yb, float zb, float level) {
  const float da = std::fabs(level - za), db = std::fabs(level - zb);
  const float x = xb == xa ? xa : xa + (xb - xa) * da / (da + db);
  const float y = yb == ya ? ya : ya + (yb - ya) * da / (da + db);
  return {"ISO2", x, y};
}

TEST(TraceContours, VerticesTakeEachSegmentFromItsLowerNumberedEndAndTheCentreSummedSwSeNeNw) {
  // Column 1 below the level, column 2 above it, column 3 far above: the
  // contour of 0.5 climbs through cells (1, 1) and (1, 2), found at the S
  // edge of (1, 1) and followed up to the top border first.  The second
  // pass runs down from there, so the file holds: the N edge of (1, 2),
  // its diagonals from NW and from SW (the one from NE has no crossing,
  // the centre lying above 0.5), the edge between the cells, the same two
  // diagonals of (1, 1), and its S edge.  The values are such that the
  // other end first, or the corners summed in another order, move points.
  TestGrid g(3, 3);
  g.x = {0.3f, 1.7f, 3.1f};
  g.y = {0.2f, 1.1f, 2.9f};
  const float low[] = {0.43f, 0.31f, 0.18f}, high[] = {1.05f, 1.11f, 1.07f};
  for (int j = 1; j <= 3; ++j) {
    g.at(1, j) = low[j - 1];
    g.at(2, j) = high[j - 1];
    g.at(3, j) = 1.5f;
  }
  const float level = 0.5f;
  auto node = [&](int i, int j) { return std::array<float, 3>{g.x[i - 1], g.y[j - 1], g.at(i, j)}; };
  auto centre = [&](int i, int j) {
    const float sum = g.at(i, j) + g.at(i + 1, j) + g.at(i + 1, j + 1) + g.at(i, j + 1);
    return std::array<float, 3>{(g.x[i - 1] + g.x[i]) / 2, (g.y[j - 1] + g.y[j]) / 2, sum / 4};
  };
  auto cross = [&](const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return crossing_from(a[0], a[1], a[2], b[0], b[1], b[2], level);
  };
  const std::vector<Vertex> expected = {
      cross(node(1, 3), node(2, 3)), cross(node(1, 3), centre(1, 2)), cross(node(1, 2), centre(1, 2)),
      cross(node(1, 2), node(2, 2)), cross(node(1, 2), centre(1, 1)), cross(node(1, 1), centre(1, 1)),
      cross(node(1, 1), node(2, 1))};

  Traced t = trace(g, {{additional(level)}});
  ASSERT_EQ(t.result, Status::ok);
  ASSERT_EQ(t.lines.size(), 1u);
  const std::vector<Vertex>& v = t.lines[0].vertices;
  ASSERT_EQ(v.size(), expected.size());
  for (std::size_t k = 0; k < v.size(); ++k) {
    EXPECT_EQ(v[k].x, expected[k].x) << k;
    EXPECT_EQ(v[k].y, expected[k].y) << k;
  }
}

TEST(TraceContours, MainContoursAreWideAndLabelledAlongStraightStretches) {
  // 20 mm cells: nodes (2, 2) and (3, 3) lie 28.28 mm apart, so a window
  // holds 250 / 14.14 = 17 points.  The line x = 50 is straight: every full
  // window gets a label on its first stretch.
  TestGrid g(6, 12, 20);
  g.fill([](float x, float) { return x; });
  Traced t = trace(g, {{main_level(50)}});
  ASSERT_EQ(t.result, Status::ok);
  ASSERT_EQ(t.lines.size(), 1u);
  const Polyline& p = t.lines[0];
  EXPECT_EQ(p.layer, "ISO1");
  EXPECT_FLOAT_EQ(p.width, 0.17f);
  const std::size_t windows = p.vertices.size() / 17;
  ASSERT_GE(windows, 1u);
  std::vector<std::size_t> under;
  for (std::size_t k = 0; k < p.vertices.size(); ++k)
    if (p.vertices[k].layer == "ISO3") {
      under.push_back(k);
    } else {
      EXPECT_EQ(p.vertices[k].layer, "ISO1");
    }
  std::vector<std::size_t> expected_under;
  for (std::size_t w = 0; w < windows; ++w) expected_under.push_back(17 * w);
  EXPECT_EQ(under, expected_under);

  // The labels follow the SEQEND.
  const std::vector<DxfEntity> texts = select(t.entities, "TEXT");
  ASSERT_EQ(texts.size(), windows);
  EXPECT_EQ(t.entities[t.entities.size() - windows - 1].type, "SEQEND");
  for (std::size_t w = 0; w < windows; ++w) {
    const DxfEntity& e = texts[w];
    EXPECT_EQ(e.layer(), "ISON");
    EXPECT_EQ(e.text(1), "50");
    EXPECT_EQ(e.integer(72), 4);
    EXPECT_FLOAT_EQ(static_cast<float>(e.real(40)), 1.8f);
    EXPECT_NEAR(std::fabs(e.real(50)), 90, 1e-3);
    // 1.41 mm from the start of the stretch.
    const Vertex& s = p.vertices[17 * w];
    EXPECT_NEAR(std::hypot(e.real(10) - s.x, e.real(20) - s.y), 1.41, 1e-4);
  }
}

TEST(TraceContours, ShortMainContourGetsNoLabel) {
  TestGrid g(6, 6);  // 1 mm cells: a window of 250 points
  g.fill([](float x, float) { return x; });
  Traced t = trace(g, {{main_level(2.5f)}});
  ASSERT_EQ(t.result, Status::ok);
  ASSERT_EQ(t.lines.size(), 1u);
  for (const Vertex& v : t.lines[0].vertices) EXPECT_EQ(v.layer, "ISO1");
  EXPECT_EQ(count(t.entities, "TEXT"), 0u);
}

// ---- Choices for today's readers ---------------------------------------------

TEST(UprightLabels, EveryLabelReadsLeftToRightAndStillStandsOverItsLine) {
  // Stretches of chord 10 from (100, 100).  A turned label is laid from the
  // stretch's end: its first point 1.41 mm from there, 22.5 degrees to the
  // right of the way it reads.  Straight up stays at 90; straight down
  // turns to 90.
  struct Case {
    float dx, dy;
    bool turned;
    double rotation;
  };
  const Case cases[] = {{10, 0, false, 0},     {0, 10, false, 90},       {-10, 0, true, 0},
                        {0, -10, true, 90},    {-6, 8, true, -53.1301},  {-6, -8, true, 53.1301},
                        {6, -8, false, -53.1301}, {6, 8, false, 53.1301}};
  for (bool gaps : {false, true}) {
    LabelPlacer p;
    p.choices.upright_labels = true;
    p.choices.label_gaps = gaps;
    for (const Case& c : cases) p.labels[static_cast<std::size_t>(p.label_count++)] = {100, 100, 100 + c.dx, 100 + c.dy};
    const std::vector<DxfEntity> texts =
        bare_entities(draw_groups([&](DxfWriter& w) { return label_write_texts(p, w, "50 "); }));
    ASSERT_EQ(texts.size(), std::size(cases));
    for (std::size_t k = 0; k < texts.size(); ++k) {
      const Case& c = cases[k];
      const DxfEntity& e = texts[k];
      const double r = e.real(50);
      EXPECT_TRUE(r > -90 && r <= 90) << k << " " << r;
      EXPECT_NEAR(r, c.rotation, 1e-3) << k;
      const double from_x = c.turned ? 100 + c.dx : 100, from_y = c.turned ? 100 + c.dy : 100;
      const double a = c.rotation * M_PI / 180 - M_PI / 8;
      EXPECT_NEAR(e.real(10), from_x + 1.41 * std::cos(a), 1e-4) << k;
      EXPECT_NEAR(e.real(20), from_y + 1.41 * std::sin(a), 1e-4) << k;
      // The second point 8 mm (chord less 2) on, the way the label reads.
      EXPECT_NEAR(std::hypot(e.real(11) - e.real(10), e.real(21) - e.real(20)), 8, 1e-4) << k;
      EXPECT_NEAR(std::atan2(e.real(21) - e.real(20), e.real(11) - e.real(10)) * 180 / M_PI, c.rotation, 1e-3) << k;
      EXPECT_EQ(e.integer(72), gaps ? 5 : 4) << k;
    }
  }
  // Without the choice the stretch to the left keeps its way: upside down.
  LabelPlacer plain;
  plain.labels[static_cast<std::size_t>(plain.label_count++)] = {100, 100, 90, 100};
  const std::vector<DxfEntity> texts =
      bare_entities(draw_groups([&](DxfWriter& w) { return label_write_texts(plain, w, "50"); }));
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NEAR(texts[0].real(50), 180, 1e-3);
  EXPECT_EQ(texts[0].integer(72), 4);
}

// The pieces a contour with gaps should come out as, from the same contour
// drawn plainly: each run of ISO3 vertices p .. q is a label's stretch from
// p to q + 1, the vertices between are left out, a piece of one vertex is
// dropped and a closed contour goes on across its start.
std::vector<std::vector<std::pair<double, double>>> pieces_around_labels(const Polyline& plain) {
  const std::size_t n = plain.vertices.size();
  std::vector<std::pair<std::size_t, std::size_t>> stretches;
  for (std::size_t k = 0; k < n; ++k)
    if (plain.vertices[k].layer == "ISO3" && (k == 0 || plain.vertices[k - 1].layer != "ISO3")) {
      std::size_t q = k;
      while (q + 1 < n && plain.vertices[q + 1].layer == "ISO3") ++q;
      stretches.emplace_back(k, q + 1);
    }
  auto span = [&](std::size_t from, std::size_t to, std::vector<std::pair<double, double>>& out) {
    for (std::size_t k = from; k <= to; ++k) out.emplace_back(plain.vertices[k].x, plain.vertices[k].y);
  };
  std::vector<std::vector<std::pair<double, double>>> out;
  const std::size_t k = stretches.size();
  for (std::size_t j = plain.closed ? 1 : 0; j <= (plain.closed ? k - 1 : k); ++j) {
    std::vector<std::pair<double, double>> piece;
    span(j == 0 ? 0 : stretches[j - 1].second, j == k ? n - 1 : stretches[j].first, piece);
    if (piece.size() > 1) out.push_back(piece);
  }
  if (plain.closed) {
    std::vector<std::pair<double, double>> across;
    span(stretches[k - 1].second, n - 1, across);
    span(1, stretches[0].first, across);
    if (across.size() > 1) out.push_back(across);
  }
  return out;
}

TEST(LabelGaps, ContoursAreCutAroundTheirLabelsOpenOrClosed) {
  // The straight line x = 50 in 20 mm cells (labels on the first stretch
  // of every window of 17 points), and a circle of radius 150 about
  // (200, 200) in the same cells.
  TestGrid line(6, 12, 20);
  line.fill([](float x, float) { return x; });
  TestGrid cone(21, 21, 20);
  cone.fill([](float x, float y) { return std::hypot(x - 200, y - 200); });
  // A flat ellipse, 200 by 20 mm, about (120, 20.5) in 1 mm cells: its
  // contour starts at the tight left end, where no label fits, so that the
  // piece after the last label goes on across the start.
  TestGrid flat(241, 41);
  flat.fill([](float x, float y) { return std::hypot((x - 120) / 10, y - 20.5f); });
  struct Case {
    TestGrid* grid;
    float level;
    bool closed;
  };
  for (const Case& c : {Case{&line, 50, false}, Case{&cone, 150, true}, Case{&flat, 10, true}}) {
    const Traced plain = trace(*c.grid, {{main_level(c.level)}});
    TraceJob job{{main_level(c.level)}};
    job.choices.label_gaps = true;
    const Traced cut = trace(*c.grid, job);
    ASSERT_EQ(plain.result, Status::ok);
    ASSERT_EQ(cut.result, Status::ok);
    ASSERT_EQ(plain.lines.size(), 1u);
    ASSERT_EQ(plain.lines[0].closed, c.closed);
    const std::size_t labels = count(plain.entities, "TEXT");
    if (c.grid == &flat) {
      EXPECT_EQ(plain.lines[0].vertices[0].layer, "ISO1");
    }
    ASSERT_GE(labels, 1u) << c.level;
    const std::vector<std::vector<std::pair<double, double>>> expected = pieces_around_labels(plain.lines[0]);
    ASSERT_EQ(cut.lines.size(), expected.size()) << c.level;
    for (std::size_t k = 0; k < cut.lines.size(); ++k) {
      const Polyline& p = cut.lines[k];
      EXPECT_EQ(p.layer, "ISO1");
      EXPECT_FLOAT_EQ(static_cast<float>(p.width), 0.17f);
      EXPECT_FALSE(p.closed);
      std::vector<std::pair<double, double>> at;
      for (const Vertex& v : p.vertices) {
        EXPECT_EQ(v.layer, "ISO1");
        at.emplace_back(v.x, v.y);
      }
      EXPECT_EQ(at, expected[k]) << c.level << " piece " << k;
    }
    // The same labels after the last piece, fitted between their points.
    const std::vector<DxfEntity> texts = select(cut.entities, "TEXT");
    ASSERT_EQ(texts.size(), labels);
    EXPECT_EQ(cut.entities[cut.entities.size() - labels - 1].type, "SEQEND");
    const std::vector<DxfEntity> plain_texts = select(plain.entities, "TEXT");
    for (std::size_t k = 0; k < labels; ++k) {
      EXPECT_EQ(texts[k].integer(72), 5);
      EXPECT_EQ(texts[k].real(10), plain_texts[k].real(10));
      EXPECT_EQ(texts[k].real(50), plain_texts[k].real(50));
    }
  }
}

TEST(LabelGaps, LongContourIsReadBackFromTheFileOnceToFindLabelsAndOnceToCut) {
  TestGrid g(4, 4000, 0.5f);  // more points than the buffer holds
  g.fill([](float x, float) { return x; });
  const Traced plain = trace(g, {{main_level(0.75f)}});
  TraceJob job{{main_level(0.75f)}};
  job.choices.label_gaps = true;
  const Traced cut = trace(g, job);
  ASSERT_EQ(cut.result, Status::ok);
  ASSERT_GT(plain.lines[0].vertices.size(), 8192u);
  const std::vector<std::vector<std::pair<double, double>>> expected = pieces_around_labels(plain.lines[0]);
  ASSERT_GT(expected.size(), 10u);
  ASSERT_EQ(cut.lines.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    std::vector<std::pair<double, double>> at;
    for (const Vertex& v : cut.lines[k].vertices) at.emplace_back(v.x, v.y);
    EXPECT_EQ(at, expected[k]) << k;
  }
  // Each reading takes two reads: a failure in any of them stops the drawing.
  for (int call : {2, 3, 4}) {
    job.fail_op = FileOp::read;
    job.fail_call = call;
    const Traced t = trace(g, job);
    EXPECT_EQ(t.result, Status::failed) << call;
    EXPECT_FALSE(t.point_file_kept) << call;
    EXPECT_EQ(t.open_handles, 0u) << call;
  }
}

TEST(LabelGaps, ContourWithoutLabelsStaysWhole) {
  TestGrid g(21, 21);  // 1 mm cells: windows of 250 points, no label fits
  g.fill([](float x, float y) { return std::hypot(x - 10, y - 10); });
  TraceJob job{{main_level(4.5f)}};
  job.choices.label_gaps = true;
  const Traced plain = trace(g, {{main_level(4.5f)}});
  const Traced cut = trace(g, job);
  ASSERT_EQ(cut.result, Status::ok);
  ASSERT_EQ(cut.lines.size(), 1u);
  EXPECT_TRUE(cut.lines[0].closed);
  ASSERT_EQ(cut.lines[0].vertices.size(), plain.lines[0].vertices.size());
  EXPECT_EQ(count(cut.entities, "TEXT"), 0u);
}

TEST(LevelElevation, EveryContourAndVertexCarriesItsLevel) {
  TestGrid g(8, 6);
  g.fill([](float x, float) { return x; });
  TraceJob job{{additional(3.25f), main_level(5.5f)}};
  job.choices.level_elevation = true;
  const Traced t = trace(g, job);
  ASSERT_EQ(t.result, Status::ok);
  const std::vector<DxfEntity> heads = select(t.entities, "POLYLINE");
  ASSERT_EQ(heads.size(), 2u);
  // The base point (0, 0, level) after the layer.
  EXPECT_EQ(heads[0].groups, (std::vector<DxfGroup>{integer(66, 1), integer(62, 5), text(8, "ISO2"), real(10, 0),
                                                     real(20, 0), real(30, 3.25f)}));
  EXPECT_EQ(heads[1].groups, (std::vector<DxfGroup>{integer(66, 1), integer(62, 5), text(8, "ISO1"), real(10, 0),
                                                     real(20, 0), real(30, 5.5f), real(40, 0.17f), real(41, 0.17f)}));
  std::size_t vertices = 0;
  for (std::size_t l = 0; l < 2; ++l)
    for (const Vertex& v : t.lines[l].vertices) EXPECT_EQ(v.x, l == 0 ? 3.25 : 5.5);
  for (const DxfEntity& e : select(t.entities, "VERTEX")) {
    EXPECT_EQ(e.codes(), (std::vector<int>{8, 10, 20, 30, 62}));
    EXPECT_EQ(e.real(30), e.real(10));  // x is the level on this plane
    ++vertices;
  }
  EXPECT_EQ(vertices, t.lines[0].vertices.size() + t.lines[1].vertices.size());

  // GDAL/OGR reads each line with its level as Z, also into a GeoPackage;
  // without the choice, lines without Z.
  job.binary = false;
  const ContourReading r = read_contours(trace(g, job).drawing, {3.25f, 5.5f});
  EXPECT_TRUE(r.ok) << r.output;
  EXPECT_EQ(r.elevated, 2) << r.output;
  EXPECT_EQ(r.ogr_lines_z, 2) << r.output;
  EXPECT_EQ(r.gpkg_lines_z, 2) << r.output;
  EXPECT_EQ(r.off_level + r.ogr_off_level + r.gpkg_off_level, 0) << r.output;
  job.choices.level_elevation = false;
  const ContourReading none = read_contours(trace(g, job).drawing, {3.25f, 5.5f});
  EXPECT_TRUE(none.ok) << none.output;
  EXPECT_EQ(none.ogr_lines, 2) << none.output;
  EXPECT_EQ(none.ogr_lines_z, 0) << none.output;
}

TEST(TraceContours, LongContourStreamsThroughTheFileInLargePieces) {
  TestGrid g(4, 4000, 0.5f);
  g.fill([](float x, float) { return x; });
  Traced t = trace(g, {{additional(0.75f)}});
  ASSERT_EQ(t.result, Status::ok);
  ASSERT_EQ(t.lines.size(), 1u);
  const std::vector<Vertex>& v = t.lines[0].vertices;
  ASSERT_GT(v.size(), 8192u);
  for (std::size_t k = 1; k < v.size(); ++k) {
    ASSERT_EQ(v[k].x, 0.75) << k;
    ASSERT_LE(std::fabs(v[k].y - v[k - 1].y), 0.5) << k;
  }
  EXPECT_EQ(t.point_file_size, 8 * v.size());
  EXPECT_LT(t.point_file_writes, 20);

  // A first pass longer than the second.  The line at x = 0.6 climbs from
  // the bottom border, 3 points a cell (entry, diagonals from SW and NW),
  // into the top cell, whose NE corner has no data: its centre from the
  // other three (2/3) still lies above 0.6, so the walk passes two
  // diagonals before it dies.  With 2732 rows the first pass holds
  // 3 x 2731 = 8193 points and spills into the file; the second, back
  // from the dead cell's entry edge, holds 3 x 2730 + 1 = 8191 points and
  // the file must end after them.
  TestGrid dead_top(4, 2732, 0.5f);
  dead_top.fill([](float x, float) { return x; });
  dead_top.hole(3, 3, 2732, 2732);
  t = trace(dead_top, {{additional(0.6f)}});
  ASSERT_EQ(t.result, Status::ok);
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_EQ(t.lines[0].vertices.size(), 8191u);
  EXPECT_EQ(t.point_file_size, 8u * 8191u);

  // A contour this long goes through the file while it is traced and comes
  // back from it: a failed write, seek or read stops it.
  for (FileOp op : {FileOp::write, FileOp::seek, FileOp::read}) {
    TraceJob broken{{additional(0.75f)}};
    broken.fail_op = op;
    broken.fail_call = 1;
    t = trace(g, broken);
    EXPECT_EQ(t.result, Status::failed) << static_cast<int>(op);
    EXPECT_FALSE(t.point_file_kept) << static_cast<int>(op);
    EXPECT_EQ(t.open_handles, 0u) << static_cast<int>(op);
  }

  // A short contour after the long one: the file ends after the short one.
  TraceJob two{{additional(0.75f), main_level(1.25f)}};
  TestGrid step(4, 4000, 0.5f);
  step.fill([](float x, float y) { return x > 1.2f && y > 1.6f ? 1.0f : x; });
  t = trace(step, two);
  ASSERT_EQ(t.result, Status::ok);
  ASSERT_EQ(t.lines.size(), 2u);
  ASSERT_GT(t.lines[0].vertices.size(), 8192u);
  ASSERT_LT(t.lines[1].vertices.size(), 100u);
  EXPECT_EQ(t.point_file_size, 8 * t.lines[1].vertices.size());
}

TEST(TraceContours, ClearingByNewTagsDrawsWhatClearingTheWholeGridDraws) {
  // Hills some 20 to 40 nodes across, whole units only, so that many nodes
  // lie on the main levels; two holes; 63 levels, each with contours all
  // over the grid.  Every level must start from no marks at all: a mark
  // left over would keep a contour from being found or end one early.  The
  // marks are cleared by a new tag at each level, or zeroed.
  TestGrid g(200, 160);
  g.fill([](float x, float y) {
    return std::round(500 + 300 * std::sin(x / 6) * std::cos(y / 8) + 150 * std::sin((x + y) / 25));
  });
  g.hole(40, 90, 30, 70);
  g.hole(150, 180, 120, 159);
  ClassBreaks ten;
  ten.count = 10;
  for (int c = 0; c < 10; ++c) ten.bounds[static_cast<std::size_t>(c)] = 100.0f * static_cast<float>(c + 1);
  const ContourLevelList levels = build_contour_levels(ten, 7);
  TraceJob tagged, whole;
  for (int l = 0; l < levels.count; ++l) tagged.levels.push_back(levels.levels[static_cast<std::size_t>(l)]);
  whole.levels = tagged.levels;
  whole.clearing = MarkClearing::whole_grid;
  const Traced a = trace(g, tagged), b = trace(g, whole);
  ASSERT_EQ(a.result, Status::ok);
  ASSERT_EQ(b.result, Status::ok);
  EXPECT_GT(a.lines.size(), 1000u);
  EXPECT_TRUE(a.bytes == b.bytes) << a.bytes.size() << " against " << b.bytes.size() << " bytes";
}

TEST(TraceContours, FailuresStopTheDrawingAndRemoveThePointFile) {
  TestGrid g(8, 8);
  g.fill([](float x, float y) { return x + y; });
  const TraceJob levels{{main_level(3.5f), additional(7.5f), additional(9.5f)}};
  Traced full = trace(g, levels);
  ASSERT_EQ(full.result, Status::ok);
  ASSERT_EQ(full.lines.size(), 3u);

  // The DXF output refuses a write in the middle.
  TraceJob dxf_full = levels;
  dxf_full.dxf_fail_after = 400;
  Traced t = trace(g, dxf_full);
  EXPECT_EQ(t.result, Status::failed);
  EXPECT_EQ(t.writes_after_refusal, 0u);
  EXPECT_FALSE(t.point_file_kept);
  EXPECT_EQ(t.open_handles, 0u);

  // "isol.tmp" cannot be opened, or the last contour cannot be written
  // into it (the short contours before it stay in memory).
  for (FileOp op : {FileOp::write, FileOp::open}) {
    TraceJob broken = levels;
    broken.fail_op = op;
    broken.fail_call = 1;
    t = trace(g, broken);
    EXPECT_EQ(t.result, Status::failed) << static_cast<int>(op);
    EXPECT_FALSE(t.point_file_kept) << static_cast<int>(op);
    EXPECT_EQ(t.open_handles, 0u);
    if (op == FileOp::open) {
      EXPECT_TRUE(t.entities.empty());
    }
  }
}

// What the walk reports, as "level n" and "contour n".
struct RecordedProgress final : TracingProgress {
  void level_begun(int number) override { told.push_back("level " + std::to_string(number)); }
  void contour_found(int count) override { told.push_back("contour " + std::to_string(count)); }
  std::vector<std::string> told;
};

TEST(TraceContours, ProgressTellsEachLevelInOrderAndCountsItsContoursFromOne) {
  // Two peaks of 10 on a floor of 0, at nodes (3, 3) and (7, 3): the level
  // 5 closes once around each, 20 lies above both, 7.5 again closes once
  // around each.  The count starts again at every level.
  TestGrid g(9, 5);
  g.at(3, 3) = 10;
  g.at(7, 3) = 10;
  RecordedProgress progress;
  TraceJob job{{additional(5), additional(20), additional(7.5f)}};
  job.progress = &progress;
  const Traced t = trace(g, job);
  ASSERT_EQ(t.result, Status::ok);
  EXPECT_EQ(t.lines.size(), 4u);
  EXPECT_EQ(progress.told, (std::vector<std::string>{"level 1", "contour 1", "contour 2", "level 2", "level 3",
                                                     "contour 1", "contour 2"}));
  // The progress window was not drawn on.
  EXPECT_EQ(t.counted, "      ");
}

TEST(TraceContours, PointFileIsOpenedAsScratch) {
  ScratchDir dir;
  PosixFileSystem posix;
  OpenModeRecorder files(posix);
  std::string home;
  ASSERT_EQ(posix.current_directory(home), Status::ok);
  ASSERT_EQ(posix.change_directory(dir.path().string()), Status::ok);
  TestGrid g(4, 4);
  g.fill([](float x, float) { return x; });
  MemorySink sink;
  OutputTarget target;
  DxfWriter w{sink, target};
  ContourOutput out{w, files, nullptr};
  EdgeMarks marks;
  ASSERT_EQ(marks.allocate(4, 4), Status::ok);
  ContourLevelList levels;
  levels.levels[levels.count++] = {1.5f, 0};
  EXPECT_EQ(trace_contours(out, {4, 4, g.x.data(), g.y.data(), g.z.data()}, marks, levels), Status::ok);
  ASSERT_EQ(posix.change_directory(home), Status::ok);
  ASSERT_EQ(files.opens.size(), 1u);
  EXPECT_EQ(files.opens[0].first, "isol.tmp");
  EXPECT_EQ(files.opens[0].second, OpenMode::scratch);
}

TEST(TraceContours, GridsOfFewerThanThreeColumnsOrRowsHaveNoContours) {
  for (auto [nc, nr] : {std::pair{2, 5}, std::pair{5, 2}, std::pair{1, 1}}) {
    TestGrid g(nc, nr);
    g.fill([](float x, float y) { return x + y; });
    Traced t = trace(g, {{additional(0.5f)}});
    EXPECT_EQ(t.result, Status::ok);
    EXPECT_TRUE(t.entities.empty()) << nc << "x" << nr;
  }
}

}  // namespace
}  // namespace vrk::test
