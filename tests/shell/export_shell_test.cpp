// The shell of vrkacad on a scripted console: the title screen and the
// file list, the output target window, the dispatcher's file handling and
// whole runs from the first key to the file list again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dxf/byte_sink.h"
#include "screen/scripted_console.h"
#include "shell/export_loop.h"
#include "shell/output_target.h"
#include "shell/result_selection.h"
#include "tests/support/ezdxf_reader.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/model_file_writer.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/screen_cells.h"
#include "tests/support/screen_export.h"

namespace vrk::test {
namespace {

namespace fs = std::filesystem;

std::string repeat(const char* s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// True when some frame shows `text` at (row, col) (code page 866 bytes).
bool shown(const std::vector<CellArray>& frames, int row, int col, const std::string& text) {
  for (const CellArray& f : frames)
    if (cell_text(f, row, col, static_cast<int>(text.size())) == text) return true;
  return false;
}
// The message boxes of the toolkit write their first line centred on row 9.
// Either line of a message box.
bool box_shown(const std::vector<CellArray>& frames, const std::string& line) {
  for (const CellArray& f : frames)
    for (int row : {9, 10})
      if (cell_text(f, row, 21, 44).find(line) != std::string::npos) return true;
  return false;
}

struct ShellTest : ::testing::Test {
  ScratchDir dir;
  fs::path previous = fs::current_path();
  PosixFileSystem posix;
  ScriptedConsole console;
  Screen screen{console};
  const std::string bin_dir = std::getenv("VRK_BIN_DIR") ? std::getenv("VRK_BIN_DIR") : "";

  ShellTest() {
    fs::current_path(dir.path());
    console.record_frames = true;
    screen.sound_on = false;
  }
  ~ShellTest() override { fs::current_path(previous); }

  // A small block map: a 10 x 8 grid of 100 x 80 units, classes rising to
  // the right, with its model data file.  The area name is Cyrillic, so the
  // titles show the code page.
  // `fine` cuts every cell into 4 x 4, for a drawing larger than the
  // output buffer.
  void write_block_map(const std::string& name, DrawingKind kind = kMapOfVariable, std::size_t cut = 0,
                       int fine = 1) {
    ResultHeader h = sample_result_header(ResultForm::block_result);
    h.area_name.assign("\x92\xA5\xE1\xE2");  // "Тест"
    h.drawing_kind = kind;
    h.ncols = static_cast<std::int16_t>(h.ncols * fine);
    h.nrows = static_cast<std::int16_t>(h.nrows * fine);
    h.col_step /= static_cast<float>(fine);
    h.row_step /= static_cast<float>(fine);
    std::vector<ResultRecord> records;
    for (int row = 1; row <= h.nrows; ++row)
      for (int col = 1; col <= h.ncols; ++col)
        records.push_back(record_at(col, row, 50.0f + 100.0f * static_cast<float>(col) / static_cast<float>(fine)));
    write_result_file(dir.file(name), h, records, cut);
    dir.write("TEST.MDL", model_file_bytes(simple_model(2, 2, 5)));
  }

  void push(std::initializer_list<Key> keys) {
    for (Key k : keys) console.push(k);
  }
  void run(FileSystem& files) { run_export_loop(screen, files, bin_dir); }
  void run() { run(posix); }
};

// ---------------------------------------------------------------- title

TEST_F(ShellTest, TitleScreenAndFileListCellByCell) {
  for (const char* name : {"b.krg", "A.KRP", "C.KR", "D.KRX", "E.TXT", "F.KRGX"}) dir.write(name, {'V', '3', 'K', 'G'});
  ExportChoice choice;
  OutputTarget target;
  console.push(kKeyEsc);
  select_result_file(screen, posix, target, choice);
  EXPECT_EQ(choice.stop_request, 1);
  ASSERT_FALSE(console.frames.empty());
  const CellArray& f = console.frames.back();

  const std::string blocks = repeat("\xDB", 32);
  const std::string banner[6] = {blocks,
                                 "\xDB   VRK 3.0 software package   \xDB",
                                 "\xDB" + std::string(30, ' ') + "\xDB",
                                 "\xDB  AutoCAD 10-11-12 export of  \xDB",
                                 "\xDB maps,profiles,cross-sections \xDB",
                                 blocks};
  const char* keys[6] = {"                 ", "   F1-help       ", "   ENTER-select  ",
                         "   ESC-exit      ", "                 ", "                 "};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(cell_text(f, 3 + i, 48, 32), banner[i]) << i;
    EXPECT_TRUE(all_attribute(f, 3 + i, 48, 32, 9 + 16 * 7)) << i;
    EXPECT_EQ(cell_text(f, 3 + i, 31, 17), keys[i]) << i;
    EXPECT_TRUE(all_attribute(f, 3 + i, 31, 17, 0 + 16 * 3)) << i;
  }
  EXPECT_EQ(cell_text(f, 3, 3, 28), "\xC9\xCD\xCD F2-change drive/path \xCD\xCD\xBB");
  for (int r = 4; r <= 21; ++r) {
    EXPECT_EQ(cell_of(f, r, 3).character, 0xBA) << r;
    EXPECT_EQ(cell_of(f, r, 30).character, 0xBA) << r;
  }
  EXPECT_EQ(cell_text(f, 4, 3, 28), "\xBA" + std::string(26, ' ') + "\xBA");
  EXPECT_EQ(cell_text(f, 22, 3, 4), "\xC8\xCD\xCD\xCD");
  EXPECT_EQ(cell_text(f, 22, 7, 7), " More :");
  EXPECT_EQ(cell_text(f, 22, 19, 12), repeat("\xCD", 11) + "\xBC");
  EXPECT_EQ(cell_text(f, 5, 5, 20), "   Select the file  ");
  EXPECT_EQ(cell_text(f, 6, 5, 20), "   to be  exported  ");
  EXPECT_TRUE(all_attribute(f, 5, 5, 20, 1 + 16 * 7));
  EXPECT_TRUE(all_attribute(f, 3, 3, 28, 0 + 16 * 7));
  // Only the third extension letter G or P counts, in either case.
  EXPECT_EQ(cell_text(f, 8, 10, 6), "A.KRP ");
  EXPECT_EQ(cell_text(f, 9, 10, 6), "F.KRGX");
  EXPECT_EQ(cell_text(f, 10, 10, 6), "b.krg ");
  EXPECT_EQ(cell_text(f, 11, 10, 12), std::string(12, ' '));
  EXPECT_EQ(screen.help_topic, kFileListHelpTopic);
}

TEST(ResultNames, KeepsThirdExtensionLetterGOrPInEitherCase) {
  std::vector<ListedFile> files;
  for (const char* n : {"A.KRG", "B.krp", "C.KR", "D.KRX", "E", "F.G.KRG", "G.XXP", "H.KRGX", "averyveryverylongname.KRG"})
    files.push_back(listed_file(n));
  keep_result_names(files);
  std::vector<std::string> got;
  for (const ListedFile& f : files) got.push_back(f.name);
  // "F.G.KRG": the third letter after the first "." is "R".  A name shown
  // shortened is judged by its name on the disk.
  EXPECT_EQ(got, (std::vector<std::string>{"A.KRG", "B.krp", "G.XXP", "H.KRGX", "averyveryverylongname.KRG"}));
}

TEST_F(ShellTest, NoResultFilesWarnsAndEscInTheDirectoryWindowEnds) {
  dir.write("MAP.KR", {'V', '3', 'K', 'G'});
  dir.write("MAP.KRX", {'V', '3', 'K', 'G'});
  push({kKeyEnter, kKeyEsc});
  run();
  // The box names the directory and the extensions looked for.
  EXPECT_TRUE(box_shown(console.frames, "No map files (*.KRG, *.KRP) in"));
  const std::string here = dir.path().string();
  EXPECT_TRUE(box_shown(console.frames, here.size() > 40 ? "..." + here.substr(here.size() - 37) : here)) << here;
  // The program has ended: blank grey on black, the cursor visible at the top left.
  for (const Cell& c : console.cells) ASSERT_EQ(c, (Cell{' ', 0x07}));
  EXPECT_EQ(console.cursor_row, 1);
  EXPECT_EQ(console.cursor_col, 1);
  EXPECT_EQ(console.cursor_shape, kCursorUnderline);
  EXPECT_TRUE(console.keys.empty());
}

// A changed directory, from the warning or by F2 in the list, brings back
// the title screen with the files of the new directory.
TEST_F(ShellTest, ChangedDirectoryIsScannedAfresh) {
  fs::create_directory(dir.path() / "maps");
  for (const char* name : {"B.KRG", "A.KRP"}) {
    std::ofstream(dir.path() / "maps" / name) << "V3KG";
  }
  const fs::path top = fs::current_path();
  ExportChoice choice;
  OutputTarget target;
  console.push(kKeyEnter);  // "No map files (*.KRG, *.KRP) in"
  console.push_text("maps");
  console.push(kKeyEnter);
  console.push(function_key(2));  // in the list of maps
  console.push_text("..");
  console.push(kKeyEnter);
  console.push(kKeyEnter);  // the warning again, back where there are none
  console.push(kKeyEsc);    // the directory window: the end
  select_result_file(screen, posix, target, choice);
  EXPECT_EQ(choice.stop_request, 1);
  EXPECT_TRUE(console.keys.empty());
  EXPECT_EQ(fs::current_path(), top);
  int warnings = 0;
  for (const CellArray& f : console.frames)
    warnings += cell_text(f, 9, 21, 44).find("No map files (*.KRG, *.KRP) in") != std::string::npos;
  EXPECT_EQ(warnings, 2);
  EXPECT_TRUE(shown(console.frames, 8, 10, "A.KRP"));
  EXPECT_TRUE(shown(console.frames, 9, 10, "B.KRG"));
}

TEST_F(ShellTest, FilesThatAreNotResultsAreRefusedAndTheListComesBack) {
  dir.write("A.KRG", {'A', 'B', 'C', 'D', 'E'});
  dir.write("B.KRG", {'V', '3'});  // shorter than the magic
  dir.write("C.KRG", {});
  write_block_map("D.KRG");
  // The magic decides, not the extension.
  std::vector<unsigned char> point = dir.read("D.KRG");
  point[3] = 'P';
  dir.write("E.KRG", point);
  ExportChoice choice;
  OutputTarget target;
  // Enter on A, then the first letters move the bar to B, C and E.
  push({kKeyEnter, kKeyEnter, Key{'B', 0x30}, kKeyEnter, kKeyEnter, Key{'C', 0x2E}, kKeyEnter, kKeyEnter,
        Key{'E', 0x12}, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter});
  select_result_file(screen, posix, target, choice);
  int refusals = 0;
  for (std::size_t i = 0; i < console.frames.size(); ++i)
    refusals += cell_text(console.frames[i], 9, 21, 44).find("Not a VRK 3.0 map file") != std::string::npos;
  EXPECT_EQ(refusals, 3);
  EXPECT_EQ(choice.stop_request, 0);
  EXPECT_EQ(choice.result_name, "E.KRG");
  EXPECT_EQ(choice.result_form, ResultForm::point_result);
  EXPECT_EQ(choice.output_path, "E.DXF");
}

TEST_F(ShellTest, AListedFileThatCannotBeOpenedIsRefused) {
  write_block_map("A.KRG");
  FaultyFileSystem faulty(posix);
  faulty.fail_call(FileOp::open, 1);
  ExportChoice choice;
  OutputTarget target;
  push({kKeyEnter, kKeyEnter, kKeyEsc});
  select_result_file(screen, faulty, target, choice);
  EXPECT_TRUE(box_shown(console.frames, "Cannot open the file :"));
  EXPECT_EQ(choice.stop_request, 1);
  EXPECT_EQ(faulty.open_handles(), 0u);
}

// Lists a name that is, by the time it is opened, a FIFO, a device or a
// directory, as happens when a listed file is replaced.
class ListsMore final : public ForwardingFileSystem {
 public:
  ListsMore(FileSystem& inner, std::string extra) : ForwardingFileSystem(inner), extra_(std::move(extra)) {}
  Status list_files(std::string_view dir, std::vector<std::string>& names) override {
    if (failed(inner_.list_files(dir, names))) return Status::failed;
    names.insert(names.begin(), extra_);
    return Status::ok;
  }

