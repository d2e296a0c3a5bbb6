#include "profile/profile_parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/scripted_console.h"
#include "tests/profile/profile_test_helpers.h"

namespace vrk::test {
namespace {

struct Answer {
  ProfileParameters p;
  ScriptedConsole console;
  std::int32_t help_topic = 0;
};

// Runs the form on `keys` (a text is typed key by key).
void run(Answer& a, const ResultHeader& h, const std::vector<Key>& keys) {
  // All keys are queued before the form starts, so a script has to include the key that ends it,
  // Enter or Esc, and one for each pop-up on the way.
  for (Key k : keys) a.console.push(k);
  a.console.record_frames = true;
  Screen s(a.console);
  a.p = ask_profile_parameters(s, h);
  a.help_topic = get_help_topic(s);
}
std::vector<Key> typed(std::string_view t) {
  std::vector<Key> out;
  for (char c : t) out.push_back(Key{static_cast<std::uint8_t>(c), 0});
  return out;
}
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// From the units field, where the cursor starts, 1 and 2 tabs reach the two halves of the scale, 3
// the vertical units and 4 the title.
std::vector<Key> tabs(int n) { return std::vector<Key>(static_cast<std::size_t>(n), kKeyTab); }

bool shown_anywhere(const ScriptedConsole& c, const std::string& t) {
  // Looks through the recorded frames, since a pop-up is no longer in the final cells. The text
  // must lie within one row.
  for (const CellArray& f : c.frames)
    for (int r = 1; r <= kScreenRows; ++r)
      if (cells_row_text(f, r).find(t) != std::string::npos) return true;
  return false;
}

TEST(ProfileParameters, EnterWithoutEditingTakesTheDefaults) {
  Answer a;
  run(a, profile_header(ResultForm::block_result), {kKeyEnter});
  EXPECT_EQ(a.p.variable_choice, 3);  // the second variable is the last present
  EXPECT_EQ(a.p.units_per_mm, 1.0f);
  EXPECT_EQ(a.p.vert_units_per_mm, 1.0f);
  EXPECT_EQ(a.p.scale_text.view(), FixedText<30>(" Scale 1 : 1000").view());
  EXPECT_EQ(a.p.title.str(), "Test area. Profile of U.");
  EXPECT_TRUE(a.p.subtitle.is_blank());
  EXPECT_TRUE(a.p.arrow_text_1.is_blank());
  EXPECT_EQ(a.p.arrow_text_2.str(), "Easting");
  EXPECT_EQ(a.help_topic, 4);
  EXPECT_EQ(a.console.sounds, std::vector<int>{2});
  EXPECT_GE(a.console.flushes, 1);

  // Frame 0 is the form as it stood before the first key was taken.
  const CellArray& first = a.console.frames.at(0);
  EXPECT_EQ(cells_text(first, 8, 30, 12), "Variable : U");
  EXPECT_EQ(cells_text(first, 9, 7, 41), " Along profile 1 mm of drawing represents");
  EXPECT_EQ(cells_text(first, 9, 49, 12), "1           ");
  EXPECT_EQ(cells_text(first, 11, 34, 12), "1           ");
  EXPECT_EQ(cells_text(first, 11, 49, 12), "1000        ");
  EXPECT_EQ(cells_text(first, 13, 5, 43), "In vertical axis 1 mm of drawing represents");
  EXPECT_EQ(cells_text(first, 15, 5, 13), "      Title :");
  EXPECT_EQ(cells_text(first, 18, 53, 11), "──────────►");
  EXPECT_EQ(cells_text(first, 20, 29, 22), " F5 - change variable ");
}

// Esc as the only key leaves the cursor where the form put it: in row 9, in the field that shows
// the units along the profile.
TEST(ProfileParameters, CursorStartsInTheUnitsField) {
  Answer a;
  run(a, profile_header(ResultForm::block_result), {kKeyEsc});
  EXPECT_EQ(a.p.variable_choice, 0);
  EXPECT_EQ(a.console.cursor_row, 9);
  EXPECT_EQ(a.console.cursor_col, 50);
}

// The starting point is given for all kinds but the one along x, and with z only for the vertical
// and level ones. Along an azimuth the arrow's head carries the azimuth and its tail the opposite
// direction, 30 - 180 = -150, both right-aligned in ten characters, which comparing view()
// includes.
TEST(ProfileParameters, DefaultSubtitleAndArrowTextsFollowTheKind) {
  const struct {
    DrawingKind kind;
    const char* subtitle;
    const char* tail;
    const char* head;
  } cases[] = {
      {kProfileAlongX, "", "", "Easting"},
      {kProfileAlongAzimuth, " Starting point : 1000 , 12.5", "  -150.000", "    30.000"},
      {kVerticalProfile, " Starting point : 1000 , 12.5 , -3", "", "Easting"},
      {kProfileAtLevel, " Starting point : 1000 , 12.5 , -3", "  -150.000", "    30.000"},
  };
  for (const auto& c : cases) {
    ResultHeader h = profile_header(ResultForm::point_result, c.kind);
    h.azimuth = 30;
    h.origin_x = 1000;
    h.origin_y = 12.5f;
    h.origin_z = -3;
    Answer a;
    run(a, h, {kKeyEnter});
    EXPECT_EQ(a.p.subtitle.str(), c.subtitle) << "kind " << c.kind;
    EXPECT_EQ(a.p.arrow_text_1.view(), FixedText<10>(c.tail).view()) << "kind " << c.kind;
    EXPECT_EQ(a.p.arrow_text_2.view(), FixedText<10>(c.head).view()) << "kind " << c.kind;
  }
}

TEST(ProfileParameters, FullCoordinatesShowEveryIntegerDigitOfTheStart) {
  ResultHeader h = profile_header(ResultForm::point_result, kProfileAtLevel);
  h.origin_x = 178000;
  h.origin_y = 329000.5f;
  h.origin_z = -3;
  // Without full coordinates a large number is cut to three significant digits, so 329000.5 reads
  // .329E+06; with them the half is kept as well. Small values such as -3 look the same either
  // way.
  EXPECT_EQ(default_profile_subtitle(h, false).trimmed(), " Starting point : .178E+06 , .329E+06 , -3");
  EXPECT_EQ(default_profile_subtitle(h, true).trimmed(), " Starting point : 178000 , 329000.5 , -3");
}

TEST(ProfileParameters, F5MovesAmongThePresentQuantities) {
  // The form opens on the third quantity if present, else on the second, else on the first, and
  // not on a variance. F5 then steps through V, its variance, U, its variance and the third,
  // leaves out what is absent and wraps round. With a single stop, as in the last case, it stays
  // put.
  const struct {
    int first, second, third;
    std::vector<std::string> lines;
  } cases[] = {
      {1, 0, 0, {"V", "V-variance", "V", "V-variance"}},
      {1, 1, 1, {"Thickness", "V", "V-variance", "U", "U-variance", "Thickness"}},
      {1, 0, 1, {"Thickness", "V", "V-variance", "Thickness"}},
      {0, 1, 0, {"U", "U-variance", "U"}},
      {0, 0, 1, {"Thickness", "Thickness"}},
  };
  for (const auto& c : cases) {
    ResultHeader h = profile_header(ResultForm::block_result);
    h.first_present = static_cast<std::int16_t>(c.first);
    h.second_present = static_cast<std::int16_t>(c.second);
    h.third_present = static_cast<std::int16_t>(c.third);
    h.third_name.assign("Thickness");
    Answer a;
    // One F5 fewer than there are lines, because the first line shows before any key. The closing
    // Esc adds the frame in which the last line is seen.
    run(a, h, std::vector<Key>(c.lines.size() - 1, function_key(5)) + std::vector<Key>{kKeyEsc});
    ASSERT_EQ(a.console.frames.size(), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      const std::string want = "Variable : " + c.lines[i];
      // Padding to 48 characters proves that the rest of a longer name is wiped when V-variance
      // gives way to V.
      EXPECT_EQ(cells_text(a.console.frames[i], 8, 30, 48), want + std::string(48 - want.size(), ' '))
          << c.first << c.second << c.third << " step " << i;
    }
  }
}

TEST(ProfileParameters, F5KeepsATypedTitleAndPutsTheCursorBack) {
  const std::vector<Key> keys = tabs(4) + typed("My title");
  Answer typed_then_f5;
  run(typed_then_f5, profile_header(ResultForm::block_result), keys + std::vector<Key>{function_key(5), kKeyEnter});
  EXPECT_EQ(typed_then_f5.p.variable_choice, 4);
  EXPECT_EQ(typed_then_f5.p.title.str(), "My title");

  Answer untouched;
  run(untouched, profile_header(ResultForm::block_result), std::vector<Key>{function_key(5), kKeyEnter});
  EXPECT_EQ(untouched.p.title.str(), "Test area. Profile of variance of U.");

  Answer cursor;
  run(cursor, profile_header(ResultForm::block_result), keys + std::vector<Key>{function_key(5), kKeyEsc});
  EXPECT_EQ(cursor.console.cursor_row, 15);
  EXPECT_EQ(cursor.console.cursor_col, 27);

  // The first key typed in the proposed title replaces it.
  Answer kept;
  run(kept, profile_header(ResultForm::block_result), keys + std::vector<Key>{kKeyEnter});
  EXPECT_EQ(kept.p.title.str(), "My title");
}

// Long names must fit without being cut: 20 + 13 + 20 + 1 = 54 characters for the third quantity,
// and 20 + 13 + 12 + 10 + 1 = 56 with the words for a variance.
TEST(ProfileParameters, TitleJoinsTheAreaAndTheQuantity) {
  ResultHeader h = profile_header(ResultForm::block_result);
  h.area_name.assign("Twenty characters ab");
  h.third_name.assign("Twenty characters cd");
  h.third_present = 1;
  Answer a;
  run(a, h, {kKeyEnter});
  EXPECT_EQ(a.p.title.str(), "Twenty characters ab. Profile of Twenty characters cd.");
  Answer variance;
  h.third_present = 0;
  h.second_name.assign("Ten chars!");
  run(variance, h, {function_key(5), kKeyEnter});
  EXPECT_EQ(variance.p.title.str(), "Twenty characters ab. Profile of variance of Ten chars!.");
}

// Each field typed over, then Enter; rejected fields show "Error" under
// themselves and leave the cursor in the field, where Esc cancels.
TEST(ProfileParameters, FieldsAreCheckedInTheirOrder) {
  // Typing overwrites the default, so the blank in "500 " and "2.5 " wipes the last 0 of 1000.
  // Both halves of the scale must be whole and above zero, while the two units fields take
  // fractions but not zero. Home keeps the cursor at the start of the first field.
  const struct {
    std::vector<Key> to_field;
    const char* text;
    bool accepted;
    int error_row, error_col;  // the cursor while "Error" is shown
    const char* scale;
    float upm, vupm;
  } cases[] = {
      {tabs(1), "2.5", false, 11, 35, "", 0, 0},
      {tabs(1), "0", false, 11, 35, "", 0, 0},
      {tabs(1), "-4", false, 11, 35, "", 0, 0},
      {tabs(1), "3", true, 0, 0, " Scale 3 : 1000", 1, 1},
      {tabs(2), "2.5 ", false, 11, 50, "", 0, 0},
      {tabs(2), "500 ", true, 0, 0, " Scale 1 : 500", 1, 1},
      {{kKeyHome}, "0.5", true, 0, 0, " Scale 1 : 1000", 0.5f, 1},
      {{kKeyHome}, "0", false, 9, 50, "", 0, 0},
      {{kKeyHome}, "x", false, 9, 50, "", 0, 0},
      {tabs(3), "0", false, 13, 50, "", 0, 0},
      {tabs(3), "0.5", true, 0, 0, " Scale 1 : 1000", 1, 0.5f},
  };
  for (const auto& c : cases) {
    Answer a;
    // An accepted form returns at Enter, before the Esc is needed. After a refusal the one Esc
    // closes the pop-up and also cancels the form.
    run(a, profile_header(ResultForm::block_result), c.to_field + typed(c.text) + std::vector<Key>{kKeyEnter, kKeyEsc});
    if (c.accepted) {
      EXPECT_EQ(a.p.variable_choice, 3) << c.text;
      EXPECT_EQ(a.p.scale_text.str(), c.scale) << c.text;
      EXPECT_EQ(a.p.units_per_mm, c.upm) << c.text;
      EXPECT_EQ(a.p.vert_units_per_mm, c.vupm) << c.text;
      EXPECT_FALSE(shown_anywhere(a.console, "Error")) << c.text;
    } else {
      EXPECT_EQ(a.p.variable_choice, 0) << c.text;
      EXPECT_TRUE(shown_anywhere(a.console, "Error")) << c.text;
      EXPECT_EQ(a.console.cursor_row, c.error_row) << c.text;
      EXPECT_EQ(a.console.cursor_col, c.error_col) << c.text;
    }
  }
}

// The pop-up says why the field is refused; a character that closes it is
// not typed into the field, Enter checks nothing again, and Esc closes it
// and leaves the form.
TEST(ProfileParameters, TheKeyThatClosesTheErrorOnlyClosesIt) {
  Answer a;
  run(a, profile_header(ResultForm::block_result),
      tabs(1) + typed("0") + std::vector<Key>{kKeyEnter} + typed("5") + std::vector<Key>{kKeyEnter, kKeyEnter, kKeyEsc});
  EXPECT_EQ(a.p.variable_choice, 0);
  EXPECT_TRUE(shown_anywhere(a.console, "Error : a whole number above 0"));
  EXPECT_EQ(cells_text(a.console.cells, 11, 34, 12), "0           ");
  // The units per mm say their own reason.
  Answer units;
  run(units, profile_header(ResultForm::block_result),
      std::vector<Key>{kKeyHome} + typed("x") + std::vector<Key>{kKeyEnter, kKeyEsc});
  EXPECT_TRUE(shown_anywhere(units.console, "Error : a number above 0"));
}

TEST(ProfileParameters, SizeWarningsAreAcceptedWithEnterOrSendBackToTheForm) {
  const struct {
    float bottom, top;  // the axis of the quantity
    std::int16_t ncols;
    std::vector<Key> units;  // typed into units per mm
    std::vector<std::string> warnings;
  } cases[] = {
      {0, 100, 15, {}, {}},
      {100, 0, 15, {}, {}},  // the height counts either way
      {0, 100, 15, {kKeyHome, Key{'2', 0}}, {"Drawing 7.5 cm. wide : less than 10 cm. !"}},
      {0, 100, 101, {}, {"Drawing 101 cm. wide : more than 100 cm. !"}},
      {0, 100, 100, {}, {}},
      {0, 100, 10, {}, {}},
      {0, 501, 15, {}, {"Drawing 50.1 cm. high : more than 50 cm. !"}},
      {0, 500, 15, {}, {}},
      {10, 50, 15, {}, {"Drawing 4 cm. high : less than 5 cm. !"}},
      {0, 40, 9, {}, {"Drawing 4 cm. high : less than 5 cm. !", "Drawing 9 cm. wide : less than 10 cm. !"}},
  };
  for (const auto& c : cases) {
    ResultHeader h = profile_header(ResultForm::block_result);
    h.ncols = c.ncols;
    h.class_sets[2].bounds[0] = c.bottom;
    h.class_sets[2].bounds[1] = c.top;
    Answer accepted;
    run(accepted, h, c.units + std::vector<Key>(1 + c.warnings.size(), kKeyEnter));
    EXPECT_EQ(accepted.p.variable_choice, 3) << c.ncols << " " << c.top;
    for (const std::string& w : c.warnings) EXPECT_TRUE(shown_anywhere(accepted.console, w)) << w;
    for (const char* w : {" wide : ", " high : "}) {
      bool expected = false;
      for (const std::string& x : c.warnings) expected = expected || x.find(w) != std::string::npos;
      EXPECT_EQ(shown_anywhere(accepted.console, w), expected) << c.ncols << " " << c.top << " " << w;
    }
    if (c.warnings.empty()) continue;
    // Esc at the first warning returns to the form, which Esc then leaves.
    Answer refused;
    run(refused, h, c.units + std::vector<Key>{kKeyEnter, kKeyEsc, kKeyEsc});
    EXPECT_EQ(refused.p.variable_choice, 0);
    EXPECT_EQ(cells_text(refused.console.cells, 8, 30, 12), "Variable : U");
  }
}

}  // namespace
}  // namespace vrk::test
