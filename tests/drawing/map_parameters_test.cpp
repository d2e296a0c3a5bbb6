#include "drawing/map_parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/number_text.h"
#include "screen/scripted_console.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/screen_cells.h"

namespace vrk::test {
namespace {

constexpr std::uint8_t kField = 4 + 16 * 3;  // red on cyan
constexpr std::uint8_t kLabel = 7 + 16 * 1;  // grey on blue
constexpr std::uint8_t kNote = 14 + 16 * 1;  // yellow on blue
const Key kF5 = function_key(5);

// A 200 x 200 mm drawing at 1 unit per mm: no size warning.
ResultHeader quiet_header() {
  ResultHeader h = sample_result_header(ResultForm::block_result);
  h.ncols = 20;
  h.nrows = 20;
  return h;
}

// The screen a form should show, built from the layout tables: a blank
// screen with the frame, and texts put at their places.
struct Expected {
  std::vector<std::string> rows = std::vector<std::string>(26, std::string(81, ' '));
  void put(int row, int col, const std::string& text) { rows[row].replace(col, text.size(), text); }
  void frame(int top, int left, int bottom, int right, const std::string& title) {
    const int w = right - left + 1;
    put(top, left, "\xDA" + std::string(w - 2, '\xC4') + "\xBF");
    for (int r = top + 1; r < bottom; ++r) put(r, left, "\xB3" + std::string(w - 2, ' ') + "\xB3");
    put(bottom, left, "\xC0" + std::string(w - 2, '\xC4') + "\xD9");
    put(top, left + (w - static_cast<int>(title.size())) / 2, title);
  }
  std::string text(int row, int col, int width) const { return rows[row].substr(col, width); }
};

std::string pad(std::string t, std::size_t n) {
  t.resize(n, ' ');
  return t;
}

// The 12-character number text without its blanks.
std::string number(float v) {
  std::string t(format_real12(v).view());
  t.erase(0, t.find_first_not_of(' '));
  return t.erase(t.find_last_not_of(' ') + 1);
}

// Keys that type over the fields of a form in screen order: field 1 is the
// one the cursor starts in; Tab goes to the start of the next field, and
// typing stops at a field's end (the cursor stays on its last cell).
struct FormKeys {
  ScriptedConsole& console;
  int at = 0;
  void field(int n, const std::string& text, std::size_t width) {
    if (at == 0) {
      console.push(kKeyHome);
      at = 1;
    }
    for (; at < n; ++at) console.push(kKeyTab);
    console.push_text(pad(text, width));
  }
};

struct MapFormTest : ::testing::Test {
  ScriptedConsole console;
  Screen screen{console};
  ResultHeader header = quiet_header();
  DrawingSettings settings;
  MapFormAnswer answer;
  FormKeys keys{console};
  MapFormTest() { console.record_frames = true; }