 private:
  std::string extra_;
};

TEST_F(ShellTest, AListedNameThatBecameAFifoDeviceOrDirectoryIsRefusedAtOnce) {
  write_block_map("B.KRG");
  ASSERT_EQ(mkfifo(dir.file("A.KRG").c_str(), 0600), 0);
  fs::create_directory(dir.path() / "A1.KRG");
  ASSERT_EQ(::symlink("/dev/zero", dir.file("A2.KRG").c_str()), 0);
  const struct {
    const char *name, *cause;
  } cases[] = {{"A.KRG", "Not a regular file"}, {"A1.KRG", "Is a directory"}, {"A2.KRG", "Not a regular file"}};
  for (const auto& [name, cause] : cases) {
    console.frames.clear();
    console.keys.clear();
    ListsMore files(posix, name);
    ExportChoice choice;
    OutputTarget target;
    // The first name in the list, the box, Esc.
    push({kKeyEnter, kKeyEnter, kKeyEsc});
    select_result_file(screen, files, target, choice);
    EXPECT_TRUE(box_shown(console.frames, "Cannot open the file :")) << name;
    EXPECT_TRUE(box_shown(console.frames, cause)) << name;
    EXPECT_EQ(choice.stop_request, 1) << name;
  }
}

// The order of what dispatch_export asks of the file system for the drawing.
class SyncOrder final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::vector<std::string> steps;
  Status create_unique(std::string_view d, std::string& name, FileHandle& h) override {
    const Status s = inner_.create_unique(d, name, h);
    drawing_ = h.id;
    steps.push_back("create");
    return s;
  }
  Status sync(FileHandle h) override {
    steps.push_back(h.id == drawing_ ? "sync drawing" : "sync other");
    return inner_.sync(h);
  }
  Status close(FileHandle h) override {
    if (h.id == drawing_) steps.push_back("close drawing");
    return inner_.close(h);
  }
  Status replace(std::string_view from, std::string_view to) override {
    steps.push_back("replace " + std::string(to));
    return inner_.replace(from, to);
  }
  Status rename(std::string_view from, std::string_view to) override {
    steps.push_back("rename " + std::string(to));
    return inner_.rename(from, to);
  }
  Status sync_directory(std::string_view d) override {
    steps.push_back("sync directory '" + std::string(d) + "'");
    return inner_.sync_directory(d);
  }

