// vrkexport --format as a GIS user runs it, its outputs read back by
// GDAL/OGR: the contours and labels are the drawing's, to the vertex, in
// model units; the cells, stations and data points carry the records'
// values; the polygons are valid; the GeoTIFF holds the records node by
// node; every format holds the same layers; a failure leaves nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "tests/gis/gis_reader.h"
#include "tests/support/dxf_groups.h"
#include "tests/support/model_file_writer.h"
#include "tests/support/program_run.h"
#include "tests/support/report_lines.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"

// ThreadSanitizer builds: GDAL's own mutexes, as in gis/gis_output.cpp
// (this program reads the outputs through GDAL on its one thread).
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() { return "deadlock:libgdal.so\n"; }
#endif

namespace vrk::test {
namespace {

namespace fs = std::filesystem;

ProgramRun vrkexport(const fs::path& dir, const std::vector<std::string>& args) {
  return run_program(dir, program_path("vrkexport"), args);
}

// A point map far from the origin (a 7-digit northing), drawn at 10 model
// units per mm: a scale or an offset lost on the way shows at once.  The
// values rise and fall over the grid, so that its contours close and run
// into the border; node (12, 10) holds the missing value and node (3, 15)
// has no record, so that the contours and bands go round them.
constexpr float kOriginX = 178000, kOriginY = 4520000;

ResultHeader point_header() {
  ResultHeader h = sample_result_header(ResultForm::point_result);
  h.ncols = 24;
  h.nrows = 20;
  h.grid_width = 230;
  h.grid_height = 190;
  h.origin_x = kOriginX;
  h.origin_y = kOriginY;
  return h;
}

float hill(int c, int r) {
  return 500 + 350 * std::sin(static_cast<float>(c) * 0.45f) * std::cos(static_cast<float>(r) * 0.5f) +
         5 * static_cast<float>(c);
}

std::vector<ResultRecord> point_records(const ResultHeader& h) {
  std::vector<ResultRecord> records;
  for (int c = 1; c <= h.ncols; ++c) {
    for (int r = 1; r <= h.nrows; ++r) {
      if (c == 3 && r == 15) continue;
      ResultRecord rec = record_at(c, r, hill(c, r));
      rec.first_variance = static_cast<float>(c + r);
      // Missing in both variables: whichever the export draws.
      if (c == 12 && r == 10) rec.first_value = rec.second_value = kMissingValue;
      records.push_back(rec);
    }
  }
  return records;
}

// Two points inside the frame (the second without its AU), one outside.
void write_model(const ScratchDir& dir) {
  ModelFileLayout m;
  m.coordinates = {{"X", 1, 0, 0}, {"Y", 1, 0, 0}, {"Z", 1, 0, 0}};
  m.variables = {{"CU", "%"}, {"AU", "g/t"}};
  m.points = {{"S1", {kOriginX + 50, kOriginY + 50, 5, 1.5f, 2.25f}},
              {"S2", {kOriginX + 100, kOriginY + 120, 7, 3, kMissingValue}},
              {"FAR", {kOriginX - 5000, kOriginY, 0, 1, 1}}};
  dir.write("TEST.MDL", model_file_bytes(m));
}

struct Polyline {
  std::string layer;
  bool closed = false;
  std::vector<std::pair<double, double>> points;
};

// The contour POLYLINEs of a drawing with their VERTEXes, in file order.
std::vector<Polyline> drawing_contours(const std::vector<DxfEntity>& entities) {
  std::vector<Polyline> lines;
  bool in = false;
  for (const DxfEntity& e : entities) {
    if (e.type == "POLYLINE") {
      in = e.layer() == "ISO1" || e.layer() == "ISO2";
      // The legend's two samples come before the first contour and carry
      // widths of 0.4 and 0.
      if (in && e.has(40) && e.real(40) != 0.17f) in = false;
      if (in && e.layer() == "ISO2" && e.has(40)) in = false;
      if (in) lines.push_back({e.layer(), e.has(70) && (e.integer(70) & 1) != 0, {}});
    } else if (e.type == "VERTEX" && in) {
      lines.back().points.emplace_back(e.real(10), e.real(20));
    } else if (e.type == "SEQEND") {
      in = false;
    }
  }
  return lines;
}

class PointMap : public ::testing::Test {
 protected:
  void SetUp() override {
    const ResultHeader h = point_header();
    write_result_file(dir.file("MAP.KRP"), h, point_records(h));
    write_model(dir);
  }
  ProgramRun run(const std::vector<std::string>& options) {
    std::vector<std::string> args{"--variable", "1", "--units-per-mm", "10"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("MAP.KRP");
    return vrkexport(dir.path(), args);
  }
  ScratchDir dir;
};

// The drawing's single-precision sheet position in model units: the
// layers' point lies within two of its steps (the layers keep more).
void expect_drawn_at(double layer, double sheet, double scale) {
  const float f = static_cast<float>(sheet);
  const double step = (std::nextafter(std::fabs(f), INFINITY) - std::fabs(f)) * scale;
  EXPECT_NEAR(layer, sheet * scale, 2 * step + 1e-9 * std::fabs(layer));
}

TEST_F(PointMap, ContoursAreTheDrawingsToTheVertexInModelUnits) {
  ASSERT_EQ(run({"-o", "map.dxf"}).status, 0);
  const ProgramRun gis = run({"--format", "gpkg"});
  ASSERT_EQ(gis.status, 0) << gis.err;
  const DxfDecoded dxf = decode_dxf(dir.read("map.dxf"));
  ASSERT_TRUE(dxf.ok) << dxf.error;
  const std::vector<Polyline> drawn = drawing_contours(dxf_entities(dxf.groups));
  const GisLayerRead contours = read_gis_layer(dir.file("MAP.gpkg"), "contours");
  ASSERT_TRUE(contours.ok) << contours.error;
  ASSERT_GT(drawn.size(), 10u);
  ASSERT_EQ(contours.features.size(), drawn.size());
  // The node columns and rows in model units: where a contour crosses a
  // side of a cell, the layers hold the line's coordinate exactly.
  std::set<double> columns{kOriginX, kOriginX + 230}, rows{kOriginY, kOriginY + 190};
  for (int k = 2; k < 24; ++k) columns.insert(kOriginX + (k - 1.5) * 10);
  for (int k = 2; k < 20; ++k) rows.insert(kOriginY + (k - 1.5) * 10);
  int closed = 0, open = 0, on_lines = 0, points = 0;
  std::set<double> main_levels;
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    const GisFeatureRead& f = contours.features[k];
    SCOPED_TRACE("contour " + std::to_string(k));
    EXPECT_EQ(f.number("main"), drawn[k].layer == "ISO1" ? 1 : 0);
    EXPECT_EQ(f.number("closed"), drawn[k].closed ? 1 : 0);
    if (f.number("main") == 1) main_levels.insert(f.number("level"));
    (drawn[k].closed ? closed : open) += 1;
    const auto* line = dynamic_cast<const OGRLineString*>(f.geometry.get());
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(static_cast<std::size_t>(line->getNumPoints()), drawn[k].points.size());
    for (int p = 0; p < line->getNumPoints(); ++p) {
      expect_drawn_at(line->getX(p), drawn[k].points[static_cast<std::size_t>(p)].first, 10);
      expect_drawn_at(line->getY(p), drawn[k].points[static_cast<std::size_t>(p)].second, 10);
      on_lines += columns.count(line->getX(p)) + rows.count(line->getY(p));
      ++points;
    }
    if (drawn[k].closed) {
      EXPECT_EQ(line->getX(0), line->getX(line->getNumPoints() - 1));
      EXPECT_EQ(line->getY(0), line->getY(line->getNumPoints() - 1));
    }
  }
  EXPECT_GT(closed, 0);
  EXPECT_GT(open, 0);
  // Every cell a contour passes it enters through a side: a good share of
  // the points lie on the node lines to the last bit.
  EXPECT_GT(on_lines * 4, points);
  // The main levels are the class bounds, as decimals.
  for (double level : main_levels) EXPECT_EQ(std::fmod(level, 100.0), 0.0) << level;
  EXPECT_TRUE(main_levels.count(500)) << "no contour at 500";
}

// The labels of `drawing` (a DXF file of `dir`) against the layer of
// `layers`: as many, each at the middle of its TEXT (up the axis at
// `y_scale` model units per mm of drawing), with its text and level, and
// the TEXT's rotation in the model's plane.
void expect_drawn_labels(const ScratchDir& dir, const std::string& drawing, const std::string& layers, double y_scale) {
  const DxfDecoded dxf = decode_dxf(dir.read(drawing));
  ASSERT_TRUE(dxf.ok) << dxf.error;
  const std::vector<DxfEntity> texts = select(dxf_entities(dxf.groups), "TEXT", "ISON");
  const GisLayerRead labels = read_gis_layer(dir.file(layers), "labels");
  ASSERT_TRUE(labels.ok) << labels.error;
  ASSERT_GT(texts.size(), 3u);
  ASSERT_EQ(labels.features.size(), texts.size());
  for (std::size_t k = 0; k < texts.size(); ++k) {
    const GisFeatureRead& f = labels.features[k];
    const auto* at = dynamic_cast<const OGRPoint*>(f.geometry.get());
    ASSERT_NE(at, nullptr);
    EXPECT_NEAR(at->getX(), texts[k].real(11), 1e-3);
    EXPECT_NEAR(at->getY(), texts[k].real(21) * y_scale, 1e-3);
    EXPECT_EQ(f.text("text"), texts[k].text(1));
    EXPECT_EQ(f.number("level"), std::stod(texts[k].text(1)));
    const double r = texts[k].real(50) * M_PI / 180;
    EXPECT_NEAR(f.number("angle"), std::atan2(std::sin(r) * y_scale, std::cos(r)) * 180 / M_PI, 1e-3);
  }
}

TEST(PointMapNearItsOrigin, LabelsStandWhereTheDrawingCentresThem) {
  // At one model unit per mm the cells are 10 mm: long enough contours for
  // labels.
  ScratchDir dir;
  ResultHeader h = point_header();
  h.origin_x = 1000;
  h.origin_y = 2000;
  write_result_file(dir.file("MAP.KRP"), h, point_records(h));
  ASSERT_EQ(vrkexport(dir.path(), {"-o", "map.dxf", "MAP.KRP"}).status, 0);
  ASSERT_EQ(vrkexport(dir.path(), {"--format", "gpkg", "MAP.KRP"}).status, 0);
  expect_drawn_labels(dir, "map.dxf", "MAP.gpkg", 1);
}

TEST_F(PointMap, DataPointsCarryEveryVariableOfTheModel) {
  ASSERT_EQ(run({"--format", "gpkg"}).status, 0);
  const GisLayerRead points = read_gis_layer(dir.file("MAP.gpkg"), "data_points");
  ASSERT_TRUE(points.ok) << points.error;
  // The point beyond the map is left out, as the drawing leaves it out.
  ASSERT_EQ(points.features.size(), 2u);
  const GisFeatureRead& s1 = points.features[0];
  const GisFeatureRead& s2 = points.features[1];
  EXPECT_EQ(s1.text("label"), "S1");
  EXPECT_EQ(s1.number("CU"), 1.5);
  EXPECT_EQ(s1.number("AU"), 2.25);
  EXPECT_EQ(s1.number("z"), 5);
  const auto* at = dynamic_cast<const OGRPoint*>(s1.geometry.get());
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->getX(), kOriginX + 50);
  EXPECT_EQ(at->getY(), kOriginY + 50);
  EXPECT_EQ(s2.text("label"), "S2");
  EXPECT_EQ(s2.number("CU"), 3);
  EXPECT_TRUE(s2.is_null("AU")) << "the missing value is no number";
}

TEST_F(PointMap, BandsAreValidConsecutiveAndLeaveTheMissingDataOut) {
  ASSERT_EQ(run({"--format", "gpkg"}).status, 0);
  const GisLayerRead bands = read_gis_layer(dir.file("MAP.gpkg"), "bands");
  ASSERT_TRUE(bands.ok) << bands.error;
  ASSERT_GT(bands.features.size(), 5u);
  // The node of the missing value and the one without a record.
  const OGRPoint missing(kOriginX + (12 - 1.5) * 10, kOriginY + (10 - 1.5) * 10);
  const OGRPoint unrecorded(kOriginX + (3 - 1.5) * 10, kOriginY + (15 - 1.5) * 10);
  std::set<double> uppers;
  for (const GisFeatureRead& f : bands.features) {
    ASSERT_TRUE(f.geometry != nullptr);
    EXPECT_TRUE(f.geometry->IsValid()) << f.number("lower") << " .. " << f.number("upper");
    EXPECT_LT(f.number("lower"), f.number("upper"));
    EXPECT_FALSE(f.geometry->Contains(&missing));
    EXPECT_FALSE(f.geometry->Contains(&unrecorded));
    uppers.insert(f.number("upper"));
  }
  // Each inner node lies in the one band of its value (the nodes next to
  // the ones without data stand on the edge of a hole, in it as well).
  const double lowest = *std::min_element(uppers.begin(), uppers.end()) - 100.0 / 3;
  const double highest = *std::max_element(uppers.begin(), uppers.end());
  int checked = 0;
  for (int c = 2; c < 24; ++c) {
    for (int r = 2; r < 20; ++r) {
      const double z = hill(c, r);
      if (z < lowest + 1 || z > highest - 1 || (std::abs(c - 12) <= 1 && std::abs(r - 10) <= 1) ||
          (std::abs(c - 3) <= 1 && std::abs(r - 15) <= 1))
        continue;
      const OGRPoint node(kOriginX + (c - 1.5) * 10, kOriginY + (r - 1.5) * 10);
      int in = 0;
      for (const GisFeatureRead& f : bands.features) {
        if (!f.geometry->Intersects(&node)) continue;
        ++in;
        EXPECT_LE(f.number("lower"), z) << c << " " << r;
        EXPECT_GT(f.number("upper"), z) << c << " " << r;
      }
      EXPECT_EQ(in, 1) << "node " << c << " " << r << " at " << z;
      ++checked;
    }
  }
  EXPECT_GT(checked, 300);
  // Every band but the lowest begins where another ends.
  int unmatched = 0;
  for (const GisFeatureRead& f : bands.features) unmatched += uppers.count(f.number("lower")) == 0 ? 1 : 0;
  EXPECT_LE(unmatched, 1);
}

TEST_F(PointMap, OnTwoThreadsTheLayersAreThoseOfOne) {
  // The bands are made beside the tracing; the features come out the same.
  ASSERT_EQ(run({"--format", "gpkg", "-o", "one.gpkg"}).status, 0);
  const ProgramRun two = run({"--threads", "2", "--format", "gpkg", "-o", "two.gpkg"});
  ASSERT_EQ(two.status, 0) << two.err;
  for (const char* layer : {"contours", "bands", "labels", "data_points"}) {
    const GisLayerRead a = read_gis_layer(dir.file("one.gpkg"), layer);
    const GisLayerRead b = read_gis_layer(dir.file("two.gpkg"), layer);
    ASSERT_TRUE(a.ok && b.ok) << a.error << b.error;
    ASSERT_EQ(a.features.size(), b.features.size()) << layer;
    for (std::size_t k = 0; k < a.features.size(); ++k) {
      EXPECT_TRUE(a.features[k].geometry->Equals(b.features[k].geometry.get())) << layer << " " << k;
      for (const auto& [name, field] : a.features[k].fields)
        EXPECT_EQ(field.text, b.features[k].text(name)) << layer << " " << k << " " << name;
    }
  }
}

TEST_F(PointMap, EveryFormatHoldsTheSameLayersTaggedWithTheSrsAsked) {
  // At one unit per mm, so that the contours are long enough for labels.
  ASSERT_EQ(run({"--units-per-mm", "1", "--format", "gpkg", "--srs", "EPSG:32611", "-o", "tagged.gpkg"}).status, 0);
  for (const char* format : {"gpkg", "geojson", "shp"}) {
    const ProgramRun r = run({"--units-per-mm", "1", "--format", format});
    ASSERT_EQ(r.status, 0) << format << "\n" << r.err;
  }
  // The directory formats: one file a layer in the directory MAP.
  for (const char* layer : {"contours", "bands", "labels", "data_points"}) {
    SCOPED_TRACE(layer);
    const GisLayerRead gpkg = read_gis_layer(dir.file("MAP.gpkg"), layer);
    const GisLayerRead tagged = read_gis_layer(dir.file("tagged.gpkg"), layer);
    const GisLayerRead json = read_gis_layer(dir.file("MAP/" + std::string(layer) + ".geojson"), layer);
    const GisLayerRead shp = read_gis_layer(dir.file("MAP/" + std::string(layer) + ".shp"), layer);
    ASSERT_TRUE(gpkg.ok && tagged.ok && json.ok && shp.ok) << gpkg.error << tagged.error << json.error << shp.error;
    EXPECT_GT(gpkg.features.size(), 0u);
    EXPECT_EQ(json.features.size(), gpkg.features.size());
    EXPECT_EQ(shp.features.size(), gpkg.features.size());
    EXPECT_EQ(tagged.srs_authority, "EPSG:32611");
    EXPECT_EQ(gpkg.srs_authority, "");
    // Coordinates at double precision in each file.
    OGREnvelope a, b;
    gpkg.features[0].geometry->getEnvelope(&a);
    json.features[0].geometry->getEnvelope(&b);
    EXPECT_EQ(a.MinX, b.MinX);
    EXPECT_EQ(a.MaxY, b.MaxY);
  }
}

TEST_F(PointMap, AFullDiskLeavesNoOutputAndSaysWhy) {
  // A file size limit fails GDAL's writes as a full disk would.
  ProgramOptions limited;
  limited.file_size_limit = 4096;
  for (const char* format : {"gpkg", "geojson", "shp", "gtiff"}) {
    SCOPED_TRACE(format);
    const ProgramRun r = run_program(dir.path(), program_path("vrkexport"),
                                     {"--variable", "1", "--format", format, "-o", "out", "MAP.KRP"}, limited);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("MAP.KRP: not written: "), std::string::npos) << r.err;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"MAP.KRP", "TEST.MDL"})) << "no output, no temporary";
  }
}

