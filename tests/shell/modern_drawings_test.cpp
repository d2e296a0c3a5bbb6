// Drawings for today's readers, as ezdxf and GDAL/OGR read them: with the
// code page declared in the header both decode the Cyrillic texts without
// being told; with full coordinates the grid labels of large coordinates
// show every integer digit; and every kind of drawing with both choices
// loads in both readers.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "blockmap/block_map.h"
#include "contour/contour_map.h"
#include "drawing/map_parameters.h"
#include "dxf/byte_sink.h"
#include "dxf/memory_sink.h"
#include "profile/profile_export.h"
#include "profile/profile_parameters.h"
#include "screen/scripted_console.h"
#include "tests/support/ezdxf_reader.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/model_file_writer.h"
#include "tests/support/ogr_reader.h"
#include "tests/support/result_file_writer.h"

namespace vrk::test {
namespace {

// "Карта": the title in code page 866, and as the readers must hand it out.
const std::string kTitle866 = "\x8a\xa0\xe0\xe2\xa0";
const std::string kTitleUtf8 = "\xd0\x9a\xd0\xb0\xd1\x80\xd1\x82\xd0\xb0";

// The drawing of the header's form and kind with the answers of its form:
// the Cyrillic title, 1 unit a millimetre along a profile, 10 up its axis.
ExportReport answered_drawing(ExportContext& c) {
  const bool point = c.header.form == ResultForm::point_result;
  if (c.header.drawing_kind == kProfileAlongX) {
    ProfileParameters p;
    p.variable_choice = 1;
    p.title.assign(kTitle866);
    p.units_per_mm = 1;
    p.vert_units_per_mm = 10;
    p.scale_text.assign("  Scale 1 : 1000");
    return point ? draw_point_profile(c, p) : draw_block_profile(c, p);
  }
  MapFormAnswer answer{1, FixedText<60>(kTitle866), FixedText<60>()};
  if (!point) return draw_block_map(c, answer);
  answer.contour_density = 2;
  return draw_contour_map(c, answer);
}

struct Kind {
  const char* name;
  ResultForm form;
  DrawingKind drawing;
};
const Kind kKinds[] = {
    {"block map", ResultForm::block_result, kMapOfVariable},
    {"map of a level", ResultForm::block_result, kMapOfLevel},
    {"cross-section", ResultForm::block_result, kCrossSection},
    {"contour map", ResultForm::point_result, kMapOfVariable},
    {"block profile", ResultForm::block_result, kProfileAlongX},
    {"point profile", ResultForm::point_result, kProfileAlongX},
};

struct Choices {
  bool binary = false;
  bool windows_cyrillic = false;
  bool declare_code_page = false;
  bool full_coordinates = false;
};

// A result of 30 x 20 steps of 10 units whose origin lies at (178000,
// 329000, 150000), as the coordinates of a real survey do, drawn at 1 unit a
// millimetre.
std::vector<std::uint8_t> draw(const Kind& k, const Choices& c) {
  ResultHeader h = sample_result_header(k.form);
  h.drawing_kind = k.drawing;
  h.ncols = 30;
  h.nrows = k.drawing == kProfileAlongX ? 1 : 20;
  h.origin_x = 178000;
  h.origin_y = 329000;
  h.origin_z = 150000;
  h.data_band = 30;
  if (k.form == ResultForm::point_result) {
    h.grid_width = h.col_step * static_cast<float>(h.ncols);
    h.grid_height = h.row_step * static_cast<float>(h.nrows);
  }
  std::vector<ResultRecord> records;
  for (int i = 1; i <= h.ncols; ++i)
    for (int j = 1; j <= h.nrows; ++j) records.push_back(record_at(i, j, static_cast<float>(30 * i + 40 * j)));
  MemoryFileSystem files;
  files.put("MODERN.KRG", result_file_bytes(h, records));
  const auto model = model_file_bytes(simple_model(3, 1, 6));
  files.put("TEST.MDL", {model.begin(), model.end()});

  FileHandle in;
  EXPECT_EQ(files.open("MODERN.KRG", OpenMode::read, in), Status::ok);
  ResultHeader header;
  EXPECT_EQ(read_result_header(files, in, k.form, header), Status::ok);
  ScriptedConsole console;
  Screen screen(console);
  MemorySink sink;
  OutputTarget target{c.binary, c.windows_cyrillic, c.declare_code_page};
  DxfWriter w{sink, target};
  DrawingSettings settings;
  settings.units_per_mm = 1;
  settings.vert_units_per_mm = 1;
  settings.full_coordinates = c.full_coordinates;
  ExportContext context{files, w, settings, header, in};
  EXPECT_EQ(answered_drawing(context).status, Status::ok) << k.name;
  EXPECT_EQ(files.close(in), Status::ok);
  return sink.bytes();
}

std::vector<std::string> texts_on(const EzdxfReport& r, const std::string& layer) {
  std::vector<std::string> out;
  for (const EzdxfReport::Text& t : r.texts)
    if (t.layer == layer) out.push_back(t.text);
  return out;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(ModernDrawings, TheDeclaredCodePageLetsTheReadersDecodeTheCyrillicTitle) {
  const Kind& map = kKinds[0];
  for (bool binary : {false, true}) {
    for (bool windows : {false, true}) {
      SCOPED_TRACE(testing::Message() << (binary ? "binary" : "ASCII") << (windows ? ", 1251" : ", 866"));
      const std::vector<std::uint8_t> bytes = draw(map, {binary, windows, true, false});
      const EzdxfReport r = ezdxf_read_texts(bytes);
      ASSERT_TRUE(r.ok) << r.output;
      EXPECT_EQ(r.binary, binary);
      if (!binary) {
        EXPECT_EQ(r.recover_fixes, 0) << r.output;
      }
      // ezdxf knows the Windows code pages only: the DOS texts stay
      // undecoded there.
      if (windows) {
        EXPECT_TRUE(contains(texts_on(r, "BOR"), kTitleUtf8)) << r.output;
      }
      // OGR reads ASCII drawings only.
      if (!binary) {
        const OgrReport o = ogr_read(bytes);
        ASSERT_TRUE(o.ok) << o.output;
        EXPECT_TRUE(o.has_text("BOR", kTitleUtf8)) << o.output;
      }
    }
  }
}

TEST(ModernDrawings, WithoutTheDeclarationTheReadersGuessAnotherCodePage) {
  // What the declaration is for: the same 1251 title reads as Western
  // European letters in both readers.
  const std::vector<std::uint8_t> bytes = draw(kKinds[0], {false, true, false, false});
  const EzdxfReport r = ezdxf_read_texts(bytes);
  ASSERT_TRUE(r.ok) << r.output;
  EXPECT_FALSE(contains(texts_on(r, "BOR"), kTitleUtf8));
  const OgrReport o = ogr_read(bytes);
  ASSERT_TRUE(o.ok) << o.output;
  EXPECT_FALSE(o.has_text("BOR", kTitleUtf8));
}

TEST(ModernDrawings, FullCoordinatesLabelTheGridWithEveryIntegerDigit) {
  // The block map's grid runs from 178000 to 178300 across and from 329000
  // to 329200 up, with lines every 100 mm: labels at the four corners, above
  // and below the lines at 178100 and 178200 (25 mm inside the ends), left
  // and right of the line at 329100 (10 mm inside).
  const std::vector<std::string> full = {
      "178000.00", "178000.00", "178100.00", "178100.00", "178200.00", "178200.00", "178300.00",
      "178300.00", "329000.00", "329000.00", "329100.00", "329100.00", "329200.00", "329200.00"};
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "ASCII");
    EzdxfReport r = ezdxf_read_texts(draw(kKinds[0], {binary, false, false, true}));
    ASSERT_TRUE(r.ok) << r.output;
    std::vector<std::string> labels = texts_on(r, "GRI");
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, full) << r.output;

