#include "shell/directory_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "screen/scripted_console.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/screen_cells.h"
#include "tests/support/status_printer.h"

namespace vrk::test {
namespace {

namespace fs = std::filesystem;

// One blank, the left piece, 42 fills, the right piece and one blank make the window's 46 columns,
// 20 to 65.
std::string border(const char* left, const char* fill, const char* right) {
  std::string line = std::string(" ") + left;
  for (int i = 0; i < 42; ++i) line += fill;
  return line + right + " ";
}

// Member order matters: previous is taken before the constructor body changes directory, and dir
// is destroyed only after the destructor body has left it. The screen refers to the console, so
// the console comes first.
struct DirectoryDialogTest : ::testing::Test {
  ScratchDir dir;
  fs::path previous = fs::current_path();
  fs::path maps;
  PosixFileSystem files;
  ScriptedConsole console;
  Screen screen{console};

  DirectoryDialogTest() {
    fs::create_directories(dir.path() / "maps" / "inner");
    // The system reports the current directory with symbolic links resolved, so the expected path
    // must be resolved too or the comparisons could fail under a linked temporary directory.
    maps = fs::canonical(dir.path() / "maps");
    fs::current_path(maps);
    console.record_frames = true;
    // Each row gets its own letter, 'b' in row 1 to 'z' in row 25, so a cell that is overwritten
    // or restored from the wrong row shows up.
    for (int r = 1; r <= 25; ++r) put_text_at(screen, 3, 0, r, 1, std::string(80, static_cast<char>('a' + r)));
    // Colours, cursor and help topic get distinctive values here, which the tests expect to find
    // again after the dialog.
    set_colors(screen, 14, 2);
    set_cursor(screen, 2, 5);
    cursor_off(screen);
    set_help_topic(screen, 7);
  }
  ~DirectoryDialogTest() override { fs::current_path(previous); }
};

TEST_F(DirectoryDialogTest, WindowLayoutCellByCell) {
  console.push(kKeyEsc);
  (void)change_directory_dialog(screen, files);
  ASSERT_EQ(console.frames.size(), 1u);
  const CellArray& f = console.frames[0];
  const std::string blank(46, ' ');
  const std::string inside = border("\xBA", " ", "\xBA");
  const std::vector<std::string> rows = {
      blank,
      border("\xC9", "\xCD", "\xBB"),
      " \xBA      Change current drive/path to :      \xBA ",
      inside,
      "",
      " \xBA      (show the access to Your files)     \xBA ",
      border("\xC8", "\xCD", "\xBC"),
      blank,
  };
  for (int r = 11; r <= 18; ++r) {
    if (r == 15) continue;  // the field's row, below
    EXPECT_EQ(cell_text(f, r, 20, 46), rows[static_cast<std::size_t>(r - 11)]) << "row " << r;
    if (r != 15) {
      EXPECT_TRUE(all_attribute(f, r, 20, 46, 0x17)) << "row " << r;  // grey on blue
    }
  }
  EXPECT_EQ(cell_text(f, 15, 20, 11), " \xBA" + std::string(9, ' '));
  EXPECT_EQ(cell_text(f, 15, 55, 11), std::string(9, ' ') + "\xBA ");
  EXPECT_TRUE(all_attribute(f, 15, 20, 12, 0x17));
  EXPECT_TRUE(all_attribute(f, 15, 32, 22, 0x74));  // the field, red on grey
  EXPECT_TRUE(all_attribute(f, 15, 54, 12, 0x17));
  EXPECT_EQ(cell_text(f, 10, 20, 46), std::string(46, 'k'));
  // The field proposes the current directory: its end, the cursor after
  // it, and the mark of the text before the field's cells.
  const std::string here = maps.string();
  ASSERT_GT(here.size(), 21u);
  EXPECT_EQ(cell_text(f, 15, 32, 22), here.substr(here.size() - 21) + " ");
  EXPECT_EQ(cell_of(f, 15, 31).character, 0x11);
  EXPECT_EQ(cell_of(f, 15, 54).character, ' ');
  EXPECT_EQ(console.cursor_row, 15);
  EXPECT_EQ(console.cursor_col, 53);
  EXPECT_FALSE(cursor_hidden(console.cursor_shape));
  EXPECT_EQ(console.sounds, std::vector<int>{2});
}

TEST_F(DirectoryDialogTest, EscOrAnEmptyFieldChangeNothingAndRestoreTheScreen) {
  const CellArray before = screen.cells;
  // Esc; the proposed directory accepted as it is; a field emptied.
  for (std::vector<Key> keys : {std::vector<Key>{kKeyEsc}, std::vector<Key>{kKeyEnter},
                                std::vector<Key>{Key{'x', 0x2D}, kKeyBackspace, kKeyEnter}}) {
    console.keys.assign(keys.begin(), keys.end());
    console.sounds.clear();
    EXPECT_EQ(change_directory_dialog(screen, files), Status::failed);
    // Status::failed is also the result of a bad path; the sounds tell them apart, since the error
    // box adds a 3 after the 2.
    EXPECT_EQ(console.sounds, std::vector<int>{2});  // no error box
    EXPECT_EQ(screen.cells, before);
    EXPECT_EQ(get_colors(screen).fore, 14);
    EXPECT_EQ(get_colors(screen).back, 2);
    EXPECT_EQ(get_cursor(screen).row, 2);
    EXPECT_EQ(get_cursor(screen).col, 5);
    EXPECT_EQ(screen.cursor_shape, kCursorHidden);
    EXPECT_EQ(get_help_topic(screen), 7);
    EXPECT_EQ(fs::current_path(), maps);
  }
}

TEST_F(DirectoryDialogTest, TypedPathBecomesTheCurrentDirectoryOrGetsTheErrorBox) {
  struct Case {
    std::string typed;
    Status result;
    fs::path now;  // the current directory afterwards
  };
  const std::vector<Case> cases = {
      {"..", Status::ok, maps.parent_path()},
      {"inner", Status::ok, maps / "inner"},  // the first key replaces the proposed directory
      {"  inner ", Status::ok, maps / "inner"},  // blanks around are trimmed
      {"inner/..", Status::ok, maps},
      {"~", Status::ok, maps / "inner"},  // HOME
      {"~/deep", Status::ok, maps / "inner" / "deep"},
      {"~deep", Status::failed, maps},  // no user of that name is looked up
      {"inner/deep/" + std::string(40, 'x'), Status::ok, maps / "inner" / "deep" / std::string(40, 'x')},
      {"/", Status::ok, "/"},
      {"Inner", Status::failed, maps},  // names keep their case
      {"nothere", Status::failed, maps},
      {"C:", Status::failed, maps},  // there are no drives
      {"C:\\WORK", Status::failed, maps},
      {"afile", Status::failed, maps},  // not a directory
  };
  fs::create_directories(maps / "inner" / "deep" / std::string(40, 'x'));
  std::ofstream(maps / "afile") << "x";
  const char* home = std::getenv("HOME");
  const std::string saved_home = home != nullptr ? home : "";
  setenv("HOME", (maps / "inner").c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE("typed " + c.typed);
    fs::current_path(maps);
    console.keys.clear();
    console.frames.clear();
    console.sounds.clear();
    console.push_text(c.typed);
    console.push(kKeyEnter);
    console.push(kKeyEnter);  // closes an error box
    EXPECT_EQ(change_directory_dialog(screen, files), c.result);
    EXPECT_EQ(fs::current_path(), c.now);
    if (failed(c.result)) {
      EXPECT_EQ(console.sounds, (std::vector<int>{2, 3}));
      // The box says what the system said, or that drives name nothing.
      const std::string line1 = cells_row_text(console.frames.back(), 9);
      const std::string line2 = cells_row_text(console.frames.back(), 10);
      if (c.typed == "afile") {
        EXPECT_NE(line1.find("Cannot enter the directory :"), std::string::npos) << line1;
        EXPECT_NE(line2.find("Not a directory"), std::string::npos) << line2;
      } else if (c.typed[1] == ':') {
        EXPECT_NE(line1.find("No such directory"), std::string::npos) << line1;
        EXPECT_NE(line2.find("No drive letters here"), std::string::npos) << line2;
      } else {
        EXPECT_NE(line1.find("No such directory :"), std::string::npos) << line1;
        EXPECT_NE(line2.find("No such file or directory"), std::string::npos) << line2;
      }
      EXPECT_TRUE(console.keys.empty());
    } else {
      EXPECT_EQ(console.sounds, std::vector<int>{2});
      EXPECT_EQ(console.keys.size(), 1u);
    }
  }
  if (home != nullptr) setenv("HOME", saved_home.c_str(), 1);
  else unsetenv("HOME");
}

// A path longer than the field's 22 cells scrolls within them; a cursor
// key first edits the proposed directory instead of replacing it.
TEST_F(DirectoryDialogTest, LongPathsScrollWithinTheFieldAndTheProposalCanBeEdited) {
  const std::string deep = "inner/" + std::string(30, 'd');
  fs::create_directories(maps / deep);
  console.push_text(deep);
  console.push(kKeyHome);
  console.push(kKeyEnter);
  EXPECT_EQ(change_directory_dialog(screen, files), Status::ok);
  EXPECT_EQ(fs::current_path(), maps / deep);
  // At the end of the typing the field showed the path's last 21
  // characters with the mark before; Home showed its start, the mark after.
  const CellArray& typed = console.frames[console.frames.size() - 2];
  EXPECT_EQ(cell_text(typed, 15, 32, 22), deep.substr(deep.size() - 21) + " ");
  EXPECT_EQ(cell_of(typed, 15, 31).character, 0x11);
  const CellArray& home = console.frames.back();
  EXPECT_EQ(cell_text(home, 15, 32, 22), deep.substr(0, 22));
  EXPECT_EQ(cell_of(home, 15, 31).character, ' ');
  EXPECT_EQ(cell_of(home, 15, 54).character, 0x10);

  // End, then "/.." after the proposed directory: its parent.
  console.keys.clear();
  console.push(kKeyEnd);
  console.push_text("/..");
  console.push(kKeyEnter);
  EXPECT_EQ(change_directory_dialog(screen, files), Status::ok);
  EXPECT_EQ(fs::current_path(), maps / "inner");

  // A text as long as the system's paths takes no more.
  console.keys.clear();
  console.push_text(std::string(5000, 'a'));
  console.push(kKeyEnter);
  console.push(kKeyEnter);  // closes the error box
  EXPECT_EQ(change_directory_dialog(screen, files), Status::failed);
  EXPECT_TRUE(console.keys.empty());
}

TEST_F(DirectoryDialogTest, FieldTakesBlanksAndCyrillicAndHelpShowsTopicTwo) {
  fs::create_directory(maps / "my dir Карта");
  std::vector<std::int32_t> topics_shown;
  screen.on_help = [](Screen& s, void* seen) {
    static_cast<std::vector<std::int32_t>*>(seen)->push_back(get_help_topic(s));
  };
  screen.help_context = &topics_shown;
  console.keys = {kKeyF1};
  console.push_text("my dir ");
  // "Карта" as the keyboard gives it, in code page 866.
  console.keys.insert(console.keys.end(), {Key{0x8A, 0x13}, Key{0xA0, 0x21}, Key{0xE0, 0x23}, Key{0xE2, 0x31},
                                           Key{0xA0, 0x21}});
  console.push(kKeyEnter);
  EXPECT_EQ(change_directory_dialog(screen, files), Status::ok);
  EXPECT_EQ(fs::current_path(), maps / "my dir Карта");
  EXPECT_EQ(topics_shown, std::vector<std::int32_t>{2});
  EXPECT_EQ(get_help_topic(screen), 7);
}

// Calls the dialog through the function pointer and context in DirectoryChange, with no direct
// call to change_directory_dialog.
TEST_F(DirectoryDialogTest, F2ActionOfTheFileListRunsThisDialog) {
  DirectoryChange f2 = directory_change_on(files);
  console.push_text("inner");
  console.push(kKeyEnter);
  ASSERT_NE(f2.dialog, nullptr);
  EXPECT_EQ(f2.dialog(screen, f2.context), Status::ok);
  EXPECT_EQ(fs::current_path(), maps / "inner");
}

}  // namespace
}  // namespace vrk::test