 private:
  int drawing_ = -1;
};

// ------------------------------------------------------- output target

struct OutputTargetTest : ShellTest {
  FixedText<30> path;
  OutputTarget target;
  std::int32_t ask(const char* result = "MAP1.KRG") {
    return ask_output_target(screen, posix, FileName(result), path, target);
  }
};

TEST_F(OutputTargetTest, WindowCellByCellThroughItsThreeStages) {
  push({kKeyEnter, kKeyEnter, kKeyEnter});
  EXPECT_EQ(ask(), 0);
  ASSERT_EQ(console.frames.size(), 3u);
  constexpr std::uint8_t kText = 0 + 16 * 2, kField = 4 + 16 * 7, kHigh = 0 + 16 * 7;

  const CellArray& first = console.frames[0];
  const std::string top = "\xDA" + repeat("\xC4", 17) + "Map export :" + repeat("\xC4", 17) + "\xBF";
  EXPECT_EQ(cell_text(first, 12, 23, 48), top);
  for (int r = 13; r <= 18; ++r) {
    EXPECT_EQ(cell_of(first, r, 23).character, 0xB3);
    EXPECT_EQ(cell_of(first, r, 70).character, 0xB3);
  }
  EXPECT_EQ(cell_text(first, 19, 23, 48), "\xC0" + repeat("\xC4", 46) + "\xD9");
  const std::string input = " " + std::string("   Input file : ") + "MAP1.KRG     ";
  const std::string output = " " + std::string("  Output file : ") + "MAP1" + std::string(20, ' ');
  EXPECT_EQ(cell_text(first, 14, 24, 46), input + std::string(16, ' '));
  EXPECT_EQ(cell_text(first, 15, 24, 46), output + ".DXF ");
  EXPECT_TRUE(all_attribute(first, 14, 24, 46, kText));
  EXPECT_TRUE(all_attribute(first, 15, 41, 24, kField));
  EXPECT_TRUE(all_attribute(first, 15, 65, 4, kText));
  EXPECT_EQ(cell_text(first, 16, 24, 46), std::string(46, ' '));
  EXPECT_TRUE(all_attribute(first, 12, 23, 48, kText));

  const CellArray& second = console.frames[1];
  // The accepted line: the path's first 24 characters, then 4 blanks.
  EXPECT_EQ(cell_text(second, 15, 24, 46), " " + std::string("  Output file : ") + "MAP1.DXF" + std::string(21, ' '));
  EXPECT_TRUE(all_attribute(second, 15, 24, 46, kText));
  EXPECT_EQ(cell_text(second, 16, 25, 30), "    File type : Binary   ASCII");
  EXPECT_TRUE(all_attribute(second, 16, 41, 6, kHigh));
  EXPECT_TRUE(all_attribute(second, 16, 47, 8, kText));

  const CellArray& third = console.frames[2];
  EXPECT_EQ(cell_text(third, 16, 25, 30), "    File type : Binary        ");
  EXPECT_TRUE(all_attribute(third, 16, 41, 14, kText));
  EXPECT_EQ(cell_text(third, 17, 25, 30), " Cyrillic for : DOS    WINDOWS");
  EXPECT_TRUE(all_attribute(third, 17, 41, 3, kHigh));
  EXPECT_TRUE(all_attribute(third, 17, 44, 11, kText));

  EXPECT_EQ(cell_text(screen.cells, 17, 41, 14), "DOS           ");
  EXPECT_EQ(path.view(), "MAP1.DXF" + std::string(22, ' '));
  EXPECT_TRUE(target.binary_dxf);
  EXPECT_FALSE(target.windows_cyrillic);
  EXPECT_TRUE(cursor_hidden(screen.cursor_shape));
  EXPECT_TRUE(dir.names().empty());  // the creation test left nothing
}

TEST_F(OutputTargetTest, ChoicesSwapWithLeftAndRightOnly) {
  const Key x{'x', 0x2D}, f3 = function_key(3);
  const struct Case {
    std::vector<Key> type_keys, page_keys;
    bool binary, windows;
    const char* type_text;
    const char* page_text;
  } cases[] = {
      {{}, {}, true, false, "Binary        ", "DOS           "},
      {{kKeyRight}, {kKeyLeft}, false, true, "ASCII         ", "WINDOWS       "},
      {{kKeyLeft, kKeyLeft}, {kKeyRight, kKeyRight}, true, false, "Binary        ", "DOS           "},
      {{x, f3, kKeyUp, kKeyTab}, {x, kKeyBackspace}, true, false, "Binary        ", "DOS           "},
  };
  for (const Case& c : cases) {
    console.keys.clear();
    console.push(kKeyEnter);
    for (Key k : c.type_keys) console.push(k);
    console.push(kKeyEnter);
    for (Key k : c.page_keys) console.push(k);
    console.push(kKeyEnter);
    EXPECT_EQ(ask(), 0);
    EXPECT_EQ(target.binary_dxf, c.binary);
    EXPECT_EQ(target.windows_cyrillic, c.windows);
    EXPECT_EQ(cell_text(screen.cells, 16, 41, 14), c.type_text);
    EXPECT_EQ(cell_text(screen.cells, 17, 41, 14), c.page_text);
  }
  // A highlighted second choice.
  console.keys.clear();
  push({kKeyEnter, kKeyRight, kKeyEsc});
  EXPECT_EQ(ask(), 1);
  EXPECT_EQ(cell_text(console.frames.back(), 16, 41, 14), "Binary   ASCII");
  EXPECT_TRUE(all_attribute(console.frames.back(), 16, 50, 5, 0 + 16 * 7));
  // Esc in the last stage after ASCII: the next call starts at Binary and DOS again.
  console.keys.clear();
  push({kKeyEnter, kKeyRight, kKeyEnter, kKeyRight, kKeyEsc});
  EXPECT_EQ(ask(), 1);
  console.keys.clear();
  push({kKeyEnter, kKeyEnter, kKeyEnter});
  EXPECT_EQ(ask(), 0);
  EXPECT_TRUE(target.binary_dxf);
  EXPECT_FALSE(target.windows_cyrillic);
}

TEST_F(OutputTargetTest, TypedNamesGetDxfAppended) {
  const struct Case {
    const char* typed;  // over the proposed name, from the field's start
    std::string path;
  } cases[] = {
      {"A.B", "A.B.DXF"},
      {"abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx.DXF"},
  };
  for (const Case& c : cases) {
    console.keys.clear();
    for (const char* p = c.typed; *p != 0; ++p) console.push(Key{static_cast<std::uint8_t>(*p), 0x10});
    push({kKeyEnter, kKeyEnter, kKeyEnter});
    EXPECT_EQ(ask("M.KRG"), 0) << c.typed;
    EXPECT_EQ(path, c.path) << c.typed;
    // The accepted line shows the first 24 characters, then 4 blanks.
    EXPECT_EQ(cell_text(screen.cells, 15, 41, 28), (c.path + std::string(28, ' ')).substr(0, 24) + "    ");
  }
  // The first key typed replaces the proposal; End goes after it, to add
  // to it.
  console.keys.clear();
  push({Key{'X', 0x2D}, kKeyEnter, kKeyEnter, kKeyEnter});
  EXPECT_EQ(ask("MAP1.KRG"), 0);
  EXPECT_EQ(path, "X.DXF");
  console.keys.clear();
  push({kKeyEnd, Key{'_', 0x0C}, Key{'2', 0x03}, kKeyEnter, kKeyEnter, kKeyEnter});
  EXPECT_EQ(ask("MAP1.KRG"), 0);
  EXPECT_EQ(path, "MAP1_2.DXF");
  // Typing stops at the field's end: ".DXF" beside it stays.
  console.keys.clear();
  for (int i = 0; i < 30; ++i) console.push(Key{'y', 0x15});
  push({kKeyEnter, kKeyEnter, kKeyEnter});
  EXPECT_EQ(ask("MAP1.KRG"), 0);
  EXPECT_EQ(path, std::string(24, 'y') + ".DXF");
  EXPECT_TRUE(dir.names().empty());
}

TEST_F(OutputTargetTest, BlanksAndCyrillicAreTakenInTheName) {
  // "my map Карта", the letters in code page 866 as the keyboard gives them.
  push({Key{'m', 0x32}, Key{'y', 0x15}, Key{' ', 0x39}, Key{'m', 0x32}, Key{'a', 0x1E}, Key{'p', 0x19},
        Key{' ', 0x39}, Key{0x8A, 0x13}, Key{0xA0, 0x21}, Key{0xE0, 0x23}, Key{0xE2, 0x31}, Key{0xA0, 0x21},
        kKeyEnter, kKeyEnter, kKeyEnter});
  EXPECT_EQ(ask("M.KRG"), 0);
  EXPECT_EQ(path, "my map \x8A\xA0\xE0\xE2\xA0.DXF");
  EXPECT_TRUE(dir.names().empty());  // the creation test under "my map Карта.DXF" left nothing
}

TEST_F(OutputTargetTest, AnEmptyNameIsRefusedWithAMessage) {
  // The proposal deleted: Enter shows why under the field; the character
  // that closes the message only closes it.
  push({kKeyDel, kKeyDel, kKeyEnter, Key{'Z', 0x2C}, Key{'A', 0x1E}, kKeyEnter, kKeyEnter, kKeyEnter});
  EXPECT_EQ(ask("M1.KRG"), 0);
  EXPECT_EQ(path, "A.DXF");
  EXPECT_TRUE(shown(console.frames, 17, 37, "No name ! Type a file name"));
  EXPECT_TRUE(dir.names().empty());
}

TEST_F(OutputTargetTest, ExistingFileAsksAndAnotherKeyGoesBackToTheField) {
  dir.write("MAP1.DXF", {'o', 'l', 'd'});
  dir.write("MAP2.DXF", {'o', 'l', 'd'});
  // Enter: "Exists !"; End goes into the field, after the name; "b" is
  // added; Enter: MAP1b is new.
  push({kKeyEnter, kKeyEnd, Key{'b', 0x30}, kKeyEnter, kKeyEnter, kKeyEnter});
  EXPECT_EQ(ask(), 0);
  EXPECT_EQ(path, "MAP1b.DXF");
  bool asked = false;
  for (const CellArray& f : console.frames) {
    if (cell_text(f, 16, 39, 24) == "Exists ! Enter - replace") {
      asked = true;
      EXPECT_TRUE(all_attribute(f, 16, 39, 24, color_attribute(30, 2)));
    }
  }
  EXPECT_TRUE(asked);
  EXPECT_EQ(console.sounds.size(), 0u);  // sound is off in these tests

  // Enter at the question replaces; the old file is left for the export.
  console.keys.clear();
  push({kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter});
  EXPECT_EQ(ask("MAP2.KRP"), 0);
  EXPECT_EQ(path, "MAP2.DXF");
  EXPECT_EQ(dir.read("MAP2.DXF").size(), 3u);
  EXPECT_EQ(cell_text(screen.cells, 16, 39, 28).substr(16), std::string(12, ' '));
}

// The proposed name of a Cyrillic result is code page 866 on the screen
// and in the path; the disk is asked for its UTF-8 name.
TEST_F(OutputTargetTest, CyrillicNameIsTestedUnderItsNameOnTheDisk) {
  const char* karta = "\x8A\x80\x90\x92\x80.KRG";  // КАРТА.KRG
  push({kKeyEnter, kKeyEnter, kKeyEnter});
  EXPECT_EQ(ask(karta), 0);
  EXPECT_EQ(path, "\x8A\x80\x90\x92\x80.DXF");
  EXPECT_EQ(cell_text(console.frames[0], 14, 41, 13), std::string(karta) + "    ");
  EXPECT_TRUE(dir.names().empty());  // the creation test under the real name left nothing

  dir.write("КАРТА.DXF", {'o', 'l', 'd'});
  console.keys.clear();
  console.frames.clear();
  push({kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter});
  EXPECT_EQ(ask(karta), 0);
  EXPECT_TRUE(shown(console.frames, 16, 39, "Exists ! Enter - replace"));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"КАРТА.DXF"});
}