TEST_F(PointMap, GeoTiffHoldsTheRecordsNodeByNode) {
  const ProgramRun r = run({"--format", "gtiff", "--srs", "EPSG:32611"});
  ASSERT_EQ(r.status, 0) << r.err;
  const RasterRead t = read_raster(dir.file("MAP.tif"));
  ASSERT_TRUE(t.ok);
  const ResultHeader h = point_header();
  ASSERT_EQ(t.width, h.ncols);
  ASSERT_EQ(t.height, h.nrows);
  // Node (1, 1) at the centre of the top left pixel's lowest row: half a
  // step before the frame's corner, as the drawing places it.
  EXPECT_EQ(t.geotransform[0] + t.geotransform[1] / 2, kOriginX - 5);
  EXPECT_EQ(t.geotransform[3] + t.geotransform[5] * (h.nrows - 0.5), kOriginY - 5);
  EXPECT_EQ(t.geotransform[1], 10);
  EXPECT_EQ(t.geotransform[5], -10);
  EXPECT_EQ(t.geotransform[2], 0);
  EXPECT_EQ(t.srs_authority, "EPSG:32611");
  // Both variables and their variances.
  ASSERT_EQ(t.band_names, (std::vector<std::string>{"value", "variance", "second_value", "second_variance"}));
  for (const ResultRecord& rec : point_records(h)) {
    const int x = rec.col - 1, y = h.nrows - rec.row;
    const float quantities[] = {rec.first_value, rec.first_variance, rec.second_value, rec.second_variance};
    for (std::size_t b = 0; b < 4; ++b) {
      // The missing value is nodata, every other value itself.
      const float expected = quantities[b] == kMissingValue ? static_cast<float>(t.nodata[b]) : quantities[b];
      EXPECT_EQ(t.at(b, x, y), expected) << "band " << b << " node " << rec.col << " " << rec.row;
    }
  }
  EXPECT_EQ(t.at(0, 3 - 1, h.nrows - 15), t.nodata[0]) << "a node without a record";
}

