#include "dxf/memory_sink.h"
#include "profile/profile_data_points.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "dxf/byte_sink.h"
#include "modeldata/model_data.h"
#include "base/number_text.h"
#include "screen/scripted_console.h"
#include "tests/profile/profile_test_helpers.h"
#include "tests/support/dxf_drawing.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/model_file_writer.h"
#include "tests/support/screen_cells.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/status_printer.h"
#include "tests/support/work_directory.h"
#include "shell/export_screens.h"

namespace vrk::test {
namespace {

// A model of x, y, z and the variable "V" (a point: x, y, z, value).
ModelFileLayout model_xyz(const std::vector<ModelFileLayout::Point>& points) {
  // The order of coordinates and variables fixes the order of the numbers in a point: three
  // coordinates, then the value.
  ModelFileLayout layout;
  layout.coordinates = {{"X", 1, 0, 0}, {"Y", 1, 0, 0}, {"Z", 1, 0, 0}};
  layout.variables = {{"V", "ppm"}};
  layout.points = points;
  return layout;
}

// Holds copies, so results outlive the arrays; entry i of the three vectors belongs to one point.
struct Taken {
  std::vector<float> position, value;
  std::vector<std::string> label;
  std::uint64_t bytes_read = 0;  // of the data records
};

// Runs the reader over the data records of `layout` for variable_choice 1
// ("V").
Taken read_points(const ModelFileLayout& layout, const ProfilePointPlacement& p) {
  ScratchDir dir;
  dir.write("m.mdl", model_file_bytes(layout));
  PosixFileSystem files;
  FileHandle f;
  EXPECT_EQ(files.open(dir.file("m.mdl"), OpenMode::read, f), Status::ok);
  Taken t;
  {
    // The block ends the reader's life before the file is closed below.
    ByteReader reader(files, f);
    ModelHeaderInfo info;
    EXPECT_EQ(read_model_header(reader, p.variable_choice, p.quantity_name.view(), info), Status::ok);
    // Taken after the header is read, when the reader stands at the first record, so that the
    // difference counts data records only.
    const std::uint64_t start = reader.consumed();
    ProfileDataPointArrays a;
    EXPECT_EQ(a.allocate(), Status::ok);
    // Only the first n entries of the arrays are filled.
    const std::size_t n = read_profile_data_points(reader, info.ncoord, info.nvar, info.variable_index, p, a);
    for (std::size_t i = 0; i < n; ++i) {
      t.position.push_back(a.position[i]);
      t.value.push_back(a.value[i]);
      t.label.push_back(a.label[i].str());
    }
    t.bytes_read = reader.consumed() - start;
  }
  EXPECT_EQ(files.close(f), Status::ok);
  return t;
}

ProfilePointPlacement placement(DrawingKind kind) {
  ProfilePointPlacement p;
  p.variable_choice = 1;
  p.quantity_name.assign("V");
  p.drawing_kind = kind;
  // Positions are in mm: at 10 units per mm, x = 1000 lies at 100, the right limit x1. At 2
  // vertical units per mm, a value of 50 becomes 25.
  p.units_per_mm = 10;
  p.vert_units_per_mm = 2;
  p.x0 = 0;
  p.x1 = 100;
  p.map_bottom = 0;
  p.map_top = 100;
  return p;
}

// Positions run from x0 to x1 and the band reaches data_band to either side, limits included.
// Along x, 1000 / 10 = 100 is taken but 999 gives 99.9 and is not. On a vertical profile the
// position is z / 10, and x and y may each be 20 off the origin. Along azimuth 90, x = 600 from
// origin 100 gives 50, while azimuth 0 follows y. At a level the band also limits z: 80 to 120
// around 100.
TEST(ProfileDataPoints, EachKindTakesThePointsOnItsProfileLimitsIncluded) {
  const struct {
    const char* what;
    ProfilePointPlacement p;
    std::vector<ModelFileLayout::Point> points;
    std::vector<std::string> taken;  // labels, by position
    std::vector<float> positions;
  } cases[] = {
      {"along x", [] { auto p = placement(kProfileAlongX); p.x0 = 100; p.x1 = 200; return p; }(),
       {{"a", {2000, 0, 0, 1}}, {"b", {1000, 0, 0, 1}}, {"c", {2010, 0, 0, 1}}, {"d", {999, 0, 0, 1}}},
       {"b", "a"}, {100, 200}},
      {"vertical", [] { auto p = placement(kVerticalProfile); p.origin_x = 500; p.origin_y = 300; p.data_band = 20; return p; }(),
       {{"in", {515, 290, 500, 1}}, {"x out", {525, 290, 500, 1}}, {"edge", {480, 320, 300, 1}},
        {"y out", {500, 279, 500, 1}}, {"z out", {500, 300, 1010, 1}}, {"z low", {500, 300, -1, 1}}},
       {"edge", "in"}, {30, 50}},
      {"azimuth 90", [] { auto p = placement(kProfileAlongAzimuth); p.azimuth = 90; p.origin_x = 100; p.data_band = 20; return p; }(),
       {{"on", {600, 0, 0, 1}}, {"edge", {700, 20, 0, 1}}, {"edge-", {300, -20, 0, 1}}, {"off", {600, 21, 0, 1}},
        {"end", {1100, 0, 0, 1}}, {"past", {1110, 0, 0, 1}}, {"before", {90, 0, 0, 1}}},
       {"edge-", "on", "edge", "end"}, {20, 50, 60, 100}},
      {"azimuth 0", [] { auto p = placement(kProfileAlongAzimuth); p.azimuth = 0; p.data_band = 20; return p; }(),
       {{"north", {0, 500, 0, 1}}, {"east", {500, 0, 0, 1}}, {"near", {15, 700, 0, 1}}},
       {"north", "near"}, {50, 70}},
      {"level", [] { auto p = placement(kProfileAtLevel); p.azimuth = 90; p.origin_z = 100; p.data_band = 20; return p; }(),
       {{"above", {500, 0, 120, 1}}, {"too high", {500, 0, 121, 1}}, {"below", {400, 0, 80, 1}},
        {"too low", {500, 0, 79, 1}}, {"off line", {500, 30, 100, 1}}},
       {"below", "above"}, {40, 50}},
  };
  for (const auto& c : cases) {
    const Taken t = read_points(model_xyz(c.points), c.p);
    EXPECT_EQ(t.label, c.taken) << c.what;
    // The sizes must agree before the loop indexes both vectors.
    ASSERT_EQ(t.position.size(), c.positions.size()) << c.what;
    for (std::size_t i = 0; i < c.positions.size(); ++i) EXPECT_NEAR(t.position[i], c.positions[i], 1e-4) << c.what;
  }
}

TEST(ProfileDataPoints, ValuesAreOnTheVerticalScaleAndMissingOnesStayMissing) {
  const Taken t = read_points(model_xyz({{"a", {100, 0, 0, 50}}, {"b", {200, 0, 0, kMissingValue}}}),
                              placement(kProfileAlongX));
  // The value 50 is divided by 2, but the missing value is passed on unscaled, or it would no
  // longer be recognised.
  EXPECT_EQ(t.value, (std::vector<float>{25, kMissingValue}));
  ProfilePointPlacement variance = placement(kProfileAlongX);
  variance.variable_choice = 2;  // no variable is looked up: no values
  EXPECT_EQ(read_points(model_xyz({{"a", {100, 0, 0, 50}}}), variance).value, std::vector<float>{kMissingValue});
  // Values with no place on the axis (not a number; beyond the reals once
  // divided by the scale) are taken as missing, so they break the line.
  ProfilePointPlacement fine = placement(kProfileAlongX);
  // Dividing by 0.5 doubles the values: 3.0E38 becomes 6.0E38, above the largest float of about
  // 3.4E38, while 1 becomes 2. The points themselves are still taken.
  fine.vert_units_per_mm = 0.5f;
  EXPECT_EQ(read_points(model_xyz({{"a", {100, 0, 0, std::numeric_limits<float>::quiet_NaN()}},
                                   {"b", {200, 0, 0, 3.0E38f}},
                                   {"c", {300, 0, 0, 1}}}),
                        fine)
                .value,
            (std::vector<float>{kMissingValue, kMissingValue, 2}));
}

TEST(ProfileDataPoints, RecordsTooShortForTheKindGiveNoPoints) {
  ModelFileLayout xy = simple_model(2, 0, 3);  // points at x = 10, 20, 30
  ProfilePointPlacement along_x = placement(kProfileAlongX);
  along_x.units_per_mm = 1;
  EXPECT_EQ(read_points(xy, along_x).label.size(), 3u);
  for (DrawingKind k : {kVerticalProfile, kProfileAtLevel}) {
    ProfilePointPlacement p = placement(k);
    // The band is made huge so that only the lack of a coordinate can keep the points out: z here,
    // and y for the azimuth below.
    p.data_band = 1e6f;
    EXPECT_TRUE(read_points(xy, p).label.empty()) << k;
  }
  ProfilePointPlacement azimuth = placement(kProfileAlongAzimuth);
  azimuth.data_band = 1e6f;
  EXPECT_TRUE(read_points(simple_model(1, 0, 3), azimuth).label.empty());
}

TEST(ProfileDataPoints, ReadingStopsAtTheTenThousandthTakenPoint) {
  ModelFileLayout layout = model_xyz({});
  // x runs from 0 to 999 again and again, so every position lies within 0 to 99.9 and would be
  // taken, many positions are repeated, and the file is not in order of position.
  for (int i = 0; i < 10005; ++i) layout.points.push_back({"p", {static_cast<float>(i % 1000), 0, 0, 1}});
  const Taken t = read_points(layout, placement(kProfileAlongX));
  EXPECT_EQ(t.label.size(), 10000u);
  // A record is 8 + 4 * 4 = 24 bytes, so 240000 are read and the last five records are left
  // untouched.
  EXPECT_EQ(t.bytes_read, 10000u * model_record_size(3, 1));
  EXPECT_TRUE(std::is_sorted(t.position.begin(), t.position.end()));
}

// Draws the overlay of a model file "m.mdl" in a scratch directory (a FIFO
// of that name with `fifo`), named "m.mdl" unless the placement names it.
struct Overlay {
  Status failed = Status::ok;
  std::vector<DxfEntity> entities;
  std::string screen;
  std::size_t open_handles = 0;
  bool arrays_kept = true;
};

Overlay overlay(const std::vector<unsigned char>* model, const ProfilePointPlacement& p0,
                std::uint64_t write_budget = UINT64_MAX, bool fifo = false) {
  ScratchDir dir;
  if (model != nullptr) dir.write("m.mdl", *model);
  if (fifo) {
    EXPECT_EQ(mkfifo(dir.file("m.mdl").c_str(), 0600), 0);
  }
  PosixFileSystem posix;
  FaultyFileSystem files(posix);
  const std::string home = enter_directory(files, dir.path());
  ProfilePointPlacement p = p0;
  if (p.model_file.is_blank()) p.model_file.assign("m.mdl");
  ScriptedConsole console;
  console.record_frames = true;
  Screen screen(console);
  MemorySink sink;
  sink.fail_after(write_budget);
  OutputTarget target{true, false};
  DxfWriter w{sink, target};
  Overlay o;
  ProfileDataPointArrays a;
  EXPECT_EQ(a.allocate(), Status::ok);
  o.failed = DxfSequence(w)
                 .text(0, "SECTION")
                 .text(2, "ENTITIES")
                 .then([&](DxfWriter&) {
                   const ExportReport r = draw_profile_data_points(w, files, p, a);
                   show_export_report(screen, r);
                   return r.status;
                 })
                 .result();
  o.arrays_kept = a.usable();
  o.open_handles = files.open_handles();
  EXPECT_EQ(files.change_directory(home), Status::ok);
  if (!failed(o.failed)) {
    (void)DxfSequence(w).text(0, "ENDSEC").text(0, "EOF").result();
    std::vector<std::uint8_t> bytes(sink.bytes());
    static const std::string_view sentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};
    bytes.insert(bytes.begin(), sentinel.begin(), sentinel.end());
    DxfDecoded d = decode_dxf(bytes);
    EXPECT_TRUE(d.ok) << d.error;
    o.entities = dxf_entities(d.groups);
  }
  o.screen = frames_text(console);
  return o;
}

// A model of x and the variable "V", at 1 unit per mm both ways.
std::vector<unsigned char> line_model(const std::vector<std::pair<float, float>>& points) {
  ModelFileLayout layout;
  layout.coordinates = {{"X", 1, 0, 0}};
  layout.variables = {{"V", "ppm"}};
  int i = 0;
  // Labels are numbered in file order, P1, P2 and so on, so a test can tell file order from order
  // of position.
  for (auto [x, v] : points) layout.points.push_back({"P" + std::to_string(++i), {x, v}});
  return model_file_bytes(layout);
}
// With one unit per mm in both directions, model numbers are also drawing positions, and the
// expected lines can be read straight from the points.
ProfilePointPlacement line_placement() {
  ProfilePointPlacement p = placement(kProfileAlongX);
  p.units_per_mm = 1;
  p.vert_units_per_mm = 1;
  return p;
}

// A piece is drawn from its right point to its left one. Where one end lies beyond the band it is
// cut at the limit: from (10, 50) to (20, 150) the height 100 is reached at 10 + 10 * 50 / 100 =
// 15. A piece with neither end inside is left out, even if it crosses the band, and a value
// exactly on a limit does not count as inside. A missing value drops the pieces on both sides of
// it.
TEST(ProfileDataPoints, SourceDataLineIsCutAtTheBand) {
  const float M = kMissingValue;
  const struct {
    const char* what;
    std::vector<std::pair<float, float>> points;
    std::vector<Segment> lines;
  } cases[] = {
      {"above", {{10, 50}, {20, 150}, {30, 50}}, {{15, 100, 10, 50}, {30, 50, 25, 100}}},
      {"below", {{10, 50}, {20, -50}, {30, 50}}, {{15, 0, 10, 50}, {30, 50, 25, 0}}},
      {"inside", {{20, 40}, {10, 20}}, {{20, 40, 10, 20}}},
      {"on the limits", {{10, 100}, {20, 0}}, {}},
      {"across the band", {{10, 150}, {20, -50}}, {}},
      {"missing value", {{10, 20}, {20, M}, {30, 40}}, {}},
      // The crossing of this piece overflows the reals: it is left out.
      {"value near the largest real", {{10, 3.0E38f}, {20, 50}}, {}},
  };
  for (const auto& c : cases) {
    const std::vector<unsigned char> model = line_model(c.points);
    const Overlay o = overlay(&model, line_placement());
    EXPECT_EQ(o.failed, Status::ok) << c.what;
    EXPECT_EQ(segments(o.entities, "FAC1"), c.lines) << c.what;
    // Markers depend on position alone: points with missing or outlying values get theirs too.
    EXPECT_EQ(count(o.entities, "LINE", "FAC"), c.points.size()) << c.what;
  }
}

TEST(ProfileDataPoints, MarkersAndLabelsInOrderOfPosition) {
  const std::vector<unsigned char> model = line_model({{30, 50}, {10, 20}, {20, 40}});
  const Overlay o = overlay(&model, line_placement());
  // A marker hangs from the map top at 100 down to 90.
  EXPECT_EQ(segments(o.entities, "FAC"),
            (std::vector<Segment>{{10, 100, 10, 90}, {20, 100, 20, 90}, {30, 100, 30, 90}}));
  const std::vector<DxfEntity> labels = select(o.entities, "TEXT", "FAC2");
  ASSERT_EQ(labels.size(), 3u);
  // The points stand in the file at 30, 10 and 20, so sorting by position gives P2, P3, P1.
  EXPECT_EQ(texts(labels), (std::vector<std::string>{"P2", "P3", "P1"}));
  // The label starts 0.5 left of its marker and 2 above the marker's lower end, is 2 high and is
  // turned by 90 degrees to run along it.
  EXPECT_EQ(labels[0].real(10), 9.5);
  EXPECT_EQ(labels[0].real(20), 92.0);
  EXPECT_EQ(labels[0].real(40), 2.0);
  EXPECT_EQ(labels[0].real(50), 90.0);
}

// None of these cases fails the drawing. Only a missing file is announced on the screen; a wrong
// magic or a short head is passed over silently. A single point draws nothing, not even a marker.
// For choices 2 and 5 no variable is looked up, so the markers appear but there are no values to
// join by a line.
TEST(ProfileDataPoints, WhatIsDrawnWhenTheFileIsMissingShortOrForeign) {
  ModelFileLayout wrong = model_xyz({{"a", {10, 0, 0, 1}}, {"b", {20, 0, 0, 1}}});
  wrong.magic = "V3MX";
  const std::vector<unsigned char> foreign = model_file_bytes(wrong);
  ModelFileLayout cut = model_xyz({{"a", {10, 0, 0, 1}}, {"b", {20, 0, 0, 1}}});
  cut.length = 20;
  const std::vector<unsigned char> short_head = model_file_bytes(cut);
  const std::vector<unsigned char> one = line_model({{10, 50}});
  const std::vector<unsigned char> two = line_model({{10, 50}, {20, 60}});
  const struct {
    const char* what;
    const std::vector<unsigned char>* model;
    int choice;
    std::size_t markers, source_lines;
    bool warned;
  } cases[] = {
      {"missing", nullptr, 1, 0, 0, true},
      {"wrong magic", &foreign, 1, 0, 0, false},
      {"short head", &short_head, 1, 0, 0, false},
      {"one point", &one, 1, 0, 0, false},
      {"two points", &two, 1, 2, 1, false},
      {"variance", &two, 2, 2, 0, false},
      {"third variable", &two, 5, 2, 0, false},
  };
  for (const auto& c : cases) {
    ProfilePointPlacement p = line_placement();
    p.variable_choice = c.choice;
    const Overlay o = overlay(c.model, p);
    EXPECT_EQ(o.failed, Status::ok) << c.what;
    EXPECT_EQ(count(o.entities, "LINE", "FAC"), c.markers) << c.what;
    EXPECT_EQ(count(o.entities, "LINE", "FAC1"), c.source_lines) << c.what;
    // Both sides are truth values, so an unexpected warning fails as well as an absent one.
    EXPECT_EQ(o.screen.find("File not found :") != std::string::npos, c.warned) << c.what;
    if (c.warned) {
      EXPECT_NE(o.screen.find("m.mdl"), std::string::npos);
    }
    EXPECT_EQ(o.open_handles, 0u) << c.what;
    EXPECT_FALSE(o.arrays_kept) << c.what;
  }
}

// Profiles find the model data file as maps do: in any letter case; a
// FIFO is refused at once.
TEST(ProfileDataPoints, ModelDataFileInAnotherCaseIsDrawnAndAFifoOnlyWarned) {
  const std::vector<unsigned char> two = line_model({{10, 50}, {20, 60}});
  ProfilePointPlacement p = line_placement();
  p.model_file.assign("M.MDL");
  const Overlay found = overlay(&two, p);
  EXPECT_EQ(found.failed, Status::ok);
  EXPECT_EQ(count(found.entities, "LINE", "FAC"), 2u);
  EXPECT_EQ(found.screen.find("File not found :"), std::string::npos);

  // Opening a FIFO for reading normally waits until someone writes to it, so a plain open would
  // hang the test here.
  const Overlay fifo = overlay(nullptr, line_placement(), UINT64_MAX, true);
  EXPECT_EQ(fifo.failed, Status::ok);
  EXPECT_EQ(count(fifo.entities, "LINE", "FAC"), 0u);
  EXPECT_NE(fifo.screen.find("File not found :"), std::string::npos);
  EXPECT_EQ(fifo.open_handles, 0u);
  EXPECT_FALSE(fifo.arrays_kept);
}

TEST(ProfileDataPoints, FailedWriteClosesTheFileAndReleasesTheArrays) {
  const std::vector<unsigned char> model = line_model({{10, 50}, {20, 150}, {30, 50}});
  // The two groups that open the section take 9 + 10 = 19 bytes, so even the budget of 30 runs out
  // while the overlay is being drawn.
  for (std::uint64_t budget : {30u, 150u, 300u}) {
    const Overlay o = overlay(&model, line_placement(), budget);
    EXPECT_EQ(o.failed, Status::failed) << budget;
    EXPECT_EQ(o.open_handles, 0u) << budget;
    EXPECT_FALSE(o.arrays_kept) << budget;
  }
}
// The unit of the data band along an azimuth is told in the help of both
// profile exports.
TEST(ProfileDataPoints, HelpOfBothProfilesNamesTheUnitOfTheDataBand) {
  const char* source = std::getenv("VRK_SOURCE_DIR");
  // Stops here when the variable is not set, because a std::string must not be built from a null
  // pointer.
  ASSERT_NE(source, nullptr);
  std::ifstream in(std::string(source) + "/screen/help/vrkacad_help.txt");
  std::string topic, line;
  std::map<std::string, std::string> text;
  while (std::getline(in, line)) {
    // The topic is the word after "@topic ", which is 7 characters long: a line "@topic 7 Title"
    // gives "7". Other lines, except those starting with #, are joined by blanks, so that a phrase
    // broken over two lines is still found.
    if (line.rfind("@topic ", 0) == 0) topic = line.substr(7, line.find(' ', 7) - 7);
    else if (line.rfind("#", 0) != 0) text[topic] += line + " ";
  }
  // A topic that is absent, or a help file that did not open, gives an empty text and fails the
  // check.
  for (const char* t : {"7", "8"})
    EXPECT_NE(text[t].find("than the data band of the result, in model units"), std::string::npos) << t;
}

}  // namespace
}  // namespace vrk::test