TEST_F(OutputTargetTest, NameThatCannotBeCreatedShowsErrorUnderTheField) {
  // "NO/X": no such directory, said under the field.  Esc that closes the
  // pop-up also leaves the dialog.
  push({Key{'N', 0x31}, Key{'O', 0x18}, Key{'/', 0x35}, Key{'X', 0x2D}, kKeyEnter, kKeyEsc});
  EXPECT_EQ(ask(), 1);
  EXPECT_TRUE(shown(console.frames, 17, 37, "No such directory !"));
  EXPECT_TRUE(dir.names().empty());
}

TEST_F(OutputTargetTest, EscAtEachStageLeavesNothingOnDisk) {
  const std::vector<std::vector<Key>> scripts = {
      {kKeyEsc}, {Key{'Q', 0x10}, kKeyEsc}, {kKeyEnter, kKeyEsc}, {kKeyEnter, kKeyEnter, kKeyEsc}};
  for (const auto& keys : scripts) {
    console.keys.clear();
    for (Key k : keys) console.push(k);
    EXPECT_EQ(ask(), 1) << keys.size();
    EXPECT_TRUE(dir.names().empty());
    EXPECT_TRUE(cursor_hidden(screen.cursor_shape));
  }
}

// --------------------------------------------------------------- dispatch