TEST(PointCrossSection, LayersStandInTheSectionsPlane) {
  // x the distance along the section from its start, y the elevation from
  // origin_z; the raster the same.
  ScratchDir dir;
  ResultHeader h = point_header();
  h.drawing_kind = kCrossSection;
  h.origin_z = 1200;
  h.row_step = 5;
  h.grid_height = 95;
  write_result_file(dir.file("SEC.KRP"), h, point_records(h));
  ASSERT_EQ(vrkexport(dir.path(), {"--variable", "1", "--format", "gpkg", "SEC.KRP"}).status, 0);
  ASSERT_EQ(vrkexport(dir.path(), {"--variable", "1", "--format", "gtiff", "SEC.KRP"}).status, 0);
  for (const char* layer : {"contours", "bands"}) {
    const GisLayerRead l = read_gis_layer(dir.file("SEC.gpkg"), layer);
    ASSERT_TRUE(l.ok) << l.error;
    ASSERT_GT(l.features.size(), 0u) << layer;
    OGREnvelope all;
    for (const GisFeatureRead& f : l.features) {
      OGREnvelope e;
      f.geometry->getEnvelope(&e);
      all.Merge(e);
    }
    EXPECT_GE(all.MinX, 0) << layer;
    EXPECT_LE(all.MaxX, 230) << layer;
    EXPECT_GE(all.MinY, 1200) << layer;
    EXPECT_LE(all.MaxY, 1295) << layer;
    EXPECT_GT(all.MaxX - all.MinX, 200) << layer;
  }
  // Drawn twice as high as wide, a label turns on the sheet; in the plane
  // it keeps the direction of its stretch.
  ASSERT_EQ(vrkexport(dir.path(), {"--variable", "1", "--vert-units-per-mm", "0.5", "-o", "sec.dxf", "SEC.KRP"}).status,
            0);
  ASSERT_EQ(vrkexport(dir.path(), {"--variable", "1", "--vert-units-per-mm", "0.5", "--format", "gpkg", "-o",
                                   "high.gpkg", "SEC.KRP"})
                .status,
            0);
  expect_drawn_labels(dir, "sec.dxf", "high.gpkg", 0.5);
  const RasterRead t = read_raster(dir.file("SEC.tif"));
  ASSERT_TRUE(t.ok);
  EXPECT_EQ(t.geotransform[0], -10);
  EXPECT_EQ(t.geotransform[3], 1200 - 5 + 20 * 5);
  EXPECT_EQ(t.geotransform[5], -5);
}

