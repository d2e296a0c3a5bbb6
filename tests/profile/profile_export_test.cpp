#include "dxf/memory_sink.h"
#include "profile/profile_export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "dxf/byte_sink.h"
#include "base/byte_reader.h"
#include "screen/scripted_console.h"
#include "tests/profile/profile_test_helpers.h"
#include "tests/support/ezdxf_reader.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/model_file_writer.h"
#include "tests/support/screen_cells.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/status_printer.h"
#include "tests/support/work_directory.h"
#include "shell/export_screens.h"

namespace vrk::test {
namespace {

struct ExportSetup {
  ResultHeader header;
  std::vector<ResultRecord> records;
  std::optional<std::vector<unsigned char>> model;  // TEST.MDL; none: missing
  std::optional<ProfileParameters> parameters;      // none: the form answers `keys`
  std::vector<Key> keys = {kKeyEnter};
  bool binary = false;
  // Passed to the sink's fail_after(); the largest value stands for a run in which no write is
  // refused.
  std::uint64_t write_budget = UINT64_MAX;
};

struct ExportRun {
  Status outcome = Status::failed;
  ExportCause cause = ExportCause::none;
  std::vector<std::uint8_t> bytes;
  std::vector<DxfEntity> entities;
  std::string screen;
  std::vector<int> sounds;
  std::int32_t help_topic = 0;
  std::size_t handles_left = 0;  // besides the result file
  DrawingSettings settings;
  std::size_t writes_after_refusal = 0;
};

// Takes the place of a filled-in form. upm and vupm say how many units one millimetre of paper
// covers, along the profile and up the axis, so a larger value shrinks the drawing: with upm 10, x
// = 975 lands at 97.5 mm.
ProfileParameters parameters(int choice, float upm = 1, float vupm = 1) {
  ProfileParameters p;
  p.variable_choice = choice;
  p.units_per_mm = upm;
  p.vert_units_per_mm = vupm;
  p.title.assign("Profile");
  p.scale_text.assign(" Scale 1 : 1000");
  return p;
}

ExportRun run(const ExportSetup& s) {
  ScratchDir dir;
  write_result_file(dir.file("p.kr"), s.header, s.records);
  if (s.model) dir.write("TEST.MDL", *s.model);
  PosixFileSystem posix;
  FaultyFileSystem files(posix);
  const std::string home = enter_directory(files, dir.path());
  FileHandle result;
  EXPECT_EQ(files.open("p.kr", OpenMode::read, result), Status::ok);
  EXPECT_EQ(files.seek(result, kResultHeaderSize), Status::ok);

  ScriptedConsole console;
  for (Key k : s.keys) console.push(k);
  console.record_frames = true;
  Screen screen(console);
  MemorySink sink;
  sink.fail_after(s.write_budget);
  OutputTarget target{s.binary, false};
  DxfWriter w{sink, target};
  ExportRun r;
  r.settings.units_per_mm = 77;  // a point profile must leave it so
  ProgressWindows windows(screen);
  ExportContext context{files, w, r.settings, s.header, result, {}, &windows};
  const bool block = s.header.form == ResultForm::block_result;
  ExportAnswers answers;
  ExportReport report = export_failure(ExportCause::cancelled);
  if (s.parameters) {
    answers.profile = *s.parameters;
  } else if (failed(FormQuestions(screen).ask(ExportQuestion::profile_form, s.header, r.settings, answers))) {
    answers.profile.variable_choice = 0;
  }
  if (answers.profile.variable_choice != 0)
    report = block ? draw_block_profile(context, answers.profile) : draw_point_profile(context, answers.profile);
  tell_export_end(screen, report);
  r.outcome = report.status;
  r.cause = report.cause;
  r.handles_left = files.open_handles() - 1;
  EXPECT_EQ(files.close(result), Status::ok);
  EXPECT_EQ(files.change_directory(home), Status::ok);

  r.bytes = sink.bytes();
  r.writes_after_refusal = sink.writes_after_refusal();
  if (!failed(r.outcome)) {
    DxfDecoded d = decode_dxf(r.bytes);
    EXPECT_TRUE(d.ok) << d.error;
    r.entities = dxf_entities(d.groups);
  }
  r.screen = frames_text(console);
  r.sounds = console.sounds;
  r.help_topic = get_help_topic(screen);
  return r;
}

// Records of stations with the given flags; -1: the station has none.
std::vector<ResultRecord> stations(const std::vector<float>& values, const std::vector<std::int8_t>& flags) {
  std::vector<ResultRecord> out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Flags may be shorter than values; the stations past their end get flag 1. {1, 0, 1} with 15
    // values gives stations 4 to 15 the flag 1.
    const std::int8_t f = i < flags.size() ? flags[i] : 1;
    // Skipping leaves a gap in the numbering instead of closing up: flags {1, -1, 1} produce
    // records for columns 1 and 3.
    if (f == -1) continue;
    out.push_back(record_at(static_cast<int>(i + 1), 1, values[i], f));
  }
  return out;
}

// The lines of layer DL and DLA that the profile drew (after the legend).
std::vector<Segment> drawn(const std::vector<DxfEntity>& e, std::string_view layer, std::size_t legend_lines) {
  std::vector<Segment> all = segments(e, layer);
  // The min keeps the start iterator within the vector when the layer holds fewer lines than the
  // legend should have; the result is then empty and the comparison fails cleanly.
  return {all.begin() + static_cast<std::ptrdiff_t>(std::min(legend_lines, all.size())), all.end()};
}

// Joins expected pieces in drawing order. Vector equality includes the order, which is why the
// block cases list the bars of a layer before its connectors.
std::vector<Segment> operator+(std::vector<Segment> a, const std::vector<Segment>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A bar goes to DL for flag 1 and to DLA for flag 0. A connector goes to DL as soon as one of its
// two stations has flag 1, so the one between flags 1 and 0 in the first case is on DL.
TEST(BlockProfile, BarsAndConnectorsFollowTheFlags) {
  // Stations 10 mm long from x = 0; bar i from (10 (i - 1), V) to (10 i, V - 0.2).
  auto bar = [](int i, float v) {
    return rectangle(10.0f * static_cast<float>(i - 1), v, 10.0f * static_cast<float>(i), v - 0.2f);
  };
  // Connector i stands at the border of stations i and i + 1 and is 0.2 mm wide to the left:
  // connector 1 spans x = 9.8 to 10, from the value of station 1 to that of station 2.
  auto connector = [](int i, float a, float b) {
    const float x = 10.0f * static_cast<float>(i);
    return rectangle(x, a, x - 0.2f, b);
  };
  // A missing station has no bar but still gets connectors, drawn to 1.0E-30, the value it counts
  // as. Flag 2 gives no bar either, and its connector appears only next to a flag 1: of the flags
  // 1, 2, 0, 2 just the first pair is joined. Values beyond the axis are held to its ends, so 150
  // is drawn at 100 and -20 at 0.
  const struct {
    const char* what;
    std::vector<float> values;
    std::vector<std::int8_t> flags;
    std::vector<Segment> dl, dla;
  } cases[] = {
      {"1 1 0 -1 0", {10, 20, 30, 40, 50}, {1, 1, 0, -1, 0},
       bar(1, 10) + bar(2, 20) + connector(1, 10, 20) + connector(2, 20, 30),
       bar(3, 30) + bar(5, 50) + connector(3, 30, 1.0E-30f) + connector(4, 1.0E-30f, 50)},
      {"-1 1", {10, 20}, {-1, 1}, bar(2, 20) + connector(1, 1.0E-30f, 20), {}},
      {"single station", {10}, {1}, bar(1, 10), {}},
      {"no records", {10, 20, 30}, {-1, -1, -1}, {}, {}},
      {"other flags", {10, 20, 30, 40}, {1, 2, 0, 2}, bar(1, 10) + connector(1, 10, 20), bar(3, 30)},
      {"held to the axis", {150, -20}, {1, 0}, bar(1, 100) + connector(1, 100, 0), bar(2, 0)},
  };
  for (const auto& c : cases) {
    ExportSetup s;
    s.header = profile_header(ResultForm::block_result);
    s.header.ncols = static_cast<std::int16_t>(c.values.size());
    s.records = stations(c.values, c.flags);
    s.parameters = parameters(1);
    const ExportRun r = run(s);
    ASSERT_EQ(r.outcome, Status::ok) << c.what;
    // The first 12 lines on each of the two layers belong to the legend and are skipped.
    EXPECT_EQ(drawn(r.entities, "DL", 12), c.dl) << c.what;
    EXPECT_EQ(drawn(r.entities, "DLA", 12), c.dla) << c.what;
    // Group 6 is the DXF linetype name.
    for (const DxfEntity& l : select(r.entities, "LINE", "DL")) EXPECT_EQ(l.text(6), "CONTINUOUS");
  }
}

// With two stations, columns 0, 3 and -7 must be ignored without disturbing station 2. Station 1
// has no record, so the connector at x = 10 starts from 1.0E-30.
TEST(BlockProfile, RecordsOutsideTheStationsAreLeftOut) {
  ExportSetup s;
  s.header = profile_header(ResultForm::block_result);
  s.header.ncols = 2;
  s.records = {record_at(0, 1, 10), record_at(3, 1, 10), record_at(-7, 1, 10), record_at(2, 1, 20)};
  s.parameters = parameters(1);
  const ExportRun r = run(s);
  ASSERT_EQ(r.outcome, Status::ok);
  EXPECT_EQ(drawn(r.entities, "DL", 12), rectangle(10, 20, 20, 20 - 0.2f) + rectangle(10, 1.0E-30f, 9.8f, 20));
}

TEST(PointProfile, KrigedLineIsABandCutAtTheAxisAndBrokenAtMissingNodes) {
  // Nodes 10 mm apart, node 1 at x = 10 (x0 = 15).
  auto band = [](float xa, float va, float xb, float vb) {
    // The pair a is the later node and b the earlier node or the cut, since the band is drawn
    // backwards: for nodes 1 and 2 inside the axis xa is 20 and xb is 10. The four lines are the
    // two closing lines, then the lower and the upper long side, 0.1 mm off the value.
    return std::vector<Segment>{{xa, va - 0.1f, xa, va + 0.1f},
                                {xb, vb - 0.1f, xb, vb + 0.1f},
                                {xa, va - 0.1f, xb, vb - 0.1f},
                                {xa, va + 0.1f, xb, vb + 0.1f}};
  };
  // Leaving the band after node (xp, vp): the closing lines at the node and
  // at the cut (xq, vq), the long sides from the cut back to the node.
  auto leaving = [](float xp, float vp, float xq, float vq) {
    return std::vector<Segment>{{xp, vp - 0.1f, xp, vp + 0.1f},
                                {xq, vq - 0.1f, xq, vq + 0.1f},
                                {xq, vq - 0.1f, xp, vp - 0.1f},
                                {xq, vq + 0.1f, xp, vp + 0.1f}};
  };
  // The axis runs from 0 to 100 and the cut is interpolated: from 50 at x = 10 to 150 at x = 20
  // the line meets 100 halfway, at x = 15. The limits themselves count as outside, so {100, 0}
  // draws nothing. Neither does {150, -50}, although its line crosses the whole axis, because a
  // piece needs at least one node inside. A missing node breaks the band on both sides, and a node
  // without neighbours leaves no mark.
  const struct {
    const char* what;
    std::vector<float> values;
    std::vector<std::int8_t> flags;
    std::vector<Segment> dl;
  } cases[] = {
      {"leaves at the top", {50, 150}, {}, leaving(10, 50, 15, 100)},
      {"comes from the top", {150, 50}, {}, band(20, 50, 15, 100)},
      {"comes from below", {-50, 50}, {}, band(20, 50, 15, 0)},
      {"leaves at the bottom", {50, -50}, {}, leaving(10, 50, 15, 0)},
      {"both above", {150, 120}, {}, {}},
      {"on the limits", {100, 0}, {}, {}},
      {"across the band", {150, -50}, {}, {}},
      {"broken at node 3", {20, 40, 0, 60, 80}, {1, 1, -1, 1, 1}, band(20, 40, 10, 20) + band(50, 80, 40, 60)},
      {"lone node", {0, 50, 0}, {-1, 1, -1}, {}},
  };
  for (const auto& c : cases) {
    ExportSetup s;
    s.header = profile_header(ResultForm::point_result);
    s.header.origin_x = 15;
    s.header.ncols = static_cast<std::int16_t>(c.values.size());
    s.records = stations(c.values, c.flags);
    s.parameters = parameters(1);
    const ExportRun r = run(s);
    ASSERT_EQ(r.outcome, Status::ok) << c.what;
    EXPECT_EQ(segments(r.entities, "DL"), c.dl) << c.what;
  }
}

// Node 1 lies at 1000 - 50 / 2 = 975, which is 97.5 mm at 10 units per mm, and node 2 one step on
// at 1025, which is 102.5 mm. The later node's closing line comes first.
TEST(PointProfile, NodesLieHalfAStepBeforeTheirInterval) {
  ExportSetup s;
  s.header = profile_header(ResultForm::point_result);
  s.header.origin_x = 1000;
  s.header.col_step = 50;
  s.header.ncols = 2;
  s.records = stations({20, 40}, {});
  s.parameters = parameters(1, 10, 1);
  const ExportRun r = run(s);
  ASSERT_EQ(r.outcome, Status::ok);
  const std::vector<Segment> dl = segments(r.entities, "DL");
  // ASSERT stops the test here, before the elements are indexed.
  ASSERT_EQ(dl.size(), 4u);
  EXPECT_EQ(dl[0], (Segment{102.5f, 40 - 0.1f, 102.5f, 40 + 0.1f}));
  EXPECT_EQ(dl[1], (Segment{97.5f, 20 - 0.1f, 97.5f, 20 + 0.1f}));
  EXPECT_EQ(r.settings.units_per_mm, 77);  // the program's settings are untouched
}

// A model of x, y, z and V with twelve points spread along the profile of
// the kind (the profiles of the test start at the origin, azimuth 90).
std::vector<unsigned char> spread_model(DrawingKind kind = kProfileAlongX) {
  ModelFileLayout layout;
  layout.coordinates = {{"X", 1, 0, 0}, {"Y", 1, 0, 0}, {"Z", 1, 0, 0}};
  layout.variables = {{"V", "ppm"}};
  for (int i = 0; i < 12; ++i) {
    // Twelve points 12.5 apart end at 137.5, inside the 150 that 15 stations of 10 cover.
    const float t = static_cast<float>(i) * 12.5f;
    // A vertical profile runs down z, so x is held at 1; a profile at a level needs one z, held at
    // -1. For the other two kinds x and z grow together.
    const float x = kind == kVerticalProfile ? 1 : t, z = kind == kProfileAtLevel ? -1 : t;
    layout.points.push_back({"S" + std::to_string(i + 1), {x, 0.5f, z, 20 + 5.0f * static_cast<float>(i)}});
  }
  return model_file_bytes(layout);
}

TEST(ProfileExport, WholeDrawingsOfEveryKindInBothFormsLoadInEzdxf) {
  for (ResultForm form : {ResultForm::block_result, ResultForm::point_result}) {
    for (DrawingKind kind : {kProfileAlongX, kProfileAlongAzimuth, kVerticalProfile, kProfileAtLevel}) {
      ExportSetup s;
      s.header = profile_header(form, kind);
      s.header.azimuth = 90;
      s.header.data_band = 5;
      s.header.model_file.assign("TEST.MDL");
      // The nine flags mix solid and dashed-layer stations; stations 10 to 15 fall back to flag 1.
      s.records = stations({10, 20, 30, 40, 50, 60, 70, 80, 90, 95, 85, 75, 65, 55, 45}, {1, 1, 0, 0, 1, 1, 1, 0, 1});
      s.model = spread_model(kind);
      // Two kinds are written as binary DXF and two as text, so both encodings are loaded for both
      // result forms.
      s.binary = kind == kProfileAlongAzimuth || kind == kProfileAtLevel;
      s.keys = {function_key(5), function_key(5), kKeyEnter};                   // 3 -> 4 -> 1: V with its values
      const ExportRun r = run(s);
      const std::string what = std::string(form == ResultForm::block_result ? "block " : "point ") + std::to_string(kind);
      ASSERT_EQ(r.outcome, Status::ok) << what;
      const EzdxfReport report = ezdxf_read(r.bytes);
      EXPECT_TRUE(report.ok) << what << report.output;
      EXPECT_EQ(report.binary, s.binary) << what;
      // More than 12 means that lines were drawn besides the block profile's legend.
      EXPECT_GT(report.on_layer("DL"), 12) << what;
      EXPECT_EQ(report.on_layer("FAC2"), 12) << what;  // every point lies on every profile
      EXPECT_GT(report.on_layer("FAC1"), 3) << what;
      EXPECT_EQ(r.help_topic, form == ResultForm::block_result ? 7 : 8) << what;
      EXPECT_EQ(r.sounds.back(), 1) << what;
      EXPECT_NE(r.screen.find("WRITING FILE"), std::string::npos) << what;
      EXPECT_EQ(r.handles_left, 0u) << what;
      // A block profile leaves its grid and scale in the shared settings, here 15 stations of 10
      // from 0 to 150. A point profile must not touch them, so the 77 put there by run() survives.
      if (form == ResultForm::block_result) {
        EXPECT_EQ(r.settings.grid_left, 0.0f) << what;
        EXPECT_EQ(r.settings.grid_right, 150.0f) << what;
        EXPECT_EQ(r.settings.units_per_mm, 1.0f) << what;
      } else {
        EXPECT_EQ(r.settings.units_per_mm, 77.0f) << what;
      }
    }
  }
}

TEST(ProfileExport, EscInTheFormWritesNothing) {
  for (ResultForm form : {ResultForm::block_result, ResultForm::point_result}) {
    ExportSetup s;
    s.header = profile_header(form);
    s.keys = {kKeyEsc};
    const ExportRun r = run(s);
    EXPECT_TRUE(failed(r.outcome));
    EXPECT_TRUE(r.bytes.empty());
  }
}

// The message does not end the export: the outcome stays ok and the drawing decodes, only without
// point texts on FAC2.
TEST(ProfileExport, MissingModelDataFileIsAnnouncedAndTheDrawingCompleted) {
  ExportSetup s;
  s.header = profile_header(ResultForm::block_result);
  s.header.model_file.assign("NONE.MDL");
  s.records = stations({10, 20}, {});
  s.parameters = parameters(1);
  const ExportRun r = run(s);
  EXPECT_EQ(r.outcome, Status::ok);
  EXPECT_NE(r.screen.find("File not found :"), std::string::npos);
  EXPECT_EQ(count(r.entities, "TEXT", "FAC2"), 0u);
}

TEST(ProfileExport, FailedWriteAnywhereShowsTheErrorAndClosesTheModelFile) {
  for (ResultForm form : {ResultForm::block_result, ResultForm::point_result}) {
    ExportSetup s;
    s.header = profile_header(form);
    s.header.model_file.assign("TEST.MDL");
    s.records = stations({10, 20, 30, 40, 50, 60, 70, 80, 90, 95, 85, 75, 65, 55, 45}, {1, 0, 1});
    s.model = spread_model();
    s.parameters = parameters(1);
    const std::size_t full = run(s).bytes.size();
    for (std::size_t k = 0; k < full; k += full / 23 + 1) {
      s.write_budget = k;
      const ExportRun r = run(s);
      ASSERT_TRUE(failed(r.outcome)) << k;
      EXPECT_NE(r.screen.find("Write error !"), std::string::npos) << k;
      EXPECT_EQ(r.writes_after_refusal, 0u) << k;
      EXPECT_EQ(r.handles_left, 0u) << k;
      EXPECT_NE(r.help_topic, form == ResultForm::block_result ? 7 : 8) << k;  // no closing help
    }
  }
}

// The sample profile of Walker Lake and a point profile taken from the
// sample point map (its node row 31, y = 147.5 m), each with the sample's
// model data.  With VRK_PROFILE_DXF_DIR set the drawings are kept there.
TEST(ProfileExport, WalkerLakeSamples) {
  std::ifstream mdl(sample_file("WALKER.MDL"), std::ios::binary);
  const std::vector<unsigned char> model{std::istreambuf_iterator<char>(mdl), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(model.empty());

  std::ifstream krg(sample_file("WALKERP.KRG"), std::ios::binary);
  const std::vector<unsigned char> block_file{std::istreambuf_iterator<char>(krg), std::istreambuf_iterator<char>()};
  ASSERT_GT(block_file.size(), kResultHeaderSize);

  // The block profile's header and records, read back through the
  // product's readers into the test writers' terms.
  ScratchDir dir;
  dir.write("b.kr", block_file);
  PosixFileSystem files;
  FileHandle f;
  ASSERT_EQ(files.open(dir.file("b.kr"), OpenMode::read, f), Status::ok);
  ResultHeader block;
  ASSERT_EQ(read_result_header(files, f, ResultForm::block_result, block), Status::ok);
  ASSERT_EQ(files.close(f), Status::ok);
  ASSERT_EQ(block.drawing_kind, kProfileAlongX);
  std::vector<ResultRecord> block_records;
  // A block record takes 14 bytes: column and row as 16-bit integers, value and variance as 32-bit
  // floats, then two one-byte flags. The bound drops an incomplete tail.
  for (std::size_t i = kResultHeaderSize; i + 14 <= block_file.size(); i += 14) {
    const std::uint8_t* b = block_file.data() + i;
    ResultRecord rec;
    rec.col = decode_i16(b);
    rec.row = decode_i16(b + 2);
    rec.first_value = decode_f32(b + 4);
    rec.first_variance = decode_f32(b + 8);
    rec.flag_1 = static_cast<std::int8_t>(block_file[i + 12]);
    rec.flag_2 = static_cast<std::int8_t>(block_file[i + 13]);
    block_records.push_back(rec);
  }
  ASSERT_EQ(block_records.size(), 52u);

  ExportSetup b;
  b.header = block;
  // run() stores the model under this name, so the name in the sample's header has to be replaced.
  b.header.model_file.assign("TEST.MDL");
  b.records = block_records;
  b.model = model;
  // Ten units of V per vertical millimetre, so a value of 500 stands 50 mm high.
  b.parameters = parameters(1, 1, 10);
  b.parameters->title.assign("Walker Lake sample. Profile of V.");
  const ExportRun br = run(b);
  ASSERT_EQ(br.outcome, Status::ok);
  const EzdxfReport breport = ezdxf_read(br.bytes);
  EXPECT_TRUE(breport.ok) << breport.output;
  // V reaches 500 at two runs of 6 and 3 stations: 9 bars on DL with the
  // 11 connectors that touch them; the other 43 bars and 40 connectors on DLA.
  EXPECT_EQ(breport.on_layer("DL") - 12, 4 * (9 + 11));
  // A run of n bars touches n - 1 inner connectors and one at either end: 5 + 2 for the run of 6
  // and 2 + 2 for the run of 3 make 11. The 52 bars have 51 connectors, which leaves 40 for DLA.
  // Each bar or connector counts as four lines.
  EXPECT_EQ(breport.on_layer("DLA") - 12 - 2, 4 * (43 + 40));  // and the two legend texts

  // The point profile: node row 31 of the map as a profile along x.
  ResultHeader point = block;
  // Starts from a copy of the block header, so the x origin, the step and the axis limits are
  // shared and only the fields set here differ.
  point.form = ResultForm::point_result;
  point.magic.assign("V3KP");
  point.ncols = 54;
  point.origin_y = 147.5f;
  std::ifstream krp(sample_file("WALKER.KRP"), std::ios::binary);
  const std::vector<unsigned char> map{std::istreambuf_iterator<char>(krp), std::istreambuf_iterator<char>()};
  std::vector<ResultRecord> nodes;
  // A map record takes 20 bytes; of these the column, the row and the value at offset 4 are used.
  for (std::size_t i = kResultHeaderSize; i + 20 <= map.size(); i += 20) {
    const std::uint8_t* m = map.data() + i;
    if (decode_i16(m + 2) != 31) continue;
    // The map row 31 becomes row 1, the row that stations() also gives its profile records.
    ResultRecord rec = record_at(decode_i16(m), 1, 0);
    rec.first_value = decode_f32(m + 4);
    nodes.push_back(rec);
  }
  ASSERT_EQ(nodes.size(), 54u);
  ExportSetup p;
  p.header = point;
  p.header.model_file.assign("TEST.MDL");
  p.records = nodes;
  p.model = model;
  p.binary = true;
  p.parameters = parameters(1, 1, 10);
  p.parameters->title.assign("Walker Lake sample. Profile of V at y = 147.5 m.");
  const ExportRun pr = run(p);
  ASSERT_EQ(pr.outcome, Status::ok);
  const EzdxfReport preport = ezdxf_read(pr.bytes);
  EXPECT_TRUE(preport.ok) << preport.output;
  // 54 nodes have 53 intervals of four lines each, so this asks for more than 40 of them.
  EXPECT_GT(preport.on_layer("DL"), 4 * 40);
  EXPECT_EQ(preport.on_layer("FAC2"), 470);  // a profile along x takes every point within its length

  // The directory must already exist, since ofstream creates files but no directories.
  if (const char* keep = std::getenv("VRK_PROFILE_DXF_DIR")) {
    std::ofstream(std::string(keep) + "/walker_block_profile.dxf", std::ios::binary)
        .write(reinterpret_cast<const char*>(br.bytes.data()), static_cast<std::streamsize>(br.bytes.size()));
    std::ofstream(std::string(keep) + "/walker_point_profile.dxf", std::ios::binary)
        .write(reinterpret_cast<const char*>(pr.bytes.data()), static_cast<std::streamsize>(pr.bytes.size()));
  }
}

}  // namespace
}  // namespace vrk::test