// Stand-in exports that record what they were handed.
struct Handed {
  int calls = 0;
  std::uint64_t position = 0;
  std::uint64_t output_length = 99;
  DrawingKind kind = -1;
};
Handed handed;
ExportReport writing_export(ExportContext& c, ExportReport outcome) {
  ++handed.calls;
  handed.kind = c.header.drawing_kind;
  // Where the input stands: its length less what is left to read.
  std::uint8_t rest[4096];
  std::size_t n = 0;
  (void)c.files.length(c.result, handed.position);
  if (!failed(c.files.read(c.result, rest, sizeof rest, n))) handed.position -= n;
  (void)dxf_put_string(c.dxf, 0, "EOF");
  return outcome;
}
ExportReport keeping_export(ExportContext& c, const ExportAnswers&) { return writing_export(c, ExportReport{}); }
ExportReport deleting_export(ExportContext& c, const ExportAnswers&) {
  return writing_export(c, export_failure(ExportCause::cancelled));
}
constexpr ExportRow kKeeping[] = {{ResultForm::block_result, true, ExportQuestion::profile_form, keeping_export},
                                  {ResultForm::block_result, false, ExportQuestion::map_form, keeping_export}};
constexpr ExportRow kDeleting[] = {{ResultForm::block_result, false, ExportQuestion::map_form, deleting_export}};

NoQuestions no_questions;

struct DispatchTest : ShellTest {
  ExportChoice choice;
  DispatchTest() {
    handed = Handed{};
    choice.result_name.assign("A.KRG");
    choice.output_path.assign("OUT.DXF");
    choice.result_form = ResultForm::block_result;
  }
  void dispatch(FileSystem& files, std::span<const ExportRow> table) {
    ExportShell shell{screen, files, OutputTarget{}, DrawingSettings{}, table, &no_questions};
    dispatch_export(shell, choice);
  }
};

TEST_F(DispatchTest, ExportGetsTheHeaderAndAnEmptiedOutput) {
  dir.write("OUT.DXF", std::vector<unsigned char>(5000, 'x'));
  write_block_map("A.KRG");
  dispatch(posix, kKeeping);
  EXPECT_EQ(handed.calls, 1);
  EXPECT_EQ(handed.kind, kMapOfVariable);
  EXPECT_EQ(dir.read("OUT.DXF"), (std::vector<unsigned char>{' ', ' ', '0', '\r', '\n', 'E', 'O', 'F', '\r', '\n'}));
  EXPECT_TRUE(console.frames.empty());  // no message
}