// A block map whose records test each attribute: flags met and not, a
// missing value, a cell given twice (the later wins), empty cells.
ResultHeader block_header() {
  ResultHeader h = sample_result_header(ResultForm::block_result);
  h.ncols = 6;
  h.nrows = 4;
  h.origin_x = kOriginX;
  h.origin_y = kOriginY;
  return h;
}

std::vector<ResultRecord> block_records() {
  std::vector<ResultRecord> records;
  for (int c = 1; c <= 6; ++c) {
    for (int r = 1; r <= 4; ++r) {
      if (c == 6 && r == 4) continue;  // empty
      // Class 1 (below 100) on the left and right, class 3 between.
      const float v = c == 3 || c == 4 ? 250.0f : 50.0f;
      ResultRecord rec = record_at(c, r, v, r == 2 ? 0 : 1);
      rec.first_variance = 1000.0f * static_cast<float>(r);
      records.push_back(rec);
    }
  }
  records.push_back(record_at(1, 1, 450));  // class 5 wins over class 1
  records.back().first_variance = 7;
  ResultRecord missing = record_at(5, 3, kMissingValue);
  records.push_back(missing);
  return records;
}

class BlockMap : public ::testing::Test {
 protected:
  void SetUp() override {
    write_result_file(dir.file("BLK.KRG"), block_header(), block_records());
    write_model(dir);
  }
  ScratchDir dir;
};

