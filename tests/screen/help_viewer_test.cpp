#include "screen/help_viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/little_endian.h"
#include "screen/keyboard.h"
#include "screen/scripted_console.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/open_mode_recorder.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/screen_cells.h"
#include "tests/support/status_printer.h"

namespace vrk::test {
namespace {

constexpr std::uint8_t kWindowAttribute = 0x35;  // magenta on cyan

// Line k of every test topic: "line 01", "line 02", ...
std::string topic_line(int k) {
  std::string t = "line ";
  t += static_cast<char>('0' + k / 10);
  t += static_cast<char>('0' + k % 10);
  return t;
}

void put16(std::vector<unsigned char>& b, std::size_t at, int v) {
  put_le16(b.data() + at, static_cast<std::uint16_t>(v));
}

// A help file of the given (topic, line count) pairs, their lines one after
// the other from record 24; with_lines false leaves only the index.
std::vector<unsigned char> help_file(const std::vector<std::pair<int, int>>& topics, bool with_lines = true) {
  std::vector<unsigned char> b(966, 0);
  for (std::size_t i = 0; i < 161; ++i) put16(b, i * 6, 0xFFFF);
  int record = 24;
  for (std::size_t i = 0; i < topics.size(); ++i) {
    put16(b, i * 6, topics[i].first);
    put16(b, i * 6 + 2, record);
    put16(b, i * 6 + 4, topics[i].second);
    record += topics[i].second;
  }
  if (with_lines) {
    for (const auto& [topic, count] : topics) {
      for (int k = 1; k <= count; ++k) {
        std::string line = topic_line(k);
        line.resize(42, ' ');
        b.insert(b.end(), line.begin(), line.end());
      }
    }
  }
  return b;
}

std::string repeat(const char* s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Row 19 with the scroll marks at columns 29 (down) and 30 (up).
std::string bottom_row(bool down, bool up) {
  std::string row = "\xC8\xCD More: ";
  row += down ? '\x19' : ' ';
  row += up ? '\x18' : ' ';
  row += ' ';
  return row + repeat("\xCD", 16) + " ESC - return " + repeat("\xCD", 3) + "\xBC";
}

// The lines first .. first + 9 on rows 7 to 16 (blank rows past `total`).
void expect_page(const CellArray& cells, int first, int total) {
  for (int r = 7; r <= 16; ++r) {
    int k = first + r - 7;
    std::string expected = k <= total ? topic_line(k) : "";
    expected.resize(42, ' ');
    EXPECT_EQ(cell_text(cells, r, 22, 42), expected) << "row " << r << ", page from line " << first;
  }
  EXPECT_EQ(cell_text(cells, 19, 20, 46), bottom_row(first + 9 < total, first > 1)) << "page from line " << first;
}

struct HelpViewerTest : ::testing::Test {
  ScratchDir dir;
  PosixFileSystem posix;
  ScriptedConsole console;
  Screen screen{console};
  HelpState help;

  HelpViewerTest() {
    console.record_frames = true;
    // Something under the window, to see it come back.
    for (int r = 1; r <= 25; ++r) put_text_at(screen, 2, 0, r, 1, std::string(80, static_cast<char>('A' + r)));
    set_colors(screen, 14, 1);
    set_cursor(screen, 3, 4);
  }
  ~HelpViewerTest() override { close_help(help); }

  void open_help(FileSystem& files, const std::vector<unsigned char>& bytes) {
    dir.write("vrkacad.hlp", bytes);
    init_help(screen, help, files, dir.path().string(), "vrkacad");
  }
};

TEST_F(HelpViewerTest, WindowLayoutCellByCell) {
  open_help(posix, help_file({{4, 25}}));
  set_help_topic(screen, 4);
  console.push(kKeyEsc);
  show_help(screen, help);

  ASSERT_EQ(console.frames.size(), 1u);
  const CellArray& f = console.frames[0];
  EXPECT_EQ(cell_text(f, 5, 20, 46), "\xC9" + repeat("\xCD", 17) + " HELP :" + repeat("\xCD", 20) + "\xBB");
  for (int r = 6; r <= 18; ++r) {
    EXPECT_EQ(cell_text(f, r, 20, 2), "\xBA ") << r;
    EXPECT_EQ(cell_text(f, r, 64, 2), " \xBA") << r;
  }
  for (int r : {6, 17, 18}) EXPECT_EQ(cell_text(f, r, 20, 46), "\xBA" + std::string(44, ' ') + "\xBA") << r;
  expect_page(f, 1, 25);
  for (int r = 5; r <= 19; ++r) EXPECT_TRUE(all_attribute(f, r, 20, 46, kWindowAttribute)) << r;
  EXPECT_EQ(cell_text(f, 4, 20, 46), std::string(46, 'E'));  // row 4 untouched
  EXPECT_TRUE(cursor_hidden(console.cursor_shape));
}

TEST_F(HelpViewerTest, TwentyFiveLinesPageByTenThenByTheRestAndRestoreTheScreen) {
  open_help(posix, help_file({{9, 3}, {7, 25}}));
  set_help_topic(screen, 7);
  const CellArray before = screen.cells;
  console.keys = {kKeyEnter, kKeyEnter, kKeyEnter, kKeyEsc};
  show_help(screen, help);

  ASSERT_EQ(console.frames.size(), 4u);
  expect_page(console.frames[0], 1, 25);
  expect_page(console.frames[1], 11, 25);
  expect_page(console.frames[2], 16, 25);  // n = 5: the down arrow goes
  expect_page(console.frames[3], 16, 25);  // Enter on the last page does nothing

  EXPECT_EQ(screen.cells, before);
  EXPECT_EQ(get_colors(screen).fore, 14);
  EXPECT_EQ(get_colors(screen).back, 1);
  EXPECT_EQ(get_cursor(screen).row, 3);
  EXPECT_EQ(get_cursor(screen).col, 4);
  EXPECT_EQ(screen.cursor_shape, kCursorUnderline);
}

TEST_F(HelpViewerTest, LineAndPageKeysStopAtBothEnds) {
  open_help(posix, help_file({{7, 25}}));
  set_help_topic(screen, 7);
  // The key, then the first line shown at the next key wait.
  const std::vector<std::pair<Key, int>> steps = {
      {kKeyUp, 1},     // nothing above the first page
      {kKeyDown, 2},   {kKeyPgDn, 12}, {kKeyPgDn, 16},  // PgDn by the 4 lines left
      {kKeyDown, 16},  // nothing below the last page
      {kKeyUp, 15},    {kKeyPgUp, 5},  {kKeyPgUp, 1},   // PgUp by the 4 lines left
      {kKeyPgUp, 1},
  };
  for (const auto& step : steps) console.push(step.first);
  console.push(kKeyEsc);
  show_help(screen, help);

  ASSERT_EQ(console.frames.size(), steps.size() + 1);
  expect_page(console.frames[0], 1, 25);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("after key " + std::to_string(i + 1));
    expect_page(console.frames[i + 1], steps[i].second, 25);
  }
}

TEST_F(HelpViewerTest, ShortTopicHasNoMarksAndIgnoresPagingKeys) {
  open_help(posix, help_file({{5, 3}}));
  set_help_topic(screen, 5);
  console.keys = {kKeyEnter, kKeyPgDn, kKeyDown, kKeyUp, kKeyPgUp, kKeyEsc};
  show_help(screen, help);

  ASSERT_EQ(console.frames.size(), 6u);
  for (const CellArray& f : console.frames) {
    expect_page(f, 1, 3);
    EXPECT_EQ(cell_text(f, 19, 29, 3), "   ");
    EXPECT_EQ(f, console.frames[0]);
  }
}

TEST_F(HelpViewerTest, TopicWithoutIndexEntryShowsNothing) {
  open_help(posix, help_file({{5, 3}}));
  set_help_topic(screen, 6);
  const CellArray before = screen.cells;
  console.push(kKeyEsc);
  show_help(screen, help);
  EXPECT_EQ(console.presents, 0);
  EXPECT_EQ(console.keys.size(), 1u);  // no key was read
  EXPECT_EQ(screen.cells, before);
}

void expect_read_error_messages(const CellArray& f) {
  EXPECT_EQ(cell_text(f, 11, 26, 29), "Read error on the help file !");
  EXPECT_EQ(cell_text(f, 13, 26, 27), " Help system de-activated !");
  EXPECT_TRUE(all_attribute(f, 11, 26, 29, kWindowAttribute));
}

TEST_F(HelpViewerTest, HelpFileHoldingOnlyTheIndexFailsTheFirstRead) {
  open_help(posix, help_file({{1, 4}}, /*with_lines=*/false));
  EXPECT_FALSE(help.help_disabled);
  console.keys = {Key{'x', 0x2D}, kKeyEsc};
  show_help(screen, help);
  ASSERT_EQ(console.frames.size(), 1u);  // any key closes the window
  expect_read_error_messages(console.frames[0]);
  EXPECT_EQ(console.keys.size(), 1u);
}

TEST_F(HelpViewerTest, MissingOrShortHelpFileDisablesHelpButF1StillAnswers) {
  for (bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "missing file" : "index of 965 bytes");
    if (!missing) {
      auto b = help_file({{1, 4}});
      b.resize(965);
      dir.write("vrkacad.hlp", b);
    }
    init_help(screen, help, posix, dir.path().string(), "vrkacad");
    EXPECT_TRUE(help.help_disabled);
    EXPECT_EQ(get_help_topic(screen), 1);
    set_help_topic(screen, 99);  // no topic is looked up
    console.frames.clear();
    console.push(kKeyEnter);
    show_help(screen, help);
    ASSERT_EQ(console.frames.size(), 1u);
    expect_read_error_messages(console.frames[0]);
    EXPECT_EQ(cell_text(console.frames[0], 5, 20, 1), "\xC9");
  }
}

TEST_F(HelpViewerTest, ReadFailureWhilePagingShowsTheMessagesAndTheNextF1TriesAgain) {
  FaultyFileSystem faulty(posix);
  // Read 1 is the index, reads 2 to 11 the first page: the 12th is line 11.
  faulty.fail_call(FileOp::read, 12);
  open_help(faulty, help_file({{3, 25}}));
  set_help_topic(screen, 3);
  console.keys = {kKeyPgDn, Key{'x', 0x2D}, kKeyEsc};
  show_help(screen, help);
  ASSERT_EQ(console.frames.size(), 2u);
  expect_page(console.frames[0], 1, 25);
  expect_read_error_messages(console.frames[1]);

  EXPECT_FALSE(help.help_disabled);
  console.frames.clear();
  show_help(screen, help);
  ASSERT_EQ(console.frames.size(), 1u);
  expect_page(console.frames[0], 1, 25);
  close_help(help);  // before `faulty` goes
}

// A line that cannot be read in the middle of a page: the rows of that page
// are blank under the two messages, since the page step blanks all ten
// rows before it writes them.
TEST_F(HelpViewerTest, PageStepBlanksTheTextRowsBeforeAFailedRead) {
  FaultyFileSystem faulty(posix);
  // Read 1 is the index, reads 2 to 11 the first page, 12 to 15 lines 11
  // to 14: the 16th is line 15.
  faulty.fail_call(FileOp::read, 16);
  open_help(faulty, help_file({{3, 25}}));
  set_help_topic(screen, 3);
  console.keys = {kKeyEnter, Key{'x', 0x2D}};
  show_help(screen, help);
  ASSERT_EQ(console.frames.size(), 2u);
  const CellArray& f = console.frames[1];
  expect_read_error_messages(f);
  for (int r = 7; r <= 10; ++r) {
    std::string expected = topic_line(r + 4);
    expected.resize(42, ' ');
    EXPECT_EQ(cell_text(f, r, 22, 42), expected) << "row " << r;
  }
  for (int r : {11, 13}) {
    EXPECT_EQ(cell_text(f, r, 22, 4), "    ") << "row " << r;
    EXPECT_EQ(cell_text(f, r, 55, 9), std::string(9, ' ')) << "row " << r;
  }
  for (int r : {12, 14, 15, 16}) EXPECT_EQ(cell_text(f, r, 22, 42), std::string(42, ' ')) << "row " << r;
  for (int r = 7; r <= 16; ++r) EXPECT_TRUE(all_attribute(f, r, 22, 42, kWindowAttribute)) << "row " << r;
  close_help(help);
}

// Down reads the new last line before it scrolls: when that read fails the
// page stays as it was under the messages.  Up scrolls first.
TEST_F(HelpViewerTest, LineStepsAndAFailedRead) {
  FaultyFileSystem faulty(posix);
  faulty.fail_call(FileOp::read, 12);  // line 11, the one Down brings in
  open_help(faulty, help_file({{3, 25}}));
  set_help_topic(screen, 3);
  console.keys = {kKeyDown, Key{'x', 0x2D}};
  show_help(screen, help);
  ASSERT_EQ(console.frames.size(), 2u);
  const CellArray& f = console.frames[1];
  expect_read_error_messages(f);
  for (int r : {7, 8, 9, 10, 12, 14, 15, 16}) {
    std::string expected = topic_line(r - 6);
    expected.resize(42, ' ');
    EXPECT_EQ(cell_text(f, r, 22, 42), expected) << "row " << r;
  }
  EXPECT_EQ(cell_text(f, 19, 29, 2), "\x19\x18");  // the marks of lines 2 to 11

  // Down to lines 2 to 11, then Up fails on line 1: the rows moved down.
  // The next page takes reads 13 to 22, Down 23: Up reads the 24th.
  faulty.fail_call(FileOp::read, 24);
  console.frames.clear();
  console.keys = {kKeyDown, kKeyUp, Key{'x', 0x2D}};
  show_help(screen, help);
  ASSERT_EQ(console.frames.size(), 3u);
  EXPECT_EQ(cell_text(console.frames[2], 8, 22, 7), topic_line(2));
  EXPECT_EQ(cell_text(console.frames[2], 16, 22, 7), topic_line(10));
  close_help(help);
}

TEST_F(HelpViewerTest, F1ReachesTheViewerThroughGetKeyAndIsIgnoredInsideIt) {
  open_help(posix, help_file({{1, 12}}));
  EXPECT_EQ(get_help_topic(screen), 1);
  const CellArray before = screen.cells;
  console.keys = {kKeyF1, kKeyF1, kKeyEsc, Key{'x', 0x2D}};
  Key k = get_key(screen);
  EXPECT_EQ(k, (Key{'x', 0x2D}));
  ASSERT_EQ(console.frames.size(), 4u);
  expect_page(console.frames[1], 1, 12);
  EXPECT_EQ(console.frames[2], console.frames[1]);  // F1 inside: one window, still open
  EXPECT_EQ(console.frames[3], before);
}

TEST_F(HelpViewerTest, HelpFileIsOpenedForReadingOnlyAndReopeningClosesTheFirst) {
  FaultyFileSystem faulty(posix);
  OpenModeRecorder recorder(faulty);
  open_help(recorder, help_file({{1, 2}}));
  init_help(screen, help, recorder, dir.path().string(), "vrkacad");
  ASSERT_EQ(recorder.opens.size(), 2u);
  for (const auto& [name, mode] : recorder.opens) {
    EXPECT_EQ(name, dir.file("vrkacad.hlp"));
    EXPECT_EQ(mode, OpenMode::read);
  }
  EXPECT_EQ(faulty.open_handles(), 1u);
  close_help(help);
  EXPECT_EQ(faulty.open_handles(), 0u);
}

TEST_F(HelpViewerTest, ReadHelpLineTakesLineKFromItsByteOffset) {
  open_help(posix, help_file({{1, 2}, {2, 3}}));
  std::uint8_t line[42];
  HelpIndexEntry second{2, 26, 3};
  ASSERT_EQ(read_help_line(help, second, 3, line), Status::ok);
  std::string expected = topic_line(3);
  expected.resize(42, ' ');
  EXPECT_EQ(std::string(reinterpret_cast<char*>(line), 42), expected);
  // Past the end of the file, and before its start.
  EXPECT_EQ(read_help_line(help, second, 4, line), Status::failed);
  EXPECT_EQ(read_help_line(help, HelpIndexEntry{2, 0, 3}, 1, line), Status::failed);
}

}  // namespace
}  // namespace vrk::test