    // The rule's exponent form gives all eight labels across one text.
    r = ezdxf_read_texts(draw(kKinds[0], {binary, false, false, false}));
    ASSERT_TRUE(r.ok) << r.output;
    labels = texts_on(r, "GRI");
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "0.178E+06"), 8) << r.output;
  }
}

TEST(ModernDrawings, EveryKindWithFullCoordinatesHasNoExponentInItsGridLabels) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const EzdxfReport r = ezdxf_read_texts(draw(k, {false, false, false, true}));
    ASSERT_TRUE(r.ok) << r.output;
    const std::vector<std::string> labels = texts_on(r, "GRI");
    // Some label is a coordinate of six integer digits ("178000.00").
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const std::string& l) { return l.size() >= 9; }))
        << r.output;
    for (const std::string& l : labels) EXPECT_EQ(l.find('E'), std::string::npos) << l;
  }
}

TEST(ModernDrawings, EveryKindWithBothChoicesLoadsInEzdxfAndOgr) {
  for (const Kind& k : kKinds) {
    for (bool binary : {false, true}) {
      SCOPED_TRACE(testing::Message() << k.name << (binary ? ", binary" : ", ASCII"));
      const std::vector<std::uint8_t> bytes = draw(k, {binary, true, true, true});
      const EzdxfReport r = ezdxf_read_texts(bytes);
      ASSERT_TRUE(r.ok) << r.output;
      if (!binary) {
        EXPECT_EQ(r.recover_fixes, 0) << r.output;
      }
      EXPECT_TRUE(contains(texts_on(r, "BOR"), kTitleUtf8)) << r.output;
      if (!binary) {
        const OgrReport o = ogr_read(bytes);
        ASSERT_TRUE(o.ok) << o.output;
        EXPECT_GT(o.features, 0);
        EXPECT_TRUE(o.has_text("BOR", kTitleUtf8)) << o.output;
      }
    }
  }
}

}  // namespace
}  // namespace vrk::test