  std::int32_t map() { return ask_map_parameters(screen, header, settings, answer); }
  std::int32_t section() { return ask_section_parameters(screen, header, settings, answer); }
};

TEST_F(MapFormTest, MapFormLayoutCellByCell) {
  answer.contour_density = 3;
  console.push(kKeyEsc);
  EXPECT_EQ(map(), 0);
  ASSERT_FALSE(console.frames.empty());
  const CellArray& f = console.frames[0];

  Expected e;
  e.frame(6, 3, 22, 79, "Exporting a map");
  e.put(8, 30, "Variable : U");
  e.put(9, 7, "1 mm. of drawing represents");
  e.put(9, 49, "1");
  e.put(9, 62, "m.");
  e.put(10, 9, "Scale is to be inscribed");
  e.put(10, 34, "1");
  e.put(10, 47, ":");
  e.put(10, 49, "1000");
  e.put(12, 5, "Title :");
  e.put(12, 19, "Test area. Map of U.");
  e.put(13, 5, "Sub-title :");
  e.put(15, 5, "Directing arrow is to be inscribed :");
  e.put(15, 42, "North");
  e.put(16, 46, "\x18");
  e.put(17, 46, "\xB3");
  e.put(20, 15, "Increasing frequency of contours");
  e.put(20, 49, "3");
  e.put(20, 61, "times");
  e.put(22, 29, "F5 - change variable");
  for (int r = 6; r <= 22; ++r) EXPECT_EQ(cell_text(f, r, 1, 80), e.text(r, 1, 80)) << "row " << r;

  // The editable fields in their colour, labels and notes in theirs.
  const struct {
    int row, col, width;
    std::uint8_t attribute;
  } colours[] = {
      {9, 49, 12, kField},  {10, 34, 12, kField}, {10, 49, 12, kField}, {12, 19, 60, kField},
      {13, 19, 60, kField}, {15, 42, 10, kField}, {18, 42, 10, kField}, {20, 49, 12, kField},
      {9, 7, 27, kLabel},   {9, 62, 2, kLabel},   {20, 61, 5, kLabel},  {8, 30, 12, kNote},
      {22, 29, 20, kNote},
  };
  for (const auto& c : colours) EXPECT_TRUE(all_attribute(f, c.row, c.col, c.width, c.attribute)) << c.row << "," << c.col;
  // No other cell of the form takes the field colour, so typing stays in fields.
  int field_cells = 0;
  for (const Cell& cell : f) field_cells += cell.attribute == kField;
  EXPECT_EQ(field_cells, 12 * 4 + 60 * 2 + 10 * 2);

  EXPECT_EQ(console.cursor_row, 9);  // where the first key lands
  EXPECT_EQ(console.cursor_col, 50);
  EXPECT_EQ(screen.help_topic, kMapHelpTopic);
  EXPECT_GE(console.flushes, 1);
  EXPECT_TRUE(cursor_hidden(screen.cursor_shape));
}

TEST_F(MapFormTest, SectionFormLayoutCellByCell) {
  header.drawing_kind = kCrossSection;
  header.azimuth = 30;
  header.origin_x = 100;
  header.origin_y = 2.5f;
  header.origin_z = -10;
  answer.contour_density = 3;
  console.push(kKeyEsc);
  EXPECT_EQ(ask_grid_parameters(screen, header, settings, answer), 0);
  const CellArray& f = console.frames.at(0);

  Expected e;
  e.frame(6, 2, 22, 79, "Exporting cross-section");
  e.put(8, 30, "Variable : U");
  e.put(9, 6, "1 mm. of drawing by " + pad("East", 10) + " represents");
  e.put(9, 49, "1");
  e.put(9, 62, "m.");
  e.put(10, 4, "Hor.scale is to be inscribed");
  e.put(10, 34, "1");
  e.put(10, 47, ":");
  e.put(10, 49, "1000");
  e.put(11, 6, "1 mm. of drawing by " + pad("North", 10) + " represents");
  e.put(11, 49, "1");
  e.put(11, 62, "m.");
  e.put(12, 4, "Vert.scale is to be inscribed");
  e.put(12, 34, "1");
  e.put(12, 47, ":");
  e.put(12, 49, "1000");
  e.put(14, 5, "Title :");
  e.put(14, 19, "Test area. Cross-section of U.");
  e.put(15, 5, "Sub-title :");
  e.put(15, 19, "Starting point : " + number(100) + "  , " + number(2.5f) + "  , " + number(-10));
  e.put(17, 54, "North");
  e.put(18, 58, "\x18");
  e.put(19, 3, "Directing arrows are to be inscribed :");
  e.put(19, 42, "  -150.000");
  e.put(19, 54, "\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4>");
  e.put(19, 66, "    30.000");
  e.put(20, 58, "\xB3");
  e.put(23, 15, "Increasing frequency of contours");
  e.put(23, 49, "3");
  e.put(23, 61, "times");
  e.put(24, 29, "F5 - change variable");
  for (int r = 6; r <= 24; ++r) EXPECT_EQ(cell_text(f, r, 1, 80), e.text(r, 1, 80)) << "row " << r;
  EXPECT_TRUE(all_attribute(f, 21, 54, 10, kField));
  EXPECT_TRUE(all_attribute(f, 19, 66, 10, kField));
  EXPECT_TRUE(all_attribute(f, 23, 49, 12, kField));
  EXPECT_EQ(screen.help_topic, kSectionHelpTopic);
}

TEST_F(MapFormTest, EnterWithoutEditsTakesTheDefaults) {
  console.push(kKeyEnter);
  EXPECT_EQ(map(), 3);
  EXPECT_EQ(settings.units_per_mm, 1.0f);
  EXPECT_EQ(settings.scale_text, "  Scale 1 : 1000");
  EXPECT_EQ(settings.arrow_text_1, "North");
  EXPECT_EQ(settings.arrow_text_2, "");
  EXPECT_EQ(answer.title, "Test area. Map of U.");
  EXPECT_TRUE(answer.subtitle.is_blank());
  EXPECT_EQ(answer.contour_density, 0);  // not asked
  EXPECT_TRUE(cursor_hidden(screen.cursor_shape));
}

TEST_F(MapFormTest, SectionEnterFillsEveryCrossSectionSetting) {
  header.drawing_kind = kCrossSection;
  header.azimuth = 90;
  answer.contour_density = 3;
  keys.field(1, "2", 12);
  keys.field(4, "0.1", 12);
  keys.field(5, "2", 12);
  keys.field(6, "500", 12);
  keys.field(9, "Up", 10);
  keys.field(12, "Down", 10);
  keys.field(13, "7", 12);
  console.push(kKeyEnter);
  console.push(kKeyEnter);  // the height warning
  // 200 x 200 units: 100 mm wide at 2 units a mm, 2000 mm high at 0.1:
  // the height is measured with the vertical units alone.
  EXPECT_EQ(section(), 3);
  EXPECT_TRUE(console.keys.empty());
  std::vector<std::string> warnings;
  for (const CellArray& f : console.frames)
    if (cell_text(f, 11, 12, 51).find("Drawing") != std::string::npos) warnings.push_back(cell_text(f, 11, 12, 51));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Drawing 200 cm. high : more than 100 cm. !"), std::string::npos) << warnings[0];
  // Under it, the field that changes the height.
  bool remedy = false;
  for (const CellArray& f : console.frames)
    remedy = remedy || cell_text(f, 12, 12, 51).find("Raise the units 1 mm of vertical axis represents") !=
                           std::string::npos;
  EXPECT_TRUE(remedy);
  EXPECT_EQ(settings.units_per_mm, 2.0f);
  EXPECT_EQ(settings.vert_units_per_mm, 0.1f);
  EXPECT_EQ(settings.scale_text, "  Scale 1 : 1000");
  EXPECT_EQ(settings.vert_scale_text, "\xAC\xA0\xE1\xE8\xE2\xA0\xA1 2 : 500");
  EXPECT_EQ(settings.arrow_text_1, "Down");
  EXPECT_EQ(settings.arrow_text_2, "Up");
  EXPECT_EQ(settings.arrow_text_3, "   -90.000");
  EXPECT_EQ(settings.arrow_text_4, "    90.000");
  EXPECT_EQ(answer.contour_density, 7);
  EXPECT_EQ(answer.title, "Test area. Cross-section of U.");
}

// Each refused field shows "Error" and its reason under it; Esc, which
// closes the pop-up, also cancels the form.
TEST_F(MapFormTest, RefusedFieldsShowTheirPopUp) {
  const struct Case {
    bool section;
    int field;
    const char* text;
    int row, col;  // where the pop-up stands
  } cases[] = {
      {false, 2, "2.5", 11, 35},   // numerator written with "."
      {false, 2, "0", 11, 35},     // numerator not above 0
      {false, 3, "-4", 11, 50},    // denominator below 0
      {false, 3, "1/2", 11, 50},   // not a number
      {false, 1, "0", 10, 50},     // units per mm not above the missing value
      {false, 1, "", 10, 50},      // empty
      {false, 8, "8", 21, 50},     // density above 7
      {false, 8, "0", 21, 50},     // density 0
      {false, 8, "1.5", 21, 50},   // density with "."
      // The cross-section form: its density field stands below the frame,
      // and its pop-up under it.
      {true, 2, "2.5", 11, 35},    // horizontal numerator
      {true, 3, "0", 11, 50},      // horizontal denominator
      {true, 1, "x", 10, 50},      // horizontal units per mm
      {true, 5, "-1", 13, 35},     // vertical numerator
      {true, 6, "1.5", 13, 50},    // vertical denominator
      {true, 4, "0", 12, 50},      // vertical units per mm
      {true, 13, "8", 24, 50},     // density
  };
  for (const Case& c : cases) {
    ScriptedConsole con;
    con.record_frames = true;
    Screen s{con};
    FormKeys k{con};
    k.field(c.field, c.text, 12);
    con.push(kKeyEnter);
    con.push(kKeyEsc);
    MapFormAnswer a;
    a.contour_density = 3;
    ResultHeader h = header;
    if (c.section) h.drawing_kind = kCrossSection;
    EXPECT_EQ(ask_grid_parameters(s, h, settings, a), 0) << c.text;
    const CellArray& shown = con.frames.back();
    // The reason, by the field: units per mm, the density, a scale.
    const bool units = c.field == 1 || (c.section && c.field == 4);
    const bool density = c.field == (c.section ? 13 : 8);
    const std::string reason = units     ? "Error : a number above 0"
                               : density ? "Error : a whole number 1 to 7"
                                         : "Error : a whole number above 0";
    EXPECT_EQ(cell_text(shown, c.row + 1, c.col - 4, static_cast<int>(reason.size())), reason)
        << c.section << " " << c.field << " " << c.text;
    EXPECT_EQ(cell_of(shown, c.row, c.col - 1).character, 0x18) << c.text;
    EXPECT_EQ(con.cursor_row, c.row - 1) << c.text;  // on the refused field
  }
}

// A character that closes the pop-up is not typed into the refused field,
// and Enter on it checks nothing again.
TEST_F(MapFormTest, TheKeyThatClosesTheErrorOnlyClosesIt) {
  keys.field(2, "2.5", 3);  // the cursor after the text, where a key would go
  console.push(kKeyEnter);
  console.push(Key{'7', 0});
  console.push(kKeyEnter);
  console.push(kKeyEnter);
  console.push(kKeyEsc);
  EXPECT_EQ(map(), 0);
  EXPECT_EQ(cell_text(console.frames.back(), 10, 34, 12), "2.5         ");
}

TEST_F(MapFormTest, AcceptedEdgeValues) {
  answer.contour_density = 3;
  keys.field(1, "0.5", 12);   // units per mm below 1 are fine
  keys.field(2, "2", 12);
  keys.field(3, "25000", 12);
  keys.field(8, "7", 12);
  console.push(kKeyEnter);
  header.ncols = 10;  // 100 x 100 units: 200 mm at 0.5 a mm
  header.nrows = 10;
  EXPECT_EQ(map(), 3);
  EXPECT_EQ(settings.units_per_mm, 0.5f);
  EXPECT_EQ(settings.scale_text, "  Scale 2 : 25000");
  EXPECT_EQ(answer.contour_density, 7);
}

// After a pop-up, Enter runs the checks again from the start.
TEST_F(MapFormTest, KeyClosingThePopUpIsTheFormsNextKey) {
  keys.field(1, "x", 12);
  console.push(kKeyEnter);     // pop-up under units per mm
  console.push(kKeyHome);      // closes it; the cursor is back in the field
  console.push_text("4           ");
  console.push(kKeyEnter);
  // 200 x 200 units at 4 a mm = 50 mm both ways: two warnings, Enter each.
  console.push(kKeyEnter);
  console.push(kKeyEnter);
  EXPECT_EQ(map(), 3);
  EXPECT_EQ(settings.units_per_mm, 4.0f);
}

TEST_F(MapFormTest, SizeWarningsAskInTheirOrder) {
  const struct Case {
    std::int16_t ncols, nrows;
    std::vector<std::string> warnings;
  } cases[] = {
      {20, 20, {}},
      {101, 20, {"Drawing 101 cm. wide : more than 100 cm. !"}},
      {9, 20, {"Drawing 9 cm. wide : less than 10 cm. !"}},
      {20, 101, {"Drawing 101 cm. high : more than 100 cm. !"}},
      {9, 9, {"Drawing 9 cm. wide : less than 10 cm. !", "Drawing 9 cm. high : less than 10 cm. !"}},
      {10, 100, {}},  // exactly 100 and 1000 mm are fine
  };
  for (const Case& c : cases) {
    ScriptedConsole con;
    Screen s{con};
    con.record_frames = true;
    header.ncols = c.ncols;
    header.nrows = c.nrows;
    con.push(kKeyEnter);
    for (std::size_t i = 0; i < c.warnings.size(); ++i) con.push(kKeyEnter);
    MapFormAnswer a;
    EXPECT_EQ(ask_map_parameters(s, header, settings, a), 3) << c.ncols << "x" << c.nrows;
    std::vector<std::string> seen;
    for (const CellArray& fr : con.frames) {
      const std::string line = cell_text(fr, 11, 12, 51);
      if (line.find("Drawing") != std::string::npos) {
        const auto b = line.find_first_not_of(' ');
        seen.push_back(line.substr(b, line.find_last_not_of(' ') - b + 1));
      }
    }
    EXPECT_EQ(seen, c.warnings) << c.ncols << "x" << c.nrows;
  }
  // Esc at a warning goes back to the form, which keeps what was typed.
  ScriptedConsole con;
  Screen s{con};
  header.ncols = 200;
  FormKeys k{con};
  k.field(6, "Head", 10);
  con.push(kKeyEnter);
  con.push(kKeyEsc);  // the warning
  con.push(kKeyEsc);  // the form
  MapFormAnswer a;
  EXPECT_EQ(ask_map_parameters(s, header, settings, a), 0);
  EXPECT_EQ(cell_text(s.cells, 15, 42, 10), "Head      ");
}

TEST(MapFormChoice, F5CyclesThroughThePresentQuantities) {
  ResultHeader h = quiet_header();
  const struct Case {
    int first, second, third;
    std::vector<int> cycle;  // from the initial choice on
  } cases[] = {
      {1, 0, 0, {1, 2, 1, 2}},
      {1, 1, 1, {5, 1, 2, 3, 4, 5}},
      {1, 1, 0, {3, 4, 1, 2, 3}},
      {0, 1, 0, {3, 4, 3}},
      {0, 0, 1, {5, 5}},
      {1, 0, 1, {5, 1, 2, 5}},
      {0, 1, 1, {5, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    h.first_present = static_cast<std::int16_t>(c.first);
    h.second_present = static_cast<std::int16_t>(c.second);
    h.third_present = static_cast<std::int16_t>(c.third);
    ScriptedConsole con;
    Screen s{con};
    for (std::size_t i = 1; i < c.cycle.size(); ++i) con.push(kF5);
    con.push(kKeyEnter);
    DrawingSettings d;
    MapFormAnswer a;
    EXPECT_EQ(ask_map_parameters(s, h, d, a), c.cycle.back()) << c.first << c.second << c.third;
    for (std::size_t i = 0; i + 1 < c.cycle.size(); ++i)
      EXPECT_EQ(next_variable_choice(c.cycle[i], h), c.cycle[i + 1]) << c.first << c.second << c.third << " " << i;
  }
}

// F5 rewrites the variable line and the proposals the user has not
// typed over; a typed title stays.
TEST_F(MapFormTest, F5RewritesTheVariableLineAndKeepsWhatWasTypedAndTheCursor) {
  header.drawing_kind = kMapOfLevel;
  header.origin_x = 12.5f;
  header.third_present = 1;
  header.third_name.assign("Third variable name!");
  keys.field(4, "My own title", 60);
  console.push(kKeyTab);              // to the sub-title's start
  console.push(kKeyRight);
  console.push(kF5);                  // 5 -> 1
  console.push(kF5);                  // 1 -> 2
  console.push_text("X");             // typed where the cursor stood
  console.push(kKeyEnter);
  EXPECT_EQ(map(), 2);
  const CellArray& f = console.frames.front();
  EXPECT_NE(cell_text(f, 6, 1, 80).find("\xC4" "Exporting a map of a level" "\xC4"), std::string::npos);
  EXPECT_EQ(cell_text(f, 8, 30, 40), pad("Variable : Third variable name!", 40));
  EXPECT_EQ(cell_text(screen.cells, 8, 30, 40), pad("Variable : V-variance", 40));
  EXPECT_EQ(answer.title, "My own title");
  // The cursor moved inside the proposed sub-title before X: an edit of it,
  // not a replacement.
  const std::string level = "Level : " + std::string(format_real12(12.5f).view());
  EXPECT_EQ(answer.subtitle.view(), pad(std::string(level).replace(1, 1, "X"), 60));
}

TEST(MapFormTitle, LongDefaultTitleIsCutWithoutItsFullStop) {
  ResultHeader h = quiet_header();
  h.drawing_kind = kCrossSection;
  h.area_name.assign("Twenty chars of area");
  h.first_name.assign("Ten chars!");
  h.second_present = 0;
  ScriptedConsole con;
  Screen s{con};
  con.push(function_key(5));  // 1 -> 2, the variance
  con.push(kKeyEnter);
  DrawingSettings d;
  MapFormAnswer a;
  EXPECT_EQ(ask_section_parameters(s, h, d, a), 2);
  // 20 + 31 + 10 = 61 characters: cut at 60, no ".".
  EXPECT_EQ(a.title.view(), "Twenty chars of area. Cross-section of variance of Ten chars");
}

TEST(MapFormSubtitle, FullCoordinatesShowEveryIntegerDigitOfTheStartAndTheLevel) {
  ResultHeader h = quiet_header();
  h.origin_x = 178000;
  h.origin_y = 329000;
  h.origin_z = 12.5f;
  const struct {
    DrawingKind kind;
    const char* rule;  // the exponent form above 99999
    const char* full;
  } cases[] = {
      {kCrossSection, "Starting point : .178E+06  , .329E+06  , 12.5", "Starting point : 178000  , 329000  , 12.5"},
      {kMapOfLevel, "Level :  .178E+06", "Level : 178000"},
      {kMapOfVariable, "", ""},
  };
  for (const auto& c : cases) {
    h.drawing_kind = c.kind;
    const bool section = c.kind == kCrossSection;
    EXPECT_EQ(default_map_subtitle(h, section).trimmed(), c.rule) << c.kind;
    EXPECT_EQ(default_map_subtitle(h, section, true).trimmed(), c.full) << c.kind;
  }
  // The form offers the sub-title of the settings' choice.
  h.drawing_kind = kCrossSection;
  ScriptedConsole con;
  Screen s{con};
  con.push(kKeyEnter);
  DrawingSettings d;
  d.full_coordinates = true;
  MapFormAnswer a;
  EXPECT_NE(ask_section_parameters(s, h, d, a), 0);
  EXPECT_EQ(a.subtitle.trimmed(), "Starting point : 178000  , 329000  , 12.5");
}

}  // namespace
}  // namespace vrk::test
