// vrkexport's drawings for today's readers, as ezdxf and GDAL/OGR read them:
// --model-coordinates puts every data point and grid line at its model
// coordinates (a 7-digit northing exact to the unit, at a scale of 3 units
// a millimetre that no binary fraction holds), and --modern gives an ASCII
// file with its code page declared, frozen switched-off layers that a
// reader ignoring "off" still hides, and texts drawn CONTINUOUS on the
// dashed grid layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/model_file_writer.h"
#include "tests/support/program_run.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shell_command.h"

#ifndef VRK_SOURCE_DIR_AT_BUILD
#define VRK_SOURCE_DIR_AT_BUILD "."
#endif

namespace vrk::test {
namespace {

namespace fs = std::filesystem;

using Fields = std::vector<std::string>;

// The facts dxf_readers_view.py prints of a drawing, one a line, split at
// the tabs; `view_ok` false when a reader refused the file.
struct ReadersView {
  bool view_ok = false;
  std::vector<Fields> lines;
  std::string output;

  std::vector<Fields> of(const std::string& kind) const {
    std::vector<Fields> out;
    for (const Fields& f : lines)
      if (!f.empty() && f[0] == kind) out.push_back(f);
    return out;
  }
  // The layer's line: LAYER name colour on frozen.
  Fields layer(const std::string& name) const {
    for (const Fields& f : of("LAYER"))
      if (f.size() == 5 && f[1] == name) return f;
    return {};
  }
  int drawn_on(const std::string& layer) const {
    for (const Fields& f : of("DRAWN"))
      if (f.size() == 3 && f[1] == layer) return std::atoi(f[2].c_str());
    return 0;
  }
};

ReadersView view_of(const fs::path& drawing) {
  const char* source = std::getenv("VRK_SOURCE_DIR");
  const std::string script =
      std::string(source && *source ? source : VRK_SOURCE_DIR_AT_BUILD) + "/tests/support/dxf_readers_view.py";
  ReadersView v;
  fs::path png = drawing;
  png.replace_extension(".png");
  v.view_ok = run_shell_command("/usr/bin/python3 " + shell_quoted(script) + " " + shell_quoted(drawing.string()) +
                                    " " + shell_quoted(png.string()),
                                v.output);
  std::size_t at = 0;
  while (at < v.output.size()) {
    std::size_t end = v.output.find('\n', at);
    if (end == std::string::npos) end = v.output.size();
    Fields f;
    std::size_t p = at;
    for (;;) {
      const std::size_t tab = v.output.find('\t', p);
      if (tab == std::string::npos || tab > end) {
        f.push_back(v.output.substr(p, end - p));
        break;
      }
      f.push_back(v.output.substr(p, tab - p));
      p = tab + 1;
    }
    v.lines.push_back(f);
    at = end + 1;
  }
  return v;
}

double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// A survey's coordinates: the grid's corner at (512300, 4512300), 8 x 6
// blocks of 25 units; the data points at model coordinates that single
// precision holds exactly, one of them a half unit and one a quarter off
// the integers.
constexpr float kOriginX = 512300, kOriginY = 4512300;
constexpr float kOriginZ = 150;
struct ModelPoint {
  const char* label;
  float x, y, z;
};
const ModelPoint kPoints[] = {
    {"P1", 512310, 4512310, 160},
    {"P2", 512347.5f, 4512351, 212.5f},
    {"P3", 512401, 4512423.5f, 299},
    {"P4", 512466.25f, 4512399, 187.25f},
};

ProgramRun vrkexport(const fs::path& dir, const std::vector<std::string>& args) {
  return run_program(dir, program_path("vrkexport"), args);
}

// MAP.KRG (blocks with values rising to the upper right, every third one
// failing the conditions) and MAP.KRP over the same grid, with the model
// data file of the four points.
// SECTION.KRG: the blocks as a cross-section from the origin along the
// azimuth 0 (north), up from kOriginZ, every point within its band.
void write_survey(const ScratchDir& dir) {
  for (ResultForm form : {ResultForm::block_result, ResultForm::point_result, ResultForm::block_result}) {
    const bool section = form == ResultForm::block_result && fs::exists(dir.path() / "MAP.KRG");
    ResultHeader h = sample_result_header(form);
    h.drawing_kind = section ? kCrossSection : kMapOfVariable;
    h.origin_x = kOriginX;
    h.origin_y = kOriginY;
    h.origin_z = kOriginZ;
    h.data_band = 100;
    h.col_step = h.row_step = 25;
    h.ncols = 8;
    h.nrows = 6;
    if (form == ResultForm::point_result) {
      h.grid_width = 200;
      h.grid_height = 150;
    }
    std::vector<ResultRecord> records;
    for (int row = 1; row <= h.nrows; ++row)
      for (int col = 1; col <= h.ncols; ++col)
        records.push_back(record_at(col, row, 90.0f * static_cast<float>(col) + 60.0f * static_cast<float>(row),
                                    (col + row) % 3 == 0 ? 0 : 1));
    write_result_file(
        dir.file(section ? "SECTION.KRG" : form == ResultForm::block_result ? "MAP.KRG" : "MAP.KRP"), h, records);
  }
  ModelFileLayout model = simple_model(3, 1, 0);
  for (const ModelPoint& p : kPoints) model.points.push_back({p.label, {p.x, p.y, p.z, 250.0f}});
  dir.write("TEST.MDL", model_file_bytes(model));
}

TEST(VrkexportReaders, ModelCoordinatesPutTheDataPointsAndTheGridAtTheirModelValues) {
  ScratchDir dir;
  write_survey(dir);
  for (const char* type : {"--ascii", "--binary"}) {
    SCOPED_TRACE(type);
    const std::string name = std::string(type + 2) + ".dxf";
    const ProgramRun r = vrkexport(dir.path(), {"--model-coordinates", type, "--units-per-mm", "3",
                                                "--full-coordinates", "-o", name, "MAP.KRG"});
    ASSERT_EQ(r.status, 0) << r.err;
    const ReadersView v = view_of(dir.path() / name);
    ASSERT_TRUE(v.view_ok) << v.output;

    // Every data point in both readers exactly where the model has it.
    std::set<std::pair<double, double>> expected;
    for (const ModelPoint& p : kPoints) expected.insert({p.x, p.y});
    std::set<std::pair<double, double>> in_ezdxf, in_ogr;
    // (the symbol of the legend stands right of the grid).
    const auto on_grid = [](const Fields& f) { return number(f[3]) <= kOriginX + 200; };
    for (const Fields& f : v.of("INSERT"))
      if (f[1] == "FAC" && f[2] == "PROBA" && on_grid(f)) in_ezdxf.insert({number(f[3]), number(f[4])});
    EXPECT_EQ(in_ezdxf, expected) << v.output;
    if (std::string(type) == "--ascii") {
      ASSERT_FALSE(v.of("OGR").empty()) << v.output;
      for (const Fields& f : v.of("OGRPOINT"))
        if (f[1] == "FAC" && f[2] == "PROBA" && on_grid(f)) in_ogr.insert({number(f[3]), number(f[4])});
      EXPECT_EQ(in_ogr, expected) << v.output;
    }

    // The grid lines stand at the model values their labels give (with
    // every integer digit): each label value is the position of a line
    // across or up, and the frame of the grid is the result's extent.
    std::set<double> across, up;
    for (const Fields& f : v.of("LINE")) {
      if (f[1] != "GRI") continue;
      if (f[2] == f[4]) across.insert(number(f[2]));
      if (f[3] == f[5]) up.insert(number(f[3]));
    }
    ASSERT_FALSE(across.empty()) << v.output;
    ASSERT_FALSE(up.empty()) << v.output;
    int labels = 0;
    for (const Fields& f : v.of("TEXT")) {
      if (f[1] != "GRI") continue;
      const double value = number(f[6]);
      EXPECT_TRUE(across.count(value) == 1 || up.count(value) == 1) << f[6] << "\n" << v.output;
      ++labels;
    }
    EXPECT_GT(labels, 4);
    // The far edges are sums on the sheet (the grid's left edge and its
    // width there) in single precision: the model value within the
    // sheet's last digit.
    EXPECT_EQ(*across.begin(), kOriginX);
    EXPECT_NEAR(*across.rbegin(), kOriginX + 200, 0.05);
    EXPECT_EQ(*up.begin(), kOriginY);
    EXPECT_NEAR(*up.rbegin(), kOriginY + 150, 0.05);

    // Sizes at the same scale: the numbers of the grid are 2.5 mm high on
    // the sheet, 7.5 units here.
    for (const Fields& f : v.of("TEXT")) {
      if (f[1] != "GRI") continue;
      EXPECT_EQ(number(f[3]), 7.5) << f[6];
    }
  }
}

TEST(VrkexportReaders, ACrossSectionInModelUnitsRunsAlongItsStartAndUpItsElevations) {
  // 3 units a millimetre along the section, 2 up: the data points at their
  // distance from the section's start (northward, the azimuth 0) and at
  // their elevation.
  ScratchDir dir;
  write_survey(dir);
  const ProgramRun r = vrkexport(dir.path(), {"--model-coordinates", "--ascii", "--units-per-mm", "3",
                                              "--vert-units-per-mm", "2", "-o", "section.dxf", "SECTION.KRG"});
  ASSERT_EQ(r.status, 0) << r.err;
  const ReadersView v = view_of(dir.path() / "section.dxf");
  ASSERT_TRUE(v.view_ok) << v.output;
  // The elevations exact; the distances as the drawing turns the points
  // onto the section (its sine and cosine of the azimuth in single
  // precision put them a few millionths off).
  std::map<double, double> along_at;  // elevation -> distance
  for (const Fields& f : v.of("INSERT"))
    if (f[1] == "FAC" && f[2] == "PROBA" && number(f[3]) <= 200) along_at[number(f[4])] = number(f[3]);
  ASSERT_EQ(along_at.size(), std::size(kPoints)) << v.output;
  for (const ModelPoint& p : kPoints) {
    ASSERT_EQ(along_at.count(p.z), 1u) << p.label << "\n" << v.output;
    EXPECT_NEAR(along_at[p.z], p.y - kOriginY, 1e-4) << p.label;
  }
  // The frame's lower left corner is the section's start at the lowest
  // elevation; the texts keep the horizontal scale.
  bool corner = false;
  for (const Fields& f : v.of("LINE")) corner = corner || (f[1] == "GRI" && number(f[2]) == 0 && number(f[3]) == kOriginZ);
  EXPECT_TRUE(corner) << v.output;
  for (const Fields& f : v.of("TEXT")) {
    if (f[1] != "GRI") continue;
    EXPECT_EQ(number(f[3]), 7.5) << f[6];
  }
}

TEST(VrkexportReaders, AContourMapInModelUnitsIsTheSameOnSeveralThreads) {
  // The levels made on threads of their own are drawn at the drawing's
  // scale: their labels stand on the grid in model units, and the bytes
  // are those of one thread.
  ScratchDir dir;
  write_survey(dir);
  for (const char* threads : {"1", "3"}) {
    // Half a unit a millimetre: a sheet large enough for labels.
    const ProgramRun r = vrkexport(dir.path(), {"--model-coordinates", "--ascii", "--units-per-mm", "0.5", "--threads",
                                                threads, "-o", std::string(threads) + ".dxf", "MAP.KRP"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(dir.read("1.dxf"), dir.read("3.dxf"));
  const ReadersView v = view_of(dir.path() / "3.dxf");
  ASSERT_TRUE(v.view_ok) << v.output;
  int labels = 0;
  for (const Fields& f : v.of("TEXT")) {
    if (f[1] != "ISON") continue;
    ++labels;
    EXPECT_GE(number(f[4]), kOriginX) << f[6];
    EXPECT_LE(number(f[4]), kOriginX + 200) << f[6];
    EXPECT_GE(number(f[5]), kOriginY) << f[6];
    EXPECT_LE(number(f[5]), kOriginY + 150) << f[6];
    EXPECT_EQ(number(f[3]), 0.9) << f[6];  // 1.8 mm on the sheet
  }
  EXPECT_GT(labels, 0) << v.output;
}

TEST(VrkexportReaders, WithoutTheOptionTheDrawingStaysInMillimetres) {
  ScratchDir dir;
  write_survey(dir);
  const ProgramRun r = vrkexport(dir.path(), {"--ascii", "--units-per-mm", "3", "-o", "mm.dxf", "MAP.KRG"});
  ASSERT_EQ(r.status, 0) << r.err;
  const ReadersView v = view_of(dir.path() / "mm.dxf");
  ASSERT_TRUE(v.view_ok) << v.output;
  // 4512351 / 3 on the sheet, its six significant digits in ASCII.
  bool found = false;
  for (const Fields& f : v.of("INSERT")) found = found || (f[2] == "PROBA" && number(f[4]) == 1504120.0);
  EXPECT_TRUE(found) << v.output;
}

// The layers a drawing writes with a negative colour: off when it opens.
const char* const kOffLayers[] = {"HAT1", "DLA", "FAC2", "ISO3"};

TEST(VrkexportReaders, ModernDrawingsFreezeTheLayersThatAreOffAndDrawTextsContinuous) {
  ScratchDir dir;
  write_survey(dir);
  for (const char* result : {"MAP.KRG", "MAP.KRP"}) {
    SCOPED_TRACE(result);
    const std::string name = std::string(result) + ".dxf";
    const ProgramRun r = vrkexport(dir.path(), {"--modern", "-o", name, result});
    ASSERT_EQ(r.status, 0) << r.err;
    const ReadersView v = view_of(dir.path() / name);
    ASSERT_TRUE(v.view_ok) << v.output;
    // ASCII (OGR opened it) with the code page declared.
    ASSERT_EQ(v.of("HEADER").size(), 1u) << v.output;
    EXPECT_EQ(v.of("HEADER")[0], (Fields{"HEADER", "0", "ANSI_1251"}));
    EXPECT_FALSE(v.of("OGR").empty()) << v.output;

    for (const Fields& f : v.of("LAYER")) {
      const bool off = std::find_if(std::begin(kOffLayers), std::end(kOffLayers),
                                    [&](const char* l) { return f[1] == l; }) != std::end(kOffLayers);
      EXPECT_EQ(f[4], off ? "1" : "0") << f[1];
      EXPECT_EQ(f[3], off ? "0" : "1") << f[1];
      // Every layer switched on, the frozen ones still are not drawn.
      if (off) {
        EXPECT_EQ(v.drawn_on(f[1]), 0) << f[1];
      }
    }
    EXPECT_GT(v.drawn_on("GRI"), 0) << v.output;
    EXPECT_TRUE(fs::exists(dir.path() / (std::string(result) + ".png")));

    int grid_texts = 0;
    for (const Fields& f : v.of("TEXT")) {
      if (f[1] == "ISON") continue;  // contour labels: a layer of continuous lines
      EXPECT_EQ(f[2], "CONTINUOUS") << f[1] << " " << f[6];
      grid_texts += f[1] == "GRI";
    }
    EXPECT_GT(grid_texts, 0);
  }
}

TEST(VrkexportReaders, ModernDrawingsRendersWhatItHidesWhenLayersAreOnlyOff) {
  // What the freezing is for: without --modern, a reader that ignores
  // "off" draws the hatching of the blocks failing the conditions and the
  // data point labels.
  ScratchDir dir;
  write_survey(dir);
  const ProgramRun r = vrkexport(dir.path(), {"--ascii", "-o", "plain.dxf", "MAP.KRG"});
  ASSERT_EQ(r.status, 0) << r.err;
  const ReadersView v = view_of(dir.path() / "plain.dxf");
  ASSERT_TRUE(v.view_ok) << v.output;
  EXPECT_GT(v.drawn_on("HAT1"), 0) << v.output;
  EXPECT_GT(v.drawn_on("FAC2"), 0) << v.output;
  EXPECT_EQ(v.layer("HAT1"), (Fields{"LAYER", "HAT1", "-1", "0", "0"}));
}

TEST(VrkexportReaders, ExplicitFileOptionsHoldAgainstModernInEitherOrder) {
  ScratchDir dir;
  write_survey(dir);
  const std::vector<std::vector<std::string>> calls = {
      {"--binary", "--codepage", "866", "--modern"},
      {"--modern", "--binary", "--codepage", "866"},
  };
  for (const std::vector<std::string>& options : calls) {
    std::vector<std::string> args = options;
    for (const char* a : {"-o", "given.dxf", "MAP.KRG"}) args.push_back(a);
    const ProgramRun r = vrkexport(dir.path(), args);
    ASSERT_EQ(r.status, 0) << r.err;
    const ReadersView v = view_of(dir.path() / "given.dxf");
    ASSERT_TRUE(v.view_ok) << v.output;
    ASSERT_EQ(v.of("HEADER").size(), 1u) << v.output;
    EXPECT_EQ(v.of("HEADER")[0], (Fields{"HEADER", "1", "ANSI_866"})) << options[0];
    EXPECT_EQ(v.layer("HAT1")[4], "1");
  }
}

}  // namespace
}  // namespace vrk::test