TEST_F(DispatchTest, FailureRows) {
  const struct Case {
    const char* what;
    std::size_t keep;      // bytes of the result file kept; 0: all
    DrawingKind kind;
    int failing_open;      // 1 result, 2 output (made under a unique name)
    bool io_box, output_left, exported;
  } cases[] = {
      {"511 header bytes", 511, kMapOfVariable, 0, false, false, false},
      {"exactly 512 bytes", 512, kMapOfVariable, 0, false, true, true},
      {"result cannot be opened", 0, kMapOfVariable, 1, true, false, false},
      {"output cannot be opened", 0, kMapOfVariable, 2, true, false, false},
      {"drawing kind 7", 0, 7, 0, false, false, false},
      {"drawing kind -1", 0, -1, 0, false, false, false},
      {"profile kind 5", 0, kVerticalProfile, 0, false, true, true},
  };
  for (const Case& c : cases) {
    handed = Handed{};
    console.frames.clear();
    fs::remove(dir.file("OUT.DXF"));
    write_block_map("A.KRG", c.kind);
    const std::size_t size = dir.read("A.KRG").size();
    if (c.keep > 0) write_block_map("A.KRG", c.kind, size - c.keep);
    FaultyFileSystem faulty(posix);
    // The output is made under a unique name beside its own.
    if (c.failing_open == 1) faulty.fail_call(FileOp::open, 1);
    if (c.failing_open == 2) faulty.fail_call(FileOp::create_unique, 1);
    dispatch(faulty, kKeeping);
    EXPECT_EQ(box_shown(console.frames, "SORRY,  I/O ERROR"), c.io_box) << c.what;
    // A header cut short is a damaged file, said as such.
    EXPECT_EQ(box_shown(console.frames, "It ends inside its header"), c.keep == 511) << c.what;
    EXPECT_EQ(box_shown(console.frames, "Drawing kind " + std::to_string(c.kind)), c.kind < 0 || c.kind > 6) << c.what;
    EXPECT_EQ(dir.exists("OUT.DXF"), c.output_left) << c.what;
    EXPECT_EQ(handed.calls, c.exported ? 1 : 0) << c.what;
    if (c.exported) {
      EXPECT_EQ(handed.position, 512u) << c.what;
    }
    EXPECT_EQ(faulty.open_handles(), 0u) << c.what;
  }
}

TEST_F(DispatchTest, AnOutputNameHeldByADirectoryOrAFifoIsRefusedBeforeTheExportNamingWhy) {
  write_block_map("A.KRG");
  fs::create_directory(dir.path() / "OUT.DXF");
  ASSERT_EQ(mkfifo(dir.file("PIPE.DXF").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir.path() / "NULL.DXF");
  const struct {
    const char* name;
    const char* cause;
  } cases[] = {{"OUT.DXF", "Is a directory"}, {"PIPE.DXF", "Not a regular file"}, {"NULL.DXF", "Not a regular file"}};
  for (const auto& c : cases) {
    handed = Handed{};
    console.frames.clear();
    choice.output_path.assign(c.name);
    dispatch(posix, kKeeping);
    EXPECT_TRUE(box_shown(console.frames, "Cannot write the drawing :")) << c.name;
    EXPECT_TRUE(box_shown(console.frames, c.cause)) << c.name;
    EXPECT_FALSE(box_shown(console.frames, "SORRY,  I/O ERROR")) << c.name;
    EXPECT_EQ(handed.calls, 0) << c.name;
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / "OUT.DXF"));
  EXPECT_TRUE(fs::is_fifo(dir.path() / "PIPE.DXF"));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"A.KRG", "NULL.DXF", "OUT.DXF", "PIPE.DXF", "TEST.MDL"}));
}

TEST_F(DispatchTest, TheDrawingReachesTheDiskBeforeItTakesItsNameAndTheNameAfter) {
  write_block_map("A.KRG");
  fs::create_directory(dir.path() / "out");
  choice.output_path.assign("out/OUT.DXF");
  // A new name is taken by a rename that replaces nothing, an earlier
  // file's by one that replaces it.
  for (const char* taking : {"rename out/OUT.DXF", "replace out/OUT.DXF"}) {
    SyncOrder files(posix);
    dispatch(files, kKeeping);
    EXPECT_EQ(files.steps,
              (std::vector<std::string>{"create", "sync drawing", "close drawing", taking, "sync directory 'out'"}));
    EXPECT_TRUE(dir.exists("out/OUT.DXF"));
  }
}

TEST_F(DispatchTest, OutcomeOneKeepsNothingAndLeavesAnEarlierFileAsItWas) {
  write_block_map("A.KRG");
  dispatch(posix, kDeleting);
  EXPECT_EQ(handed.calls, 1);
  EXPECT_FALSE(dir.exists("OUT.DXF"));
  dir.write("OUT.DXF", {'o', 'l', 'd'});
  dispatch(posix, kDeleting);
  EXPECT_EQ(dir.read("OUT.DXF"), (std::vector<unsigned char>{'o', 'l', 'd'}));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"A.KRG", "OUT.DXF", "TEST.MDL"}));  // no temporary file
  EXPECT_TRUE(console.frames.empty());
}

TEST_F(DispatchTest, WriteRefusedAtTheFlushOrTheCloseIsAWriteError) {
  write_block_map("A.KRG");
  for (int how = 0; how < 2; ++how) {
    console.frames.clear();
    FaultyFileSystem faulty(posix);
    if (how == 0) faulty.fail_writes_after(4);       // the buffered bytes reach the file only at the flush
    if (how == 1) faulty.fail_call(FileOp::close, 2);  // the output is closed second
    dispatch(faulty, kKeeping);
    EXPECT_TRUE(box_shown(console.frames, "Write error !")) << how;
    EXPECT_FALSE(dir.exists("OUT.DXF")) << how;
    EXPECT_EQ(faulty.open_handles(), 0u);
  }
}

