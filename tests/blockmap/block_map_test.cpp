#include "blockmap/block_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "drawing/data_points.h"
#include "base/code_page_866.h"
#include "dxf/memory_sink.h"
#include "screen/scripted_console.h"
#include "tests/support/dxf_drawing.h"
#include "tests/support/ezdxf_reader.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/model_file_writer.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/screen_cells.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/status_printer.h"
#include "tests/support/write_failure_sweep.h"
#include "tests/support/work_directory.h"
#include "tests/support/screen_export.h"

namespace vrk::test {
namespace {

TEST(ClassifyValue, TakesTheSmallestClassWhoseBoundIsAboveTheValue) {
  ClassBreaks four;
  four.count = 4;
  four.bounds = {1, 2, 3, 4};
  ClassBreaks twelve;  // more classes than bounds: counts as ten
  twelve.count = 12;
  twelve.bounds = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ClassBreaks one;
  one.count = 1;
  one.bounds = {5};
  ClassBreaks unsorted;  // the first bound above the value decides
  unsorted.count = 4;
  unsorted.bounds = {3, 1, 2, 4};
  ClassBreaks none;
  ClassBreaks negative;
  negative.count = -3;
  const struct {
    const ClassBreaks* set;
    float v;
    int k;
  } cases[] = {
      {&four, 0.5f, 1},  {&four, 1.0f, 2},    {&four, 2.99f, 3}, {&four, 3.0f, 4},    {&four, 100.0f, 4},
      {&four, -1e30f, 1}, {&one, 1e6f, 1},    {&one, -1e6f, 1},  {&none, 1.0f, 0},    {&negative, 1.0f, 0},
      {&twelve, 8.5f, 9}, {&twelve, 9.5f, 10}, {&twelve, 1e9f, 10}, {&unsorted, 0.5f, 1}, {&unsorted, 2.5f, 1},
      {&unsorted, 3.5f, 4}, {&four, NAN, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_value(c.v, *c.set), c.k) << c.v << " count " << c.set->count;
}

// One drawing of a block result from files in a scratch directory.
struct Drawing {
  Status outcome = Status::failed;
  ExportCause cause = ExportCause::none;
  std::vector<std::uint8_t> bytes;
  std::vector<DxfGroup> groups;
  std::vector<DxfEntity> entities;
  std::string screen;  // every row of every frame shown
  std::vector<int> sounds;
  std::int32_t help_topic = 0;
  std::size_t writes_after_refusal = 0;
};

struct Job {
  ResultHeader header = sample_result_header(ResultForm::block_result);
  std::vector<ResultRecord> records;
  std::optional<ModelFileLayout> model;
  // The names the model data file is written under (none: the header's).
  std::vector<std::string> model_names_on_disk;
  bool model_is_fifo = false;  // a FIFO under the header's name instead
  bool listing_refused = false;
  MapFormAnswer choice{1, FixedText<60>("Test area. Map of V."), FixedText<60>()};
  float units_per_mm = 1;
  float vert_units_per_mm = 1;
  bool binary = false;
  bool windows_cyrillic = false;
  std::uint64_t fail_after = UINT64_MAX;
};

Drawing draw(const Job& job) {
  Drawing d;
  ScratchDir dir;
  write_result_file(dir.file("MAP.KRG"), job.header, job.records);
  if (job.model) {
    std::vector<std::string> names = job.model_names_on_disk;
    if (names.empty()) names.push_back(job.header.model_file.str());
    for (const std::string& n : names) dir.write(n, model_file_bytes(*job.model));
  }
  if (job.model_is_fifo) {
    EXPECT_EQ(mkfifo(dir.file(job.header.model_file.str()).c_str(), 0600), 0);
  }

  PosixFileSystem posix;
  FaultyFileSystem files(posix);
  if (job.listing_refused) files.fail_call(FileOp::list, 1, true);
  const std::string home = enter_directory(files, dir.path());
  FileHandle result;
  EXPECT_EQ(files.open("MAP.KRG", OpenMode::read, result), Status::ok);
  EXPECT_EQ(files.seek(result, kResultHeaderSize), Status::ok);

  ScriptedConsole console;
  console.record_frames = true;
  Screen screen(console);
  MemorySink sink;
  sink.fail_after(job.fail_after);
  OutputTarget target{job.binary, job.windows_cyrillic};
  DxfWriter w{sink, target};
  DrawingSettings settings;
  settings.units_per_mm = job.units_per_mm;
  settings.vert_units_per_mm = job.vert_units_per_mm;
  settings.scale_text.assign("  Scale 1 : 1000");
  settings.arrow_text_1.assign("North");
  const ExportReport report =
      draw_on_screen(screen, draw_block_map, ExportContext{files, w, settings, job.header, result}, job.choice);
  d.outcome = report.status;
  d.cause = report.cause;
  EXPECT_EQ(files.close(result), Status::ok);
  EXPECT_EQ(files.change_directory(home), Status::ok);

  d.bytes = sink.bytes();
  d.writes_after_refusal = sink.writes_after_refusal();
  DxfDecoded decoded = decode_dxf(d.bytes);
  if (!failed(d.outcome)) {
    EXPECT_TRUE(decoded.ok) << decoded.error;
  }
  d.groups = decoded.groups;
  d.entities = dxf_entities(d.groups);
  d.screen = frames_text(console);
  d.sounds = console.sounds;
  d.help_topic = screen.help_topic;
  return d;
}

struct Segment {
  double x1, y1, x2, y2;
  friend bool operator==(const Segment&, const Segment&) = default;
};
std::ostream& operator<<(std::ostream& o, const Segment& s) {
  return o << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << "," << s.y2 << ")";
}
std::vector<Segment> lines_on(const Drawing& d, const std::string& layer) {
  std::vector<Segment> out;
  for (const DxfEntity& l : select(d.entities, "LINE", layer)) {
    EXPECT_EQ(l.integer(62), 0);
    EXPECT_EQ(l.text(6), "CONTINUOUS");
    out.push_back({l.real(10), l.real(20), l.real(11), l.real(21)});
  }
  return out;
}

struct Hatch {
  std::string block, layer;
  double x, y;
  friend bool operator==(const Hatch&, const Hatch&) = default;
};
std::ostream& operator<<(std::ostream& o, const Hatch& h) {
  return o << h.block << " " << h.layer << " (" << h.x << "," << h.y << ")";
}
// The INSERTs of the cell hatch blocks HAS01..HAS10 (not the legend's).
std::vector<Hatch> cell_hatches(const Drawing& d) {
  std::vector<Hatch> out;
  for (const DxfEntity& i : select(d.entities, "INSERT")) {
    const std::string name = i.text(2);
    if (name.size() != 5 || name.rfind("HAS", 0) != 0) continue;
    EXPECT_EQ(i.codes(), (std::vector<int>{2, 8, 10, 20}));
    out.push_back({name, i.layer(), i.real(10), i.real(20)});
  }
  return out;
}

Job small_grid(int ncols, int nrows, std::vector<ResultRecord> records) {
  Job job;
  job.header.ncols = static_cast<std::int16_t>(ncols);
  job.header.nrows = static_cast<std::int16_t>(nrows);
  job.records = std::move(records);
  return job;
}

TEST(BlockMap, SingleCellGetsItsFourEdgesOnDlAndNothingOnDla) {
  Drawing d = draw(small_grid(3, 3, {record_at(2, 2, 250)}));
  ASSERT_EQ(d.outcome, Status::ok);
  // 250 lies below the third bound (300): class 3, conditions met.
  EXPECT_EQ(cell_hatches(d), (std::vector<Hatch>{{"HAS03", "HAT", 10, 10}}));
  EXPECT_EQ(lines_on(d, "DL"), (std::vector<Segment>{{10, 10, 20, 10}, {10, 20, 20, 20}, {10, 20, 10, 10},
                                                     {20, 20, 20, 10}}));
  EXPECT_TRUE(lines_on(d, "DLA").empty());
}

TEST(BlockMap, OneRowGridHasBothEdgesOfEveryCellAndInnerLinesOnDla) {
  Drawing d = draw(small_grid(3, 1, {record_at(1, 1, 50), record_at(2, 1, 60), record_at(3, 1, 70)}));
  ASSERT_EQ(d.outcome, Status::ok);
  EXPECT_EQ(lines_on(d, "DL"), (std::vector<Segment>{{0, 0, 10, 0},
                                                     {0, 10, 10, 10},
                                                     {10, 0, 20, 0},
                                                     {10, 10, 20, 10},
                                                     {20, 0, 30, 0},
                                                     {20, 10, 30, 10},
                                                     {0, 10, 0, 0},
                                                     {30, 10, 30, 0}}));
  EXPECT_EQ(lines_on(d, "DLA"), (std::vector<Segment>{{10, 10, 10, 0}, {20, 10, 20, 0}}));
}

TEST(BlockMap, FailedConditionsHatchOnHiddenLayerAndMakeABorder) {
  // Both class 1; the second block's flag_2 0 overrides flag_1 1.
  Drawing d = draw(small_grid(2, 1, {record_at(1, 1, 50, 1, -1), record_at(2, 1, 50, 1, 0)}));
  ASSERT_EQ(d.outcome, Status::ok);
  EXPECT_EQ(cell_hatches(d), (std::vector<Hatch>{{"HAS01", "HAT", 0, 0}, {"HAS01", "HAT1", 10, 0}}));
  const std::vector<Segment> dl = lines_on(d, "DL");
  EXPECT_NE(std::find(dl.begin(), dl.end(), Segment{10, 10, 10, 0}), dl.end());
  EXPECT_TRUE(lines_on(d, "DLA").empty());
}

TEST(BlockMap, LaterRecordForACellWinsAndHatchingRunsColumnByColumn) {
  Drawing d = draw(small_grid(2, 2, {record_at(1, 1, 50), record_at(2, 1, 150), record_at(1, 2, 250),
                                     record_at(1, 1, 950, 0, -1)}));
  ASSERT_EQ(d.outcome, Status::ok);
  EXPECT_EQ(cell_hatches(d), (std::vector<Hatch>{{"HAS10", "HAT1", 0, 0}, {"HAS03", "HAT", 0, 10},
                                                 {"HAS02", "HAT", 10, 0}}));
}

TEST(BlockMap, ResultWithoutRecordsIsStillACompleteDrawing) {
  Drawing d = draw(small_grid(4, 4, {}));
  ASSERT_EQ(d.outcome, Status::ok);
  EXPECT_TRUE(cell_hatches(d).empty());
  EXPECT_TRUE(lines_on(d, "DL").empty());
  ASSERT_GE(d.groups.size(), 2u);
  EXPECT_EQ(d.groups.back(), text(0, "EOF"));
  // The legend is there.
  EXPECT_EQ(count(d.entities, "INSERT", "HAT"), 10u);
}

// Points of the model data file: on maps (x, y); on the section along x
// from the origin (azimuth 90), within 2.5 mm of it.
ModelFileLayout overlay_model() {
  ModelFileLayout layout;
  layout.coordinates = {{"X", 1, 0, 100}, {"Y", 1, 0, 100}, {"Z", 1, 0, 100}};
  layout.variables = {{"V", "ppm"}};
  layout.points = {
      {"P1", {10, 2, 40, 1}},     // inside both; 2 mm off the section line
      {"P2", {20, 3, 40, 1}},     // on the map; 3 mm off the section line
      {"P3", {100, 0, 80, 1}},    // on the right edge and the corner: drawn
      {"P4", {50, -2.5f, 10, 1}}, // below the map, on the band's edge
      {"P5", {101, 5, 10, 1}},    // right of both
  };
  return layout;
}

// A full 10 x 8 grid of classes 1..3 in diagonal stripes, conditions met
// in the five western columns.
std::vector<ResultRecord> striped_records() {
  std::vector<ResultRecord> out;
  for (int i = 1; i <= 10; ++i)
    for (int j = 1; j <= 8; ++j)
      out.push_back(record_at(i, j, 100.0f * static_cast<float>((i + j) % 3) + 50, i <= 5 ? 1 : 0, -1));
  return out;
}

int signed_class(int i, int j) { return (((i + j) % 3) + 1) * (i <= 5 ? 1 : -1); }

std::vector<std::string> labels_on_fac2(const Drawing& d) {
  std::vector<std::string> out;
  for (const DxfEntity& t : select(d.entities, "TEXT", "FAC2")) out.push_back(t.text(1));
  return out;
}

void expect_ogrinfo_reads(const std::vector<std::uint8_t>& bytes) {
  ScratchDir dir;
  dir.write("MAP.DXF", bytes);
  const std::string out = dir.file("ogr.txt");
  const std::string command = "ogrinfo -ro -al -so '" + dir.file("MAP.DXF") + "' > '" + out + "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(out);
  std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(status, 0) << report;
  EXPECT_NE(report.find("Feature Count"), std::string::npos) << report;
}

TEST(BlockMap, CompleteDrawingsOfEveryKindInBothEncodingsAndCodePages) {
  // Cyrillic title in code page 866: "Карта".
  const std::string title_866 = "\x8a\xa0\xe0\xe2\xa0";
  const std::string title_1251 = "\xca\xe0\xf0\xf2\xe0";
  for (DrawingKind kind : {kMapOfVariable, kMapOfLevel, kCrossSection}) {
    for (bool binary : {false, true}) {
      for (bool cyrillic : {false, true}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << " binary " << binary << " 1251 " << cyrillic);
        Job job;
        job.header.drawing_kind = kind;
        job.header.azimuth = 90;
        job.header.data_band = 2.5f;
        job.records = striped_records();
        job.model = overlay_model();
        job.choice.title.assign(title_866);
        job.binary = binary;
        job.windows_cyrillic = cyrillic;
        Drawing d = draw(job);
        ASSERT_EQ(d.outcome, Status::ok);

        std::vector<std::string> sections;
        for (std::size_t g = 0; g + 1 < d.groups.size(); ++g)
          if (d.groups[g] == text(0, "SECTION")) sections.push_back(d.groups[g + 1].text);
        EXPECT_EQ(sections, (std::vector<std::string>{"HEADER", "TABLES", "BLOCKS", "ENTITIES"}));
        EXPECT_EQ(std::vector<DxfGroup>(d.groups.end() - 2, d.groups.end()),
                  (std::vector<DxfGroup>{text(0, "ENDSEC"), text(0, "EOF")}));
        EXPECT_EQ(count(dxf_section(d.groups, "BLOCKS"), "BLOCK"), 21u);

        // Every cell hatched, on HAT where the conditions are met.
        std::vector<Hatch> hatches = cell_hatches(d);
        ASSERT_EQ(hatches.size(), 80u);
        // Cell (1, 1) holds 250: class 3.
        EXPECT_EQ(hatches[0], (Hatch{"HAS03", "HAT", 0, 0}));
        EXPECT_EQ(std::count_if(hatches.begin(), hatches.end(), [](const Hatch& h) { return h.layer == "HAT1"; }),
                  40);
        // Borders: the grid's edge and every change of signed class on DL,
        // every equal neighbour pair on DLA.
        std::size_t changes = 0, equal = 0;
        for (int i = 1; i <= 10; ++i)
          for (int j = 1; j <= 8; ++j) {
            if (j < 8) (signed_class(i, j) == signed_class(i, j + 1) ? equal : changes)++;
            if (i < 10) (signed_class(i, j) == signed_class(i + 1, j) ? equal : changes)++;
          }
        EXPECT_EQ(lines_on(d, "DL").size(), changes + 2 * 10 + 2 * 8);
        EXPECT_EQ(lines_on(d, "DLA").size(), equal);

        // Data points: the legend's symbol and one per point inside.
        const std::vector<std::string> want = kind == kCrossSection ? std::vector<std::string>{"P1", "P3", "P4"}
                                                                    : std::vector<std::string>{"P1", "P2", "P3"};
        EXPECT_EQ(labels_on_fac2(d), want);
        EXPECT_EQ(count(d.entities, "INSERT", "FAC"), want.size() + 1);

        const std::vector<DxfEntity> texts = select(d.entities, "TEXT", "BOR");
        const DxfEntity* title = nullptr;
        for (const DxfEntity& t : texts)
          if (t.real(40) == 7) title = &t;
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(1), cyrillic ? title_1251 : title_866);
        EXPECT_EQ(d.help_topic, kind == kCrossSection ? 11 : 9);  // the page names the drawing made

        EzdxfReport r = ezdxf_read(d.bytes);
        EXPECT_TRUE(r.ok) << r.output;
        EXPECT_EQ(r.binary, binary);
        EXPECT_EQ(r.count("INSERT"), static_cast<int>(80 + 10 + want.size() + 1)) << r.output;
        if (!binary) expect_ogrinfo_reads(d.bytes);
      }
    }
  }
}

TEST(BlockMap, CrossSectionTakesItsOwnVerticalScaleAndStartsAtZero) {
  Job job;
  job.header.drawing_kind = kCrossSection;
  job.header.origin_x = 500;  // the section's start: not a map position
  job.header.origin_z = 100;
  job.header.ncols = 2;
  job.header.nrows = 1;
  job.records = {record_at(2, 1, 50)};
  job.units_per_mm = 2;
  job.vert_units_per_mm = 5;
  Drawing d = draw(job);
  ASSERT_EQ(d.outcome, Status::ok);
  // Cells of 5 x 2 mm from (0, 20).
  EXPECT_EQ(cell_hatches(d), (std::vector<Hatch>{{"HAS01", "HAT", 5, 20}}));
  EXPECT_EQ(lines_on(d, "DL").front(), (Segment{5, 20, 10, 20}));
}

TEST(BlockMap, SectionPointsStandAtTheirDistanceAlongTheLineAndTheirDepth) {
  // Section line from (100, 200) at azimuth 30: direction (cos 60, sin 60);
  // 2 model units per mm across and along, 1 vertically; grid 50 x 80 mm.
  Job job;
  job.header.drawing_kind = kCrossSection;
  job.header.azimuth = 30;
  job.header.data_band = 2.5f;
  job.header.origin_x = 100;
  job.header.origin_y = 200;
  job.units_per_mm = 2;
  job.vert_units_per_mm = 1;
  ModelFileLayout layout;
  layout.coordinates = {{"X", 1, 0, 500}, {"Y", 1, 0, 500}, {"Z", 1, 0, 100}};
  layout.variables = {{"V", "ppm"}};
  layout.points = {
      {"A", {116.535898f, 236.641016f, 30, 1}},  // 40 along, 4 left (2 mm): at (20, 30)
      {"B", {114.803848f, 237.641016f, 30, 1}},  // 40 along, 6 left (3 mm): outside the band
      {"C", {95, 191.339746f, 30, 1}},           // 10 behind the start: left of the grid
      {"D", {143.464102f, 267.282032f, 75, 1}},  // 80 along, 4 right: at (40, 75)
      {"E", {110, 217.320508f, 90, 1}},          // on the line, above the grid
  };
  job.model = layout;
  Drawing d = draw(job);
  ASSERT_EQ(d.outcome, Status::ok);
  const std::vector<DxfEntity> symbols = select(d.entities, "INSERT", "FAC");
  ASSERT_EQ(symbols.size(), 3u);  // the legend's, then A and D
  const std::vector<DxfEntity> labels = select(d.entities, "TEXT", "FAC2");
  ASSERT_EQ(labels.size(), 2u);
  const struct {
    const char* label;
    double x, y;
  } want[] = {{"A", 20, 30}, {"D", 40, 75}};
  for (std::size_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(want[n].label);
    EXPECT_EQ(symbols[n + 1].text(2), "PROBA");
    EXPECT_NEAR(symbols[n + 1].real(10), want[n].x, 1e-3);
    EXPECT_NEAR(symbols[n + 1].real(20), want[n].y, 1e-3);
    // The label 1 mm right of and below the point, 2 mm high.
    EXPECT_EQ(labels[n].text(1), want[n].label);
    EXPECT_NEAR(labels[n].real(10), want[n].x + 1, 1e-3);
    EXPECT_NEAR(labels[n].real(20), want[n].y - 1, 1e-3);
    EXPECT_EQ(labels[n].real(40), 2);
  }
}

TEST(BlockMap, MissingModelDataFileIsOnlyAWarning) {
  Job job = small_grid(2, 2, {record_at(1, 1, 50)});
  Drawing d = draw(job);
  ASSERT_EQ(d.outcome, Status::ok);
  EXPECT_NE(d.screen.find("File not found :"), std::string::npos);
  EXPECT_NE(d.screen.find("TEST.MDL"), std::string::npos);
  EXPECT_EQ(d.screen.find("Write error !"), std::string::npos);
  EXPECT_EQ(count(d.entities, "INSERT", "FAC"), 1u);  // the legend's symbol only
  EXPECT_EQ(d.groups.back(), text(0, "EOF"));
  EXPECT_NE(std::find(d.sounds.begin(), d.sounds.end(), 1), d.sounds.end());
}

// The model data file is looked for in the result's directory: by its
// name on the disk (UTF-8), else the only name that differs from it in the
// case of letters alone.
TEST(BlockMap, ModelDataFileIsFoundInAnyCaseUnlessSeveralNamesMatch) {
  Job job;
  job.records = striped_records();
  job.model = overlay_model();
  const std::vector<std::string> all = labels_on_fac2(draw(job));
  ASSERT_FALSE(all.empty());
  const char* const model = "\x8C\x8E\x84\x85\x8B\x9C.MDL";  // МОДЕЛЬ.MDL
  const struct {
    const char* header_name;
    std::vector<std::string> on_disk;
    bool listing_refused;
    bool drawn;
  } cases[] = {
      {"TEST.MDL", {"test.mdl"}, false, true},
      {"TEST.MDL", {"Test.Mdl"}, false, true},
      {"test.mdl", {"TEST.MDL"}, false, true},
      {"TEST.MDL", {"TEST.MDL", "test.mdl", "Test.mdl"}, false, true},  // the exact name first
      {"TEST.MDL", {"test.mdl", "Test.mdl"}, false, false},             // which one is meant?
      {"TEST.MDL", {"TEST.MDL"}, true, true},   // a directory that cannot be listed: the name itself
      {"TEST.MDL", {"test.mdl"}, true, false},
      {"TEST.MDL", {"TEST.MDLX"}, false, false},
      {model, {"МОДЕЛЬ.MDL"}, false, true},
      {model, {"модель.mdl"}, false, true},
      {model, {"\x8C\x8E\x84\x85\x8B\x9C.MDL"}, false, false},  // code page 866 bytes on the disk
  };
  for (const auto& c : cases) {
    std::string what = std::string(c.header_name) + " as";
    for (const std::string& n : c.on_disk) what += " " + n;
    if (c.listing_refused) what += ", not listed";
    job.header.model_file.assign(c.header_name);
    job.model_names_on_disk = c.on_disk;
    job.listing_refused = c.listing_refused;
    Drawing d = draw(job);
    ASSERT_EQ(d.outcome, Status::ok) << what;
    EXPECT_EQ(labels_on_fac2(d), c.drawn ? all : std::vector<std::string>{}) << what;
    // The warning names the file as the header holds it.
    EXPECT_EQ(d.screen.find("File not found :") == std::string::npos, c.drawn) << what;
    if (!c.drawn) {
      EXPECT_NE(d.screen.find(cp866_to_utf8(c.header_name)), std::string::npos) << what;
    }
  }
}

// A FIFO (or a device) is no model data file: the drawing goes on at once
// without data points, also when the directory cannot be listed and the
// name itself is opened.
TEST(BlockMap, ModelDataFileThatIsAFifoIsOnlyAWarning) {
  for (bool listing_refused : {false, true}) {
    Job job;
    job.records = striped_records();
    job.model_is_fifo = true;
    job.listing_refused = listing_refused;
    Drawing d = draw(job);
    ASSERT_EQ(d.outcome, Status::ok) << listing_refused;
    EXPECT_NE(d.screen.find("File not found :"), std::string::npos) << listing_refused;
    EXPECT_TRUE(labels_on_fac2(d).empty()) << listing_refused;
    EXPECT_EQ(count(d.entities, "INSERT", "FAC"), 1u) << listing_refused;  // the legend's symbol only
    EXPECT_EQ(d.groups.back(), text(0, "EOF")) << listing_refused;
  }
}

TEST(BlockMap, ModelDataWithTooFewRealsPerPointGivesNoPoints) {
  Job job = small_grid(2, 2, {record_at(1, 1, 50)});
  ModelFileLayout one;
  one.coordinates = {{"X", 1, 0, 100}};
  one.points = {{"P1", {5}}};
  job.model = one;
  Drawing d = draw(job);
  ASSERT_EQ(d.outcome, Status::ok);
  EXPECT_TRUE(labels_on_fac2(d).empty());
  EXPECT_EQ(d.screen.find("File not found :"), std::string::npos);
}

TEST(BlockMap, FailedWriteAnywhereStopsTheDrawingAndSaysSo) {
  Job job;
  job.records = striped_records();
  job.model = overlay_model();
  for (bool binary : {false, true}) {
    job.binary = binary;
    job.fail_after = UINT64_MAX;
    const std::vector<std::uint8_t> full = draw(job).bytes;
    const std::size_t n = full.size();
    // The prologue, the sheet, the cells, the data points (just before the
    // epilogue) and the last group.
    const std::size_t eof = binary ? 5 : 10;
    const std::size_t endsec = binary ? 8 : 13;
    for (std::size_t k : {std::size_t{0}, std::size_t{1000}, n / 3, n / 2, n - eof - endsec - 40, n - eof - 1,
                          n - 1}) {
      SCOPED_TRACE(testing::Message() << "binary " << binary << " budget " << k << " of " << n);
      job.fail_after = k;
      expect_refused_drawing(draw(job), k, full);
    }
  }
}

TEST(BlockMap, DrawsTheWalkerLakeBlockSample) {
  const char* source = std::getenv("VRK_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "run under ctest";
  const std::filesystem::path shared = std::filesystem::path(source) / "samples" / "demo";

  PosixFileSystem files;
  std::string home;
  ASSERT_EQ(files.current_directory(home), Status::ok);
  ASSERT_EQ(files.change_directory(shared.string()), Status::ok);
  FileHandle result;
  ASSERT_EQ(files.open("WALKERB.KRG", OpenMode::read, result), Status::ok);
  ResultHeader header;
  ASSERT_EQ(read_result_header(files, result, ResultForm::block_result, header), Status::ok);

  ScriptedConsole console;
  Screen screen(console);
  MemorySink sink;
  OutputTarget target{false, true};
  DxfWriter w{sink, target};
  DrawingSettings settings;
  settings.units_per_mm = 1;
  settings.scale_text.assign("  Scale 1 : 1000");
  MapFormAnswer choice{1, FixedText<60>("Walker Lake sample. Map of V."), FixedText<60>()};
  ExportContext c{files, w, settings, header, result};
  const Status outcome = draw_block_map(c, choice).status;
  EXPECT_EQ(files.close(result), Status::ok);
  ASSERT_EQ(files.change_directory(home), Status::ok);
  ASSERT_EQ(outcome, Status::ok);

  DxfDecoded d = decode_dxf(sink.bytes());
  ASSERT_TRUE(d.ok) << d.error;
  std::vector<DxfEntity> e = dxf_entities(d.groups);
  // 780 blocks, 86 of them meeting the conditions; the 470 samples all lie
  // in the 260 x 300 m area.
  EXPECT_EQ(count(e, "INSERT", "HAT1"), 694u);
  EXPECT_EQ(count(e, "INSERT", "HAT"), 86u + 10u);
  EXPECT_EQ(count(e, "INSERT", "FAC"), 471u);
  EXPECT_EQ(count(e, "TEXT", "FAC2"), 470u);
  EzdxfReport r = ezdxf_read(sink.bytes());
  EXPECT_TRUE(r.ok) << r.output;
  EXPECT_EQ(r.count("INSERT"), 780 + 10 + 471);
  expect_ogrinfo_reads(sink.bytes());
}

}  // namespace
}  // namespace vrk::test