TEST_F(BlockMap, CellsCarryTheirRecordsAndClassesDissolveThem) {
  const ProgramRun r = vrkexport(dir.path(), {"--variable", "1", "--format", "gpkg", "BLK.KRG"});
  ASSERT_EQ(r.status, 0) << r.err;
  const GisLayerRead cells = read_gis_layer(dir.file("BLK.gpkg"), "cells");
  ASSERT_TRUE(cells.ok) << cells.error;
  ASSERT_EQ(cells.features.size(), 23u);
  std::map<std::pair<int, int>, const GisFeatureRead*> by_cell;
  for (const GisFeatureRead& f : cells.features)
    by_cell[{static_cast<int>(f.number("col")), static_cast<int>(f.number("row"))}] = &f;
  ASSERT_EQ(by_cell.size(), 23u);
  EXPECT_FALSE(by_cell.count({6, 4})) << "a cell without a record";
  const GisFeatureRead& first = *by_cell[{1, 1}];
  EXPECT_EQ(first.number("value"), 450);
  EXPECT_EQ(first.number("variance"), 7);
  EXPECT_EQ(first.number("class"), 5);
  EXPECT_EQ(first.number("meets_conditions"), 1);
  const GisFeatureRead& failing = *by_cell[{3, 2}];
  EXPECT_EQ(failing.number("value"), 250);
  EXPECT_EQ(failing.number("variance"), 2000);
  EXPECT_EQ(failing.number("class"), 3);
  EXPECT_EQ(failing.number("meets_conditions"), 0);
  EXPECT_TRUE((by_cell[{5, 3}]->is_null("value")));
  OGREnvelope e;
  by_cell[{3, 2}]->geometry->getEnvelope(&e);
  EXPECT_EQ(e.MinX, kOriginX + 20);
  EXPECT_EQ(e.MaxX, kOriginX + 30);
  EXPECT_EQ(e.MinY, kOriginY + 10);
  EXPECT_EQ(e.MaxY, kOriginY + 20);

  // Each class's polygons cover its cells exactly, each region once.
  std::map<int, double> cell_area;
  for (const GisFeatureRead& f : cells.features) {
    EXPECT_TRUE(f.geometry->IsValid());
    cell_area[static_cast<int>(f.number("class"))] += 100;
  }
  const GisLayerRead classes = read_gis_layer(dir.file("BLK.gpkg"), "classes");
  ASSERT_TRUE(classes.ok) << classes.error;
  std::map<int, double> class_area;
  std::map<int, int> regions;
  for (const GisFeatureRead& f : classes.features) {
    EXPECT_TRUE(f.geometry->IsValid());
    const int k = static_cast<int>(f.number("class"));
    class_area[k] += dynamic_cast<const OGRPolygon*>(f.geometry.get())->get_Area();
    regions[k] += 1;
  }
  EXPECT_EQ(class_area, cell_area);
  // Class 1 in two pieces either side of class 3 (the missing value's
  // cell is classed as the drawing classes it).
  EXPECT_EQ(regions[3], 1);
  EXPECT_EQ(regions[5], 1);
  EXPECT_GE(regions[1], 2);
}

