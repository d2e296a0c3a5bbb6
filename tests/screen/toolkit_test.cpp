// Screens of the toolkit cell by cell, on the scripted console.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/code_page_866.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/scripted_console.h"
#include "base/sort_by_key.h"

namespace vrk::test {
namespace {

// Drives the toolkit's drawing, window, message box, key, sound and sorting functions and compares
// the results cell by cell, mostly without a real terminal. A ScriptedConsole hands out queued
// keys and records the frames, sounds and cursor it was given, while a Screen holds the cells the
// toolkit draws into. For a box that waits, a test queues its keys, calls the box, then checks the
// recorded frame for what the user saw and the Screen for what was left behind. The order matters:
// without a queued key the console answers Esc.
std::string text_of(const CellArray& cells, int r, int col, int width) { return cells_text(cells, r, col, width); }
// Rows and columns count from 1 and the cells lie row after row, 80 to a row, so row 4, column 4
// is index 3 x 80 + 3 = 243.
std::uint8_t attribute_of(const CellArray& cells, int r, int c) {
  return cells[static_cast<std::size_t>((r - 1) * 80 + c - 1)].attribute;
}

// A screen with something on every cell, a colour and a cursor, so that a
// box that fails to restore any of it shows.
struct Fixture {
  // Must stay declared before screen: members are built in declaration order, and screen is
  // constructed from this console.
  ScriptedConsole console;
  Screen screen{console};
  Fixture() {
    // Has to be on before the first key wait, because shown() takes frame 0 with at(), which
    // throws when no frame was recorded.
    console.record_frames = true;
    // Letters repeat after 26 cells and attributes after 251. The two periods share no factor, so
    // a pair of letter and attribute comes back only after 6526 cells, and a cell restored from
    // the wrong place cannot pass for the right one.
    for (int i = 0; i < kScreenCells; ++i)
      screen.cells[static_cast<std::size_t>(i)] = Cell{static_cast<std::uint8_t>('a' + i % 26), static_cast<std::uint8_t>(i % 251)};
    set_colors(screen, 2, 3);
    set_cursor(screen, 17, 44);
    cursor_on(screen);
  }
  // What a box must leave as it found it.
  struct Snapshot {
    // A full copy, not a reference, so that later drawing on the screen does not change what is
    // compared.
    CellArray cells;
    ScreenState state;
    // Kept beside the state because expect_unchanged compares the topic and the attribute with the
    // screen's own fields, not through ScreenState.
    std::int32_t topic;
    std::uint8_t attribute;
  };
  Snapshot snapshot() const {
    Snapshot s{screen.cells, {}, screen.help_topic, screen.attribute};
    save_state(screen, s.state);
    return s;
  }
  // Compares the Screen, not the console's last frame: a box may restore the cells without
  // presenting them again. Colours are checked both as the numbers set and as the attribute made
  // from them.
  void expect_unchanged(const Snapshot& before) const {
    EXPECT_TRUE(screen.cells == before.cells);
    ScreenState now;
    save_state(screen, now);
    EXPECT_EQ(now.fore, before.state.fore);
    EXPECT_EQ(now.back, before.state.back);
    EXPECT_EQ(now.row, before.state.row);
    EXPECT_EQ(now.col, before.state.col);
    EXPECT_EQ(now.cursor_shape, before.state.cursor_shape);
    EXPECT_EQ(screen.attribute, before.attribute);
    EXPECT_EQ(screen.help_topic, before.topic);
  }
  // The screen the user saw at the first key wait.
  const CellArray& shown() const { return console.frames.at(0); }
};

// Below 16 the attribute is back x 16 + fore, so 15 on 4 gives 0x4F. From 16 on, 0x71 is added
// too: 30 on 4 is 64 + 30 + 113 = 207 = 0xCF, which is the blink bit, red behind, and colour 15 in
// front.
TEST(Colors, AttributeAndBlinkRule) {
  struct Case {
    int fore, back;
    std::uint8_t attribute;
  } cases[] = {
      {7, 0, 0x07}, {15, 4, 0x4F}, {14, 4, 0x4E}, {5, 3, 0x35},
      {30, 4, 0xCF},  // blinking white on red
      {16, 1, 0x91},  // fore 16 blinks in colour 1
      {16, 7, 0xF1},
      {31, 7, 0x00},  // 16 x 7 + 31 + 0x71 = 256, taken modulo 256
  };
  ScriptedConsole console;
  Screen s(console);
  for (const Case& c : cases) {
    set_colors(s, c.fore, c.back);
    EXPECT_EQ(s.attribute, c.attribute) << c.fore << " on " << c.back;
    // The numbers come back as they were set and cannot be worked out from the attribute: 31 on 7
    // has attribute 0x00, which would read as 0 on 0.
    EXPECT_EQ(get_colors(s).fore, c.fore);
    EXPECT_EQ(get_colors(s).back, c.back);
  }
}

TEST(PutText, RunsIntoTheNextRowAndMovesTheCursor) {
  ScriptedConsole console;
  Screen s(console);
  put_text_at(s, 14, 1, 3, 75, "0123456789");
  // Six characters fit in columns 75 to 80; the other four start row 4.
  EXPECT_EQ(text_of(s.cells, 3, 75, 6), "012345");
  EXPECT_EQ(text_of(s.cells, 4, 1, 5), "6789 ");
  EXPECT_EQ(attribute_of(s.cells, 4, 4), 0x1E);
  EXPECT_EQ(attribute_of(s.cells, 4, 5), 0x07);
  // The cursor is not folded into the next row with the text: it stays on row 3, and its column
  // becomes 75 + 10 = 85, beyond the screen's edge.
  EXPECT_EQ(get_cursor(s).row, 3);
  EXPECT_EQ(get_cursor(s).col, 85);
  // Empty text while the cursor is still at column 85; the cursor is then set anew before the next
  // write.
  put_text_here(s, "");
  set_cursor(s, 10, 5);
  put_text_here(s, "ab");
  EXPECT_EQ(text_of(s.cells, 10, 5, 2), "ab");
  EXPECT_EQ(get_cursor(s).col, 7);
  // Past the last cell the text goes on at the first, never past the screen.
  put_text(s, 25, 79, "xyz");
  EXPECT_EQ(text_of(s.cells, 25, 79, 2), "xy");
  EXPECT_EQ(text_of(s.cells, 1, 1, 1), "z");
}

TEST(Window, FrameWithCentredTitle) {
  ScriptedConsole console;
  Screen s(console);
  set_colors(s, 15, 1);
  draw_window(s, 2, 5, 5, 14, " T ");
  // The title takes 3 of the 8 cells between the corners. Of the 5 left over, 2 go before it and 3
  // after, so the odd cell falls on the right.
  EXPECT_EQ(text_of(s.cells, 2, 5, 10), "┌── T ───┐");
  // Read one column wider on both sides, to show that the frame does not spill over.
  EXPECT_EQ(text_of(s.cells, 3, 4, 12), " │        │ ");
  EXPECT_EQ(text_of(s.cells, 4, 5, 10), "│        │");
  EXPECT_EQ(text_of(s.cells, 5, 5, 10), "└────────┘");
  EXPECT_EQ(attribute_of(s.cells, 3, 9), 0x1F);
  EXPECT_EQ(attribute_of(s.cells, 3, 4), 0x07);
}

TEST(ScreenAreas, ClearScrollReadBack) {
  Fixture f;
  Screen& s = f.screen;
  put_text_at(s, 7, 0, 10, 1, "row ten");
  put_text_at(s, 7, 0, 11, 1, "row eleven");
  put_text_at(s, 7, 0, 12, 1, "row twelve");
  // The field width is the template argument; "row eleven" is exactly 10 characters long.
  EXPECT_EQ(read_screen_field<10>(s, 11, 1), "row eleven");
  // The arguments here are both rows, then both columns, unlike save_area_and_state below, which
  // takes a top left and a bottom right corner.
  scroll_rect(s, 10, 12, 1, 3, 1);  // three columns, one row up
  // Column 4 onwards lies outside the scrolled columns, so " ten" stays on its row.
  EXPECT_EQ(text_of(s.cells, 10, 1, 7), "row ten");
  EXPECT_EQ(text_of(s.cells, 11, 1, 5), "row e");
  EXPECT_EQ(text_of(s.cells, 12, 1, 5), "row t");
  scroll_rect(s, 10, 12, 1, 3, -2);
  EXPECT_EQ(text_of(s.cells, 12, 1, 5), "row t");  // old row 10
  EXPECT_EQ(text_of(s.cells, 11, 1, 5), "row e");  // freed, unchanged
  clear_rows(s, 11, 12);
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(s.at(11, c), (Cell{' ', 0x07}));
    EXPECT_EQ(s.at(12, c), (Cell{' ', 0x07}));
  }
  EXPECT_EQ(text_of(s.cells, 10, 1, 7), "row ten");