// ---------------------------------------------------------- whole runs

struct Export {
  bool ascii, windows;
};

// From the first key: the file list, the output target, the map form with
// its height warning (80 mm), the help window at the end, the list again,
// Esc.
void push_block_map_export(ScriptedConsole& console, Export e, bool output_exists) {
  console.push(kKeyEnter);  // the list's only file
  console.push(kKeyEnter);  // the proposed name
  if (output_exists) console.push(kKeyEnter);  // "Exists ! Enter - replace"
  if (e.ascii) console.push(kKeyRight);
  console.push(kKeyEnter);
  if (e.windows) console.push(kKeyRight);
  console.push(kKeyEnter);
  console.push(kKeyEnter);  // the form's defaults
  console.push(kKeyEnter);  // "Drawing less than 10 cm. high !"
  console.push(kKeyEsc);    // the help window of the finished drawing
  console.push(kKeyEsc);    // the file list: the end
}

TEST_F(ShellTest, BlockMapExportFromTheFirstKeyInEveryFlavour) {
  ASSERT_FALSE(bin_dir.empty());
  write_block_map("MAP1.KRG");
  for (Export e : {Export{false, false}, Export{true, false}, Export{false, true}, Export{true, true}}) {
    const std::string what = std::string(e.ascii ? "ASCII" : "binary") + (e.windows ? " 1251" : " 866");
    console.frames.clear();
    console.keys.clear();
    push_block_map_export(console, e, dir.exists("MAP1.DXF"));
    run();
    EXPECT_TRUE(console.keys.empty()) << what;
    EXPECT_EQ(console.fallback_reads, 0) << what;
    ASSERT_TRUE(dir.exists("MAP1.DXF")) << what;
    // The last screen before the end is the file list again.
    ASSERT_GE(console.frames.size(), 2u);
    const CellArray& last = console.frames[console.frames.size() - 2];
    EXPECT_EQ(cell_text(last, 5, 5, 20), "   Select the file  ") << what;
    EXPECT_EQ(cell_text(last, 8, 10, 8), "MAP1.KRG") << what;

    const std::vector<unsigned char> bytes = dir.read("MAP1.DXF");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.rfind("AutoCAD Binary DXF", 0) == 0, !e.ascii) << what;
    // The Cyrillic area name of the title in the chosen code page.
    EXPECT_NE(text.find(e.windows ? "\xD2\xE5\xF1\xF2" : "\x92\xA5\xE1\xE2"), std::string::npos) << what;
    EXPECT_EQ(text.find(e.windows ? "\x92\xA5\xE1\xE2" : "\xD2\xE5\xF1\xF2"), std::string::npos) << what;
    EzdxfReport r = ezdxf_read_file(dir.file("MAP1.DXF"));
    EXPECT_TRUE(r.ok) << what << r.output;
    EXPECT_EQ(r.binary, !e.ascii) << what;
    EXPECT_GE(r.count("INSERT"), 80) << what << r.output;  // a hatch block per cell, data points
    EXPECT_GT(r.on_layer("DL"), 0) << what;
  }
  // The second export to the same name wrote over the first ones.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"MAP1.DXF", "MAP1.KRG", "TEST.MDL"}));
}

// A result file with a Cyrillic name, listed in code page 866, is drawn
// into the DXF file of the proposed name, on the disk in UTF-8; the model
// data file of the header is found in small letters.
TEST_F(ShellTest, CyrillicResultNameFromTheListToTheDrawing) {
  ASSERT_FALSE(bin_dir.empty());
  write_block_map("КАРТА.KRG");
  fs::rename(dir.path() / "TEST.MDL", dir.path() / "test.mdl");
  push_block_map_export(console, Export{false, false}, false);
  run();
  EXPECT_TRUE(console.keys.empty());
  EXPECT_EQ(console.fallback_reads, 0);
  EXPECT_TRUE(shown(console.frames, 8, 10, "\x8A\x80\x90\x92\x80.KRG"));
  EXPECT_TRUE(shown(console.frames, 14, 41, "\x8A\x80\x90\x92\x80.KRG"));
  EXPECT_FALSE(box_shown(console.frames, "File not found :"));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"test.mdl", "КАРТА.DXF", "КАРТА.KRG"}));
  EzdxfReport r = ezdxf_read_file(dir.file("КАРТА.DXF"));
  EXPECT_TRUE(r.ok) << r.output;
  EXPECT_GT(r.on_layer("FAC2"), 0) << r.output;  // the labels of the data points
}

// A long name is listed shortened with its mark, proposes its whole stem
// as the output name and is opened by its real bytes.
TEST_F(ShellTest, ALongResultNameFromTheListToTheDrawing) {
  ASSERT_FALSE(bin_dir.empty());
  write_block_map("averyveryverylongname.KRG");
  push_block_map_export(console, Export{false, false}, false);
  run();
  EXPECT_TRUE(console.keys.empty());
  EXPECT_EQ(console.fallback_reads, 0);
  EXPECT_TRUE(shown(console.frames, 8, 10, "averyve~.KRG"));
  EXPECT_TRUE(shown(console.frames, 15, 41, "averyveryverylongname"));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"TEST.MDL", "averyveryverylongname.DXF", "averyveryverylongname.KRG"}));
}

TEST_F(ShellTest, CancelledFormLeavesAnEarlierDrawingAsItWas) {
  write_block_map("MAP1.KRG");
  dir.write("MAP1.DXF", {'o', 'l', 'd'});
  // Exists: Enter replaces; the form is left with Esc; the list: Esc.
  push({kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEsc, kKeyEsc});
  run();
  EXPECT_EQ(console.fallback_reads, 0);
  EXPECT_EQ(dir.read("MAP1.DXF"), (std::vector<unsigned char>{'o', 'l', 'd'}));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"MAP1.DXF", "MAP1.KRG", "TEST.MDL"}));  // no temporary file
  EXPECT_TRUE(shown(console.frames, 16, 39, "Exists ! Enter - replace"));
}