TEST_F(BlockMap, AFailedExportLeavesNothingAndKeepsTheEarlierOutput) {
  ASSERT_EQ(vrkexport(dir.path(), {"--variable", "1", "--format", "gpkg", "BLK.KRG"}).status, 0);
  const std::vector<unsigned char> earlier = dir.read("BLK.gpkg");
  // A value that is not a number: a damaged result.
  std::vector<ResultRecord> damaged = block_records();
  damaged[3].first_value = std::nanf("");
  write_result_file(dir.file("BLK.KRG"), block_header(), damaged);
  const ProgramRun r = vrkexport(dir.path(), {"--variable", "1", "--format", "gpkg", "BLK.KRG"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("BLK.KRG: not written: damaged result file"), std::string::npos) << r.err;
  EXPECT_EQ(dir.read("BLK.gpkg"), earlier);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"BLK.KRG", "BLK.gpkg", "TEST.MDL"})) << "no temporary left";
}

TEST_F(BlockMap, AnOutputNamedByALinkIsWrittenWhereTheLinkLeads) {
  fs::create_directory(dir.path() / "real");
  dir.write("real/blk.gpkg", {'o', 'l', 'd'});
  fs::create_symlink("real/blk.gpkg", dir.path() / "link.gpkg");
  fs::create_symlink("nowhere.gpkg", dir.path() / "dangling.gpkg");
  const ProgramRun r = vrkexport(dir.path(), {"--format", "gpkg", "-o", "link.gpkg", "BLK.KRG"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.gpkg"));
  EXPECT_EQ(read_gis_layer(dir.file("real/blk.gpkg"), "cells").features.size(), 23u);
  const ProgramRun refused = vrkexport(dir.path(), {"--format", "gpkg", "-o", "dangling.gpkg", "BLK.KRG"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("dangling.gpkg is a symbolic link that leads nowhere"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere.gpkg"));
}

TEST(ProfileLayers, StationsCarryTheRecordsValues) {
  ScratchDir dir;
  ResultHeader h = sample_result_header(ResultForm::block_result);
  h.drawing_kind = kProfileAlongX;
  h.ncols = 5;
  h.nrows = 1;
  h.origin_x = 1000;
  h.origin_y = 2000;
  h.col_step = 20;
  const std::vector<float> values{150, 250, kMissingValue, 350, 450};
  write_result_file(dir.file("PRO.KRG"), h, profile_records(values, 1, {1, 0, 1, 1, 1}));
  const ProgramRun r = vrkexport(dir.path(), {"--variable", "1", "--format", "gpkg", "PRO.KRG"});
  ASSERT_EQ(r.status, 0) << r.err;
  const GisLayerRead stations = read_gis_layer(dir.file("PRO.gpkg"), "stations");
  ASSERT_TRUE(stations.ok) << stations.error;
  ASSERT_EQ(stations.features.size(), 4u);
  const int cols[] = {1, 2, 4, 5};
  for (std::size_t k = 0; k < 4; ++k) {
    const GisFeatureRead& f = stations.features[k];
    const int col = cols[k];
    EXPECT_EQ(f.number("col"), col);
    EXPECT_EQ(f.number("value"), values[static_cast<std::size_t>(col - 1)]);
    // The middle of the block's interval along x, in plan on y = 2000.
    EXPECT_EQ(f.number("position"), 1000 + (col - 0.5) * 20);
    EXPECT_EQ(f.number("plan_x"), f.number("position"));
    EXPECT_EQ(f.number("plan_y"), 2000);
    EXPECT_EQ(f.number("meets_conditions"), col == 2 ? 0 : 1);
  }
  // The kriged line is broken at the station without a value.
  const GisLayerRead line = read_gis_layer(dir.file("PRO.gpkg"), "profile");
  ASSERT_TRUE(line.ok) << line.error;
  ASSERT_EQ(line.features.size(), 2u);
  EXPECT_EQ(line.features[0].number("last_col"), 2);
  EXPECT_EQ(line.features[1].number("first_col"), 4);
}

// A result cut inside its last record warns as its drawing would, and its
// layers are made of the complete records: every reading of the layers.
TEST(GisLayers, AResultCutInsideARecordIsAWarningAndStillWritten) {
  ResultHeader profile = sample_result_header(ResultForm::block_result);
  profile.drawing_kind = kProfileAlongX;
  profile.ncols = 5;
  profile.nrows = 1;
  const struct Case {
    const char *name, *format, *output;
    ResultHeader header;
    std::vector<ResultRecord> records;
  } cases[] = {
      {"MAP.KRP", "gpkg", "MAP.gpkg", point_header(), point_records(point_header())},
      {"MAP.KRP", "gtiff", "MAP.tif", point_header(), point_records(point_header())},
      {"BLK.KRG", "geojson", "BLK", block_header(), block_records()},
      {"PRO.KRG", "shp", "PRO", profile, profile_records({150, 250, 300, 350, 450}, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.format);
    ScratchDir dir;
    write_result_file(dir.file(c.name), c.header, c.records);
    fs::resize_file(dir.file(c.name), fs::file_size(dir.file(c.name)) - 2);
    const ProgramRun r = vrkexport(dir.path(), {"--variable", "1", "--format", c.format, c.name});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, std::string(c.name) + ": warning: ends inside a record: " +
                                    std::to_string(c.records.size() - 1) +
                                    " records read (the layers are made of them; the rest of the file is lost)"))
        << r.err;
    EXPECT_TRUE(fs::exists(dir.file(c.output)));
  }
  // A whole file has no such warning.
  ScratchDir dir;
  write_result_file(dir.file("BLK.KRG"), block_header(), block_records());
  const ProgramRun whole = vrkexport(dir.path(), {"--variable", "1", "--format", "gpkg", "BLK.KRG"});
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.err.find("ends inside"), std::string::npos) << whole.err;
}

}  // namespace
}  // namespace vrk::test