  // The caller owns the buffer and sizes it for the same rectangle that is saved and restored: 2
  // rows of 5 columns, 10 cells.
  std::vector<Cell> saved(area_cells(3, 5, 4, 9));
  ScreenState state;
  save_area_and_state(s, saved.data(), 3, 5, 4, 9, state);
  const CellArray before = s.cells;
  put_text_at(s, 1, 2, 3, 5, "xxxxx");
  put_text(s, 4, 5, "yyyyy");
  cursor_off(s);
  restore_area_and_state(s, saved.data(), 3, 5, 4, 9, state);
  EXPECT_TRUE(s.cells == before);
  // The state was saved after the last put_text_at, which had left colour 7 and the cursor on row
  // 12. The writes at rows 3 and 4 and cursor_off changed all of this, so these checks show that
  // the state returns along with the cells.
  EXPECT_EQ(get_colors(s).fore, 7);
  EXPECT_EQ(get_cursor(s).row, 12);
  EXPECT_EQ(s.cursor_shape, kCursorUnderline);
}

// The template of the message box, rows 5 to 14 from column 20.
const char* const kMessageBox[] = {
    "                                              ",
    " ╔══════════════════════════════════════════╗ ",
    " ║               ERROR  :                   ║ ",
    " ║                                          ║ ",
    " ║                                          ║ ",
    " ║                                          ║ ",
    " ║                                          ║ ",
    " ║       - Press any key to continue -      ║ ",
    " ╚══════════════════════════════════════════╝ ",
    "                                              ",
};

TEST(MessageBox, ErrorBoxLayoutSoundAndRestore) {
  Fixture f;
  f.console.push(Key{'x', 0x2D});
  auto before = f.snapshot();
  error_box(f.screen, "Write error !", "Maybe, disk full");
  f.expect_unchanged(before);
  ASSERT_EQ(f.console.frames.size(), 1u);
  const CellArray& shown = f.shown();
  for (int r = 5; r <= 14; ++r) {
    std::string expected = kMessageBox[r - 5];
    // Texts are centred in 40 columns with a blank on either side inside the frame. 13 characters
    // leave 27, so 13 go before and 14 after, which with the margins makes 14 and 15.
    if (r == 9) expected = " ║              Write error !               ║ ";
    if (r == 10) expected = " ║             Maybe, disk full             ║ ";
    EXPECT_EQ(text_of(shown, r, 20, 46), expected) << "row " << r;
    for (int c = 20; c <= 65; ++c) ASSERT_EQ(attribute_of(shown, r, c), 0x4F) << r << "," << c;
  }
  // Nothing outside the box changed.
  EXPECT_EQ(text_of(shown, 4, 20, 46), text_of(before.cells, 4, 20, 46));
  EXPECT_EQ(text_of(shown, 9, 19, 1), text_of(before.cells, 9, 19, 1));
  EXPECT_EQ(text_of(shown, 9, 66, 1), text_of(before.cells, 9, 66, 1));
  // The console still holds the shape it was given for the key wait, although the screen's own
  // cursor is already back.
  EXPECT_TRUE(cursor_hidden(f.console.cursor_shape));
  EXPECT_EQ(f.console.sounds, std::vector<int>{3});
  EXPECT_EQ(f.console.flushes, 1);
  EXPECT_TRUE(f.console.keys.empty());
}

TEST(MessageBox, LongLineCutEmptyLineBlankAndWarningHeading) {
  Fixture f;
  f.console.push(kKeyEnter);
  auto before = f.snapshot();
  // The first line has 46 characters and loses the last 6, so the frame stays whole. The second is
  // 40 blanks and must leave its row as in the template.
  warning_box(f.screen, "0123456789012345678901234567890123456789ABCDEF", std::string(40, ' '));
  f.expect_unchanged(before);
  const CellArray& shown = f.shown();
  EXPECT_EQ(text_of(shown, 7, 20, 46), " ║               WARNING :                  ║ ");
  EXPECT_EQ(text_of(shown, 9, 20, 46), " ║ 0123456789012345678901234567890123456789 ║ ");
  EXPECT_EQ(text_of(shown, 10, 20, 46), kMessageBox[5]);
  EXPECT_EQ(f.console.sounds, std::vector<int>{2});
}

TEST(MessageBox, IoErrorBoxUsesItsOwnHelpTopic) {
  Fixture f;
  std::vector<std::int32_t> topics;
  // The lambda captures nothing, so the list of topics has to reach it through help_context.
  f.screen.on_help = [](Screen& s, void* context) {
    static_cast<std::vector<std::int32_t>*>(context)->push_back(s.help_topic);
  };
  f.screen.help_context = &topics;
  // A topic other than the box's own, so that the snapshot comparison notices if it is not put
  // back.
  set_help_topic(f.screen, 7);
  f.console.push(kKeyF1);  // help, and the box stays
  f.console.push(Key{' ', 0x39});
  auto before = f.snapshot();
  io_error_box(f.screen);
  f.expect_unchanged(before);
  // A single entry: help opened once, while the box's topic 51 was in force instead of the
  // caller's 7.
  EXPECT_EQ(topics, std::vector<std::int32_t>{51});
  EXPECT_EQ(f.console.frames.size(), 2u);  // F1 did not close the box
  EXPECT_EQ(text_of(f.shown(), 9, 20, 46), " ║            SORRY,  I/O ERROR             ║ ");
  EXPECT_EQ(text_of(f.shown(), 10, 20, 46), " ║              data is lost !              ║ ");
  EXPECT_EQ(f.console.sounds, std::vector<int>{4});
}

TEST(MessageBox, WriteErrorBoxIsTheErrorBoxOfAFailedWrite) {
  Fixture f;
  f.console.push(Key{' ', 0x39});
  auto before = f.snapshot();
  write_error_box(f.screen);
  f.expect_unchanged(before);
  ASSERT_EQ(f.console.frames.size(), 1u);
  EXPECT_EQ(text_of(f.shown(), 7, 20, 46), kMessageBox[2]);
  EXPECT_EQ(text_of(f.shown(), 9, 20, 46), " ║              Write error !               ║ ");
  EXPECT_EQ(text_of(f.shown(), 10, 20, 46), " ║             Maybe, disk full             ║ ");
  EXPECT_EQ(f.console.sounds, std::vector<int>{3});
}

TEST(ExportWindow, WritingFileIsShownAtOnceAndStays) {
  Fixture f;
  const CellArray before = f.screen.cells;
  show_writing_file(f.screen);
  // No key was queued and none is read, so this frame comes from the function presenting the
  // screen itself.
  ASSERT_EQ(f.console.frames.size(), 1u);
  const CellArray& shown = f.shown();
  EXPECT_EQ(text_of(shown, 9, 25, 21), "┌─────Export :──────┐");
  EXPECT_EQ(text_of(shown, 10, 25, 21), "│                   │");
  EXPECT_EQ(text_of(shown, 11, 25, 21), "│   WRITING FILE    │");
  EXPECT_EQ(text_of(shown, 13, 25, 21), "└───────────────────┘");
  // Green on yellow (2, 14), the text blinking yellow on green (29, 2).
  for (int r = 9; r <= 13; ++r)
    for (int c = 25; c <= 45; ++c) {
      // Only the 12 letters blink, in columns 29 to 40. Their attribute is 2 x 16 + 29 + 0x71 =
      // 174 = 0xAE; the rest has 14 x 16 + 2 = 0xE2.
      const bool text = r == 11 && c >= 29 && c <= 40;
      ASSERT_EQ(attribute_of(shown, r, c), text ? 0xAE : 0xE2) << r << "," << c;
    }
  // Nothing outside the window changed.
  EXPECT_EQ(text_of(shown, 9, 24, 1), text_of(before, 9, 24, 1));
  EXPECT_EQ(text_of(shown, 11, 46, 1), text_of(before, 11, 46, 1));
  EXPECT_EQ(text_of(shown, 14, 25, 21), text_of(before, 14, 25, 21));
  EXPECT_TRUE(f.screen.cells == shown);  // nothing is restored: the window stays
  EXPECT_TRUE(f.console.sounds.empty());
}

TEST(ConfirmBox, OnlyEnterAndEscAnswer) {
  struct Case {
    std::vector<Key> keys;
    int result;
    // One frame is recorded for a key wait, so this equals the number of keys read. Keys that do
    // not answer, F1 among them, bring the box back to waiting.
    int waits;
  } cases[] = {
      {{kKeyEnter}, 0, 1},
      {{kKeyEsc}, 1, 1},
      {{Key{'y', 0x15}, kKeyF1, kKeyTab, kKeyDown, Key{'n', 0x31}, kKeyEnter}, 0, 6},
      {{function_key(10), kKeyEsc}, 1, 2},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so that the counts of frames, sounds and flushes start from
    // zero.
    Fixture f;
    int helps = 0;
    std::int32_t topic_in_help = 0;
    struct Seen {
      int* helps;
      std::int32_t* topic;
    } seen{&helps, &topic_in_help};
    f.screen.on_help = [](Screen& s, void* context) {
      auto* p = static_cast<Seen*>(context);
      ++*p->helps;
      *p->topic = s.help_topic;
    };
    f.screen.help_context = &seen;
    for (Key k : c.keys) f.console.push(k);
    auto before = f.snapshot();
    EXPECT_EQ(confirm_box(f.screen, "Overwrite ?   "), c.result);
    f.expect_unchanged(before);
    EXPECT_EQ(static_cast<int>(f.console.frames.size()), c.waits);
    EXPECT_TRUE(f.console.keys.empty());
    // Without F1 the topic was never stored and is still 0, so it is checked only after help has
    // run.
    if (helps > 0) {
      EXPECT_EQ(topic_in_help, 55);
    }
    EXPECT_EQ(f.console.sounds, std::vector<int>{2});
    EXPECT_EQ(f.console.flushes, 1);
  }
}

TEST(ConfirmBox, Layout) {
  Fixture f;
  f.console.push(kKeyEsc);
  EXPECT_EQ(confirm_box(f.screen, "Overwrite ?   "), 1);
  const CellArray& shown = f.shown();
  EXPECT_EQ(text_of(shown, 10, 10, 55), "┌─────────────────────────────────────────────────────┐");
  EXPECT_EQ(text_of(shown, 11, 10, 55), "│                     Overwrite ?                     │");
  EXPECT_EQ(text_of(shown, 12, 10, 55), "│                                                     │");
  // The key hint is written into the bottom border, so the box needs no row of its own for it.
  EXPECT_EQ(text_of(shown, 13, 10, 55), "└──────────────────────── Enter-confirm, Esc-cancel ──┘");
  for (int r = 10; r <= 13; ++r)
    for (int c = 10; c <= 64; ++c) ASSERT_EQ(attribute_of(shown, r, c), 0x4E) << r << "," << c;
  // The box has closed by now and the screen is restored, so its cells serve as the picture from
  // before.
  EXPECT_EQ(text_of(shown, 11, 9, 1), text_of(f.screen.cells, 11, 9, 1));
  EXPECT_EQ(text_of(shown, 11, 65, 1), text_of(f.screen.cells, 11, 65, 1));
}

TEST(ErrorPopup, PointsAtTheFieldAndReturnsTheKey) {
  Fixture f;
  set_colors(f.screen, 0, 7);
  // Column 33 and a hidden cursor differ on purpose from what the popup leaves: column 30 and a
  // visible underline. That is why expect_unchanged is not used here.
  set_cursor(f.screen, 11, 33);
  cursor_off(f.screen);
  const Key typed{'7', 0x08};
  f.console.push(typed);
  const CellArray before = f.screen.cells;
  // The key that ends the popup is taken from the queue and returned, so the caller has to act on
  // it or it is lost.
  EXPECT_EQ(error_popup(f.screen, 12, 30, "Error !"), typed);
  const CellArray& shown = f.shown();
  // For column 30 the seven characters cover columns 26 to 32, with the arrow in column 29,
  // directly below the field's row 11.
  EXPECT_EQ(text_of(shown, 12, 26, 7), "   ↑   ");
  EXPECT_EQ(text_of(shown, 13, 26, 7), "Error !");
  for (int c = 26; c <= 32; ++c) {
    EXPECT_EQ(attribute_of(shown, 12, c), 0xCF);
    EXPECT_EQ(attribute_of(shown, 13, c), 0xCF);
  }
  EXPECT_EQ(text_of(shown, 12, 25, 1), text_of(before, 12, 25, 1));
  EXPECT_EQ(text_of(shown, 12, 33, 1), text_of(before, 12, 33, 1));
  // During the wait the cursor stands on the field, shown.
  EXPECT_EQ(f.console.cursor_row, 11);
  EXPECT_EQ(f.console.cursor_col, 30);
  EXPECT_EQ(f.console.cursor_shape, kCursorUnderline);
  // Afterwards: the two rows back, the cursor on the field, the colours kept.
  EXPECT_TRUE(f.screen.cells == before);
  EXPECT_EQ(get_cursor(f.screen).row, 11);
  EXPECT_EQ(get_cursor(f.screen).col, 30);
  EXPECT_EQ(f.screen.cursor_shape, kCursorUnderline);
  EXPECT_EQ(get_colors(f.screen).fore, 0);
  EXPECT_EQ(get_colors(f.screen).back, 7);
  EXPECT_EQ(f.screen.attribute, 0x70);
  EXPECT_EQ(f.console.sounds, std::vector<int>{2});
}

TEST(Sound, NothingWhenSoundIsOff) {
  Fixture f;
  f.screen.sound_on = false;
  // Enter, because confirm_box ignores other keys and returns 0 for this one. The five boxes take
  // one key each and one is left over.
  for (int i = 0; i < 6; ++i) f.console.push(kKeyEnter);
  auto before = f.snapshot();
  error_box(f.screen, "a", "b");
  warning_box(f.screen, "a", "b");
  io_error_box(f.screen);
  EXPECT_EQ(confirm_box(f.screen, "q"), 0);
  // Has to come before error_popup, which moves the cursor to its field and would fail this
  // comparison.
  f.expect_unchanged(before);
  (void)error_popup(f.screen, 5, 10, "Error.");
  for (int n = 1; n <= 4; ++n) sound_signal(f.screen, n);
  EXPECT_TRUE(f.console.sounds.empty());
  f.screen.sound_on = true;
  // Signals 0 and 5 lie outside the range 1 to 4 and make no sound even when sound is on.
  for (int n = 0; n <= 5; ++n) sound_signal(f.screen, n);
  EXPECT_EQ(f.console.sounds, (std::vector<int>{1, 2, 3, 4}));
}

TEST(Keys, GetKeyShowsHelpOnF1AndReadKeyTellsGreyKeysFromCyrillic) {
  // 0xE0 is both the mark of a grey key and the letter р in code page 866, so only the scan code
  // tells them apart: with kScanUp it becomes kKeyUp, with 0x23 it stays the letter.
  ScriptedConsole console({kKeyF1, kKeyF1, Key{0xE0, kScanUp}, Key{0xE0, 0x23}, Key{0xE0, 0}, function_key(2)});
  Screen s(console);
  int helps = 0;
  s.on_help = [](Screen&, void* context) { ++*static_cast<int*>(context); };
  s.help_context = &helps;
  // One call uses up three keys: both F1 open help, and the arrow is the first to be returned.
  EXPECT_EQ(get_key(s), kKeyUp);
  EXPECT_EQ(helps, 2);
  EXPECT_EQ(get_key(s), (Key{0xE0, 0x23}));
  EXPECT_EQ(read_key(s), (Key{0xE0, 0}));
  EXPECT_EQ(read_key(s), function_key(2));
  // Without a help viewer F1 is swallowed all the same.
  console.push(kKeyF1);
  console.push(kKeyEnter);
  s.on_help = nullptr;
  EXPECT_EQ(get_key(s), kKeyEnter);
  // A script that ran dry answers Esc.
  EXPECT_EQ(get_key(s), kKeyEsc);
  // Counts the read that found the queue empty.
  EXPECT_EQ(console.fallback_reads, 1);
}

TEST(ScriptedConsoleText, RowsAsUtf8) {
  ScriptedConsole console;
  console.push_utf8("рЕ:");
  // Five bytes of UTF-8 become three keys, one for a character, with the code page 866 code and a
  // scan code.
  ASSERT_EQ(console.keys.size(), 3u);
  EXPECT_EQ(console.keys[0], (Key{0xE0, 0x23}));
  EXPECT_EQ(console.keys[1], (Key{0x85, 0x14}));
  EXPECT_EQ(console.keys[2], (Key{':', 0x27}));
  Screen s(console);
  put_text(s, 2, 1, utf8_to_cp866("╔═ Привет ═╗"));
  // row_text and text_at read the console, which gets the text only when the screen is presented.
  present(s);
  EXPECT_EQ(console.row_text(2), "╔═ Привет ═╗" + std::string(68, ' '));
  EXPECT_EQ(console.text_at(2, 4, 6), "Привет");
}

TEST(SortByKey, AscendingWithCompanions) {
  float keys[] = {3, 1, 2};
  int companion[] = {30, 10, 20};
  sort_by_key(3, keys, companion);
  EXPECT_EQ((std::vector<float>(keys, keys + 3)), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ((std::vector<int>(companion, companion + 3)), (std::vector<int>{10, 20, 30}));

  float one[] = {5};
  int one_c[] = {7};
  sort_by_key(1, one, one_c);
  // Lengths 1 and 0 must leave the arrays as they are.
  sort_by_key(0, one, one_c);
  EXPECT_EQ(one[0], 5);
  EXPECT_EQ(one_c[0], 7);

  // Two equal keys trade places: the first extraction swaps them.
  float equal[] = {1, 1};
  char names[] = {'a', 'b'};
  sort_by_key(2, equal, names);
  // The sort is not stable: equal keys do not keep their order, and their companions move with
  // them.
  EXPECT_EQ(names[0], 'b');
  EXPECT_EQ(names[1], 'a');

  // Three companions of different kinds follow their keys.
  float k[] = {0.5f, -2, 9, 0.25f, -2.5f, 7, 1e6f, -1e-3f};
  float value[8];
  int index[8];
  FixedText<8> label[8];
  for (int i = 0; i < 8; ++i) {
    value[i] = k[i] * 10;
    index[i] = i;
    label[i] = FixedText<8>(std::string("P") + std::to_string(i));
  }
  // The sort works in place, so the old order has to be copied first.
  const std::vector<float> original(k, k + 8);
  sort_by_key(8, k, value, index, label);
  for (int i = 0; i < 8; ++i) {
    if (i > 0) {
      EXPECT_LE(k[i - 1], k[i]);
    }
    // index tells where a key stood before. The smallest, -2.5, stood at 4, so after sorting
    // index[0] is 4, label[0] is "P4" and value[0] is -25.
    EXPECT_EQ(k[i], original[static_cast<std::size_t>(index[i])]);
    EXPECT_EQ(value[i], k[i] * 10);
    EXPECT_EQ(label[i], std::string("P") + std::to_string(index[i]));
  }
}

}  // namespace
}  // namespace vrk::test
