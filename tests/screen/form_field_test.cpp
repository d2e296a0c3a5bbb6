// The field editor on a small form, and the two key filters.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/form_field.h"
#include "screen/line_field.h"
#include "screen/screen.h"
#include "screen/scripted_console.h"

namespace vrk::test {
namespace {

// Background 7 goes in the high four bits and foreground 0 in the low ones, so this is the
// attribute that put_text writes after set_colors(s, 0, 7).
constexpr std::uint8_t kField = 0x70;  // black on grey

// A blue screen with fields of 5 cells at (5,10), (5,20) and (8,10), the
// current colours those of the fields.
struct Form {
  ScriptedConsole console;
  Screen s{console};
  Form() {
    // Dots in a second colour make a stray write show up, and so does a cell wrongly taken for
    // part of a field.
    for (Cell& c : s.cells) c = Cell{'.', 0x17};
    // Has to come before the texts, because put_text writes in the current colours.
    set_colors(s, 0, 7);
    put_text(s, 5, 10, "ABCDE");
    put_text(s, 5, 20, "FGHIJ");
    put_text(s, 8, 10, "KLMNO");
  }
  std::string field(int row, int col) { return read_screen_field<5>(s, row, col).str(); }
  // Applies the key at (row, col); returns the cursor afterwards.
  std::pair<int, int> key_at(int row, int col, Key k, int expect_unhandled = 0) {
    set_cursor(s, row, col);
    // EXPECT and not ASSERT, since a failing ASSERT returns without a value and so does not
    // compile in a function that returns one.
    EXPECT_EQ(edit_key(s, k), expect_unhandled);
    return {get_cursor(s).row, get_cursor(s).col};
  }
};

using Position = std::pair<int, int>;

TEST(FieldEditor, MovesAmongCellsOfTheFieldColour) {
  struct Case {
    const char* what;
    Position from;
    Key key;
    Position to;
  } cases[] = {
      {"right within", {5, 11}, kKeyRight, {5, 12}},
      {"right off the end", {5, 14}, kKeyRight, {5, 20}},
      {"right wraps round the screen", {8, 14}, kKeyRight, {5, 10}},
      {"left to the previous field", {5, 20}, kKeyLeft, {5, 14}},
      {"left wraps round the screen", {5, 10}, kKeyLeft, {8, 14}},
      {"down", {5, 12}, kKeyDown, {8, 12}},
      {"down past row 25 goes one column right", {8, 12}, kKeyDown, {5, 13}},
      {"up past row 1 goes one column left", {5, 12}, kKeyUp, {8, 11}},
      {"up", {8, 12}, kKeyUp, {5, 12}},
      {"enter to the next row's first field cell", {5, 22}, kKeyEnter, {8, 10}},
      {"enter wraps to row 1", {8, 12}, kKeyEnter, {5, 10}},
      {"home", {5, 23}, kKeyHome, {5, 10}},
      {"end of a full field stays in it", {5, 11}, kKeyEnd, {5, 14}},
      {"end at the last cell", {5, 24}, kKeyEnd, {5, 24}},
      {"tab to the next field", {5, 12}, kKeyTab, {5, 20}},
      {"tab to the next row", {5, 22}, kKeyTab, {8, 10}},
      {"tab wraps", {8, 12}, kKeyTab, {5, 10}},
      {"shift-tab to the previous field", {5, 22}, kKeyShiftTab, {5, 10}},
      {"shift-tab wraps", {5, 10}, kKeyShiftTab, {8, 10}},
      {"shift-tab from inside", {8, 13}, kKeyShiftTab, {5, 20}},
  };
  for (const Case& c : cases) {
    Form f;
    const CellArray before = f.s.cells;
    EXPECT_EQ(f.key_at(c.from.first, c.from.second, c.key), c.to) << c.what;
    EXPECT_TRUE(f.s.cells == before) << c.what;
  }
}

TEST(FieldEditor, TypingStopsAtTheFieldsEnd) {
  Form f;
  set_cursor(f.s, 5, 10);
  for (char ch : std::string("vwxyz12")) ASSERT_EQ(edit_key(f.s, Key{static_cast<std::uint8_t>(ch), 0}), 0);
  // The last cell takes each key in turn; the next field is untouched.
  EXPECT_EQ(f.field(5, 10), "vwxy2");
  EXPECT_EQ(f.field(5, 20), "FGHIJ");
  EXPECT_EQ(get_cursor(f.s).col, 14);
  EXPECT_EQ(f.s.at(5, 9), (Cell{'.', 0x17}));
  EXPECT_EQ(f.s.at(5, 15), (Cell{'.', 0x17}));

  // A field that ends at the last cell of the screen stays there too.
  Form g;
  g.s.at(25, 80).attribute = kField;
  g.s.at(1, 1).attribute = kField;
  EXPECT_EQ(g.key_at(25, 80, Key{0xE0, 0x23}), Position(25, 80));
  EXPECT_EQ(g.s.at(25, 80), (Cell{0xE0, kField}));
  EXPECT_EQ(g.s.at(1, 1).character, '.');
}

TEST(FieldEditor, EndGoesAfterTheText) {
  struct Case {
    const char* text;
    int from;
    int to;
  } cases[] = {
      {"AB   ", 10, 12}, {"AB   ", 13, 12}, {"     ", 12, 10}, {"A B  ", 10, 13}, {"ABCDE", 10, 14}, {"ABCD ", 14, 14},
  };
  for (const Case& c : cases) {
    Form f;
    put_text(f.s, 5, 10, c.text);
    EXPECT_EQ(f.key_at(5, c.from, kKeyEnd), Position(5, c.to)) << c.text << " from " << c.from;
  }
}

// A form's fields as users expect them: the first printable key in a field
// that holds its proposed value replaces it; a full field takes no more.
TEST(FormEdit, FieldCases) {
  struct Case {
    const char* what;
    int col;              // where the cursor starts, in the field at (5, 10)
    std::vector<Key> keys;
    const char* field;    // the field at (5, 10) afterwards
    const char* next;     // the field at (5, 20)
    bool typed;           // field_typed of (5, 10)
  } cases[] = {
      {"typed over the proposal from its second cell", 11, {Key{'5', 0}}, "5", "FGHIJ", true},
      {"two keys: the second goes after the first", 10, {Key{'1', 0}, Key{'0', 0}}, "10", "FGHIJ", true},
      {"a cursor key first edits the proposal", 10, {kKeyRight, Key{'x', 0}}, "AxCDE", "FGHIJ", true},
      {"End then typing stays within the field", 10, {kKeyEnd, Key{'x', 0}, Key{'y', 0}}, "ABCDx", "FGHIJ", true},
      {"backspace edits the proposal", 12, {kKeyBackspace}, "ACDE", "FGHIJ", true},
      {"a full field takes no more", 10, {Key{'1', 0}, Key{'2', 0}, Key{'3', 0}, Key{'4', 0}, Key{'5', 0}, Key{'6', 0}},
       "12345", "FGHIJ", true},
      {"tab to the next field replaces that one", 10, {kKeyTab, Key{'z', 0}}, "ABCDE", "z", false},
      {"back to a typed field: no second clearing", 10, {Key{'a', 0}, kKeyTab, kKeyShiftTab, Key{'b', 0}}, "b",
       "FGHIJ", true},
      {"keys the editor does not own change nothing", 10, {kKeyEsc, function_key(5)}, "ABCDE", "FGHIJ", false},
  };
  for (const Case& c : cases) {
    Form f;
    FormEdit edit;
    set_cursor(f.s, 5, c.col);
    for (Key k : c.keys) (void)edit_form_key(f.s, edit, k);
    EXPECT_EQ(f.field(5, 10), c.field) << c.what;
    EXPECT_EQ(f.field(5, 20), c.next) << c.what;
    EXPECT_EQ(field_typed(edit, f.s, 5, 12), c.typed) << c.what;
    for (int col = 10; col <= 14; ++col) EXPECT_EQ(f.s.at(5, col).attribute, kField) << c.what;
  }
}

// Backspace at column 12 takes out the B at column 11, moves C, D and E left and steps back to 11.
// Insert at column 11 puts a blank there, moves B, C and D right and pushes E out.
TEST(FieldEditor, DeletingAndInsertingShiftCharactersNotColours) {
  struct Case {
    const char* what;
    int col;
    Key key;
    const char* field;
    int cursor;
  } cases[] = {
      {"backspace", 12, kKeyBackspace, "ACDE", 11},
      {"backspace at the first cell does nothing", 10, kKeyBackspace, "ABCDE", 10},
      {"backspace at the last cell", 14, kKeyBackspace, "ABCE", 13},
      {"delete", 11, kKeyDel, "ACDE", 11},
      {"delete at the last cell", 14, kKeyDel, "ABCD", 14},
      {"insert", 11, kKeyIns, "A BCD", 11},
      {"insert at the last cell loses its character", 14, kKeyIns, "ABCD", 14},
  };
  for (const Case& c : cases) {
    Form f;
    EXPECT_EQ(f.key_at(5, c.col, c.key), Position(5, c.cursor)) << c.what;
    EXPECT_EQ(f.field(5, 10), c.field) << c.what;
    EXPECT_EQ(f.field(5, 20), "FGHIJ") << c.what;
    EXPECT_EQ(f.s.at(5, 9), (Cell{'.', 0x17})) << c.what;
    EXPECT_EQ(f.s.at(5, 15), (Cell{'.', 0x17})) << c.what;
    // The cell that falls blank keeps the field colour as well; without it the editor would no
    // longer count the cell as part of the field.
    for (int col = 10; col <= 14; ++col) EXPECT_EQ(f.s.at(5, col).attribute, kField) << c.what;
  }
}

TEST(FieldEditor, KeysItDoesNotOwnAreReported) {
  // Key{0, 0} is what the key filters leave of a dropped key, so edit_key returns 1 for that one
  // too.
  for (Key k : {kKeyEsc, kKeyF1, function_key(10), kKeyPgDn, kKeyPgUp, Key{1, 0x1E}, Key{0, 0}}) {
    Form f;
    const CellArray before = f.s.cells;
    EXPECT_EQ(f.key_at(5, 12, k, 1), Position(5, 12)) << int(k.character) << "/" << int(k.scan);
    EXPECT_TRUE(f.s.cells == before);
  }
}

TEST(KeyFilters, NameAndNumberFields) {
  struct Case {
    std::uint8_t in;
    std::uint8_t name;    // what the name filter leaves (0 = dropped)
    std::uint8_t number;  // what the number filter leaves
  } cases[] = {
      {'a', 'a', 0},  // letters keep their case in names
      {'Z', 'Z', 0},     {'.', '.', '.'},   {'*', '*', 0},     {'\\', '\\', 0},
      // Blanks and Cyrillic, as the file system takes them.
      {' ', ' ', ' '},   {0x7F, 0, 0},      {0x80, 0x80, 0},   {0xE0, 0xE0, 0},
      {0xFF, 0xFF, 0},   {'0', '0', '0'},   {'9', '9', '9'},   {'+', '+', '+'},
      {'-', '-', '-'},   {'E', 'E', 'E'},   {'e', 'e', 'E'},   {',', ',', 0},
      {0x85, 0x85, 'E'}, {0x93, 0x93, 'E'}, {0xA5, 0xA5, 'E'}, {0xE3, 0xE3, 'E'},
      {0xEE, 0xEE, '.'},    {8, 8, 8},         {13, 13, 13},      {27, 27, 27},
  };
  for (const Case& c : cases) {
    Key name{c.in, 0x11};
    name_key_filter(name);
    EXPECT_EQ(name, (c.name ? Key{c.name, 0x11} : Key{0, 0})) << "name " << int(c.in);
    Key number{c.in, 0x11};
    number_key_filter(number);
    EXPECT_EQ(number, (c.number ? Key{c.number, 0x11} : Key{0, 0})) << "number " << int(c.in);
  }
  // Extended keys pass both filters.
  Key up = kKeyUp;
  name_key_filter(up);
  number_key_filter(up);
  EXPECT_EQ(up, kKeyUp);
}

// A field of 6 cells at (3, 10) holding a longer text.
TEST(LineField, EditsAndScrollsWithinItsCells) {
  struct Case {
    const char* what;
    const char* proposed;  // UTF-8
    std::vector<Key> keys;
    const char* text;      // UTF-8, afterwards
    const char* shown;     // the 6 cells, code page 866
    char before, after;    // the marks beside the field
  } cases[] = {
      {"the proposal shows its end", "/home/maps", {}, "/home/maps", "/maps ", '\x11', ' '},
      {"the first key replaces it", "/home/maps", {Key{'a', 0}}, "a", "a     ", ' ', ' '},
      {"a cursor key first edits it", "/home/maps", {kKeyLeft, Key{'X', 0}}, "/home/mapXs", "/mapXs", '\x11', ' '},
      {"home shows its start", "/home/maps", {kKeyHome}, "/home/maps", "/home/", ' ', '\x10'},
      {"backspace and del", "abcdef", {kKeyHome, kKeyDel, kKeyEnd, kKeyBackspace}, "bcde", "bcde  ", ' ', ' '},
      {"insert in the middle", "abc", {kKeyHome, kKeyRight, Key{'-', 0}}, "a-bc", "a-bc  ", ' ', ' '},
      {"Cyrillic typed is kept as UTF-8", "", {Key{0x8A, 0x13}, Key{0xA0, 0x21}}, "Ка", "\x8A\xA0    ", ' ', ' '},
      {"what code page 866 lacks shows as ?", "a€b", {kKeyHome}, "a€b", "a?b   ", ' ', ' '},
      {"a text at its limit takes no more", "1234567890", {kKeyEnd, Key{'a', 0}, Key{'b', 0}, Key{'c', 0}},
       "1234567890ab", "890ab ", '\x11', ' '},
  };
  for (const Case& c : cases) {
    ScriptedConsole console;
    Screen s{console};
    LineField f;
    f.row = 3;
    f.col = 10;
    f.cells = 6;
    f.max_bytes = 12;
    propose_line_text(f, c.proposed);
    show_line_field(s, f);
    for (Key k : c.keys) EXPECT_EQ(edit_line_field(s, f, k), 0) << c.what;
    EXPECT_EQ(line_text(f), c.text) << c.what;
    EXPECT_EQ(read_screen_field<6>(s, 3, 10).view(), c.shown) << c.what;
    EXPECT_EQ(s.at(3, 9).character, static_cast<std::uint8_t>(c.before)) << c.what;
    EXPECT_EQ(s.at(3, 16).character, static_cast<std::uint8_t>(c.after)) << c.what;
    // The cursor stands on its character, inside the field.
    EXPECT_GE(get_cursor(s).col, 10) << c.what;
    EXPECT_LE(get_cursor(s).col, 15) << c.what;
  }
  // Keys the field does not own are the form's.
  ScriptedConsole console;
  Screen s{console};
  LineField f;
  for (Key k : {kKeyEsc, kKeyEnter, kKeyF1, kKeyUp, kKeyTab}) EXPECT_EQ(edit_line_field(s, f, k), 1);
}

}  // namespace
}  // namespace vrk::test