TEST_F(ShellTest, OutputThatIsASymbolicLinkGetsTheDrawingAtItsTarget) {
  ASSERT_FALSE(bin_dir.empty());
  write_block_map("MAP1.KRG");
  fs::create_directory(dir.path() / "keep");
  dir.write("keep/real.dxf", {'o', 'l', 'd'});
  ASSERT_EQ(::chmod(dir.file("keep/real.dxf").c_str(), 0640), 0);
  fs::create_symlink("keep/real.dxf", dir.path() / "MAP1.DXF");
  push_block_map_export(console, Export{true, false}, true);
  run();
  EXPECT_EQ(console.fallback_reads, 0);
  // The link stays a link; its target holds the whole drawing, with the
  // permissions it had; the temporary file was made beside the target.
  EXPECT_TRUE(fs::is_symlink(dir.path() / "MAP1.DXF"));
  EzdxfReport r = ezdxf_read_file(dir.file("keep/real.dxf"));
  EXPECT_TRUE(r.ok) << r.output;
  EXPECT_EQ(fs::status(dir.file("keep/real.dxf")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"MAP1.DXF", "MAP1.KRG", "TEST.MDL", "keep"}));
  std::vector<std::string> kept;
  for (const auto& e : fs::directory_iterator(dir.path() / "keep")) kept.push_back(e.path().filename().string());
  EXPECT_EQ(kept, (std::vector<std::string>{"real.dxf"}));
}

TEST_F(ShellTest, OutputThatIsADanglingLinkIsRefusedAndNothingIsMadeWhereItPoints) {
  write_block_map("MAP1.KRG");
  fs::create_symlink("nowhere.dxf", dir.path() / "MAP1.DXF");
  // The list, the name, "Exists !", file type, code page, the box, Esc.
  push({kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEsc});
  run();
  EXPECT_EQ(console.fallback_reads, 0);
  EXPECT_TRUE(box_shown(console.frames, "The output is a link"));
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere.dxf"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "MAP1.DXF"));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"MAP1.DXF", "MAP1.KRG", "TEST.MDL"}));
}

// NAME.DXF as a link to a file the export reads (the model data file, the
// result itself, the help file or the configuration): refused with a box
// naming both before the form, the file untouched to its time.
TEST_F(ShellTest, OutputThatLeadsToAFileTheExportReadsIsRefused) {
  ASSERT_FALSE(bin_dir.empty());
  const struct Case {
    std::string target, line1, line2;
  } cases[] = {
      {"TEST.MDL", "The output is the model data file", "MAP1.DXF = TEST.MDL"},
      {"MAP1.KRG", "The output is the result file", "MAP1.DXF = MAP1.KRG"},
      {"./sub/../MAP1.KRG", "The output is the result file", "MAP1.DXF = MAP1.KRG"},
      {bin_dir + "/vrkacad.hlp", "The output is the help file", "MAP1.DXF = vrkacad.hlp"},
      {bin_dir + "/config.vrk", "The output is the configuration file", "MAP1.DXF = config.vrk"},
  };
  write_block_map("MAP1.KRG");
  fs::create_directory(dir.path() / "sub");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const std::vector<unsigned char> before = dir.read(c.target);
    const fs::file_time_type time = fs::last_write_time(dir.path() / c.target);
    fs::remove(dir.path() / "MAP1.DXF");
    fs::create_symlink(c.target, dir.path() / "MAP1.DXF");
    console.frames.clear();
    // The list, the name, "Exists !", file type, code page, the box, Esc.
    push({kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEsc});
    run();
    EXPECT_EQ(console.fallback_reads, 0);
    EXPECT_TRUE(box_shown(console.frames, c.line1));
    bool named = false;
    for (const CellArray& f : console.frames) named = named || cell_text(f, 10, 21, 44).find(c.line2) != std::string::npos;
    EXPECT_TRUE(named) << c.line2;
    EXPECT_EQ(dir.read(c.target), before);
    EXPECT_EQ(fs::last_write_time(dir.path() / c.target), time);
    EXPECT_TRUE(fs::is_symlink(dir.path() / "MAP1.DXF"));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"MAP1.DXF", "MAP1.KRG", "TEST.MDL", "sub"}));
  }
}

TEST_F(ShellTest, EscInTheOutputWindowBringsBackAFreshList) {
  write_block_map("MAP1.KRG");
  push({kKeyEnter, kKeyEnter, kKeyEsc});  // Esc in the file type stage
  push({kKeyEsc});
  FaultyFileSystem faulty(posix);
  run(faulty);
  // The directory was scanned afresh for the title screen that came back.
  EXPECT_EQ(faulty.calls(FileOp::list), 2);
  EXPECT_EQ(console.fallback_reads, 0);
  ASSERT_GE(console.frames.size(), 2u);
  EXPECT_EQ(cell_text(console.frames[console.frames.size() - 2], 8, 10, 8), "MAP1.KRG");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"MAP1.KRG", "TEST.MDL"}));
}

TEST_F(ShellTest, WriteFailureInTheMiddleShowsWriteErrorAndLeavesNoFile) {
  ASSERT_FALSE(bin_dir.empty());
  write_block_map("MAP1.KRG", kMapOfVariable, 0, 4);
  for (std::uint64_t budget : {std::uint64_t{70000}, std::uint64_t{300}}) {
    console.frames.clear();
    console.keys.clear();
    FaultyFileSystem faulty(posix);
    faulty.fail_writes_after(budget);
    // ASCII, so the drawing is larger than the sink's buffer.
    push({kKeyEnter, kKeyEnter, kKeyRight, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter});
    push({kKeyEnter});  // the "Write error !" box
    push({kKeyEsc});
    run(faulty);
    EXPECT_TRUE(console.keys.empty()) << budget;
    EXPECT_EQ(console.fallback_reads, 0) << budget;
    int boxes = 0;
    for (const CellArray& f : console.frames) boxes += cell_text(f, 9, 21, 44).find("Write error !") != std::string::npos;
    EXPECT_EQ(boxes, 1) << budget;
    EXPECT_FALSE(dir.exists("MAP1.DXF")) << budget;
    EXPECT_EQ(faulty.open_handles(), 0u) << budget;
  }
}

}  // namespace
}  // namespace vrk::test
