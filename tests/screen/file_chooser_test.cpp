#include "screen/file_chooser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "screen/scripted_console.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/screen_cells.h"

namespace vrk::test {
namespace {

constexpr std::uint8_t kPlain = 0x70;     // black on grey
constexpr std::uint8_t kSelected = 0x60;  // black on brown

// Runs a test inside a scratch directory and goes back afterwards.
struct InDirectory {
  std::filesystem::path previous = std::filesystem::current_path();
  explicit InDirectory(const std::filesystem::path& p) { std::filesystem::current_path(p); }
  ~InDirectory() { std::filesystem::current_path(previous); }
};

std::vector<std::string> shown_names(const std::vector<ListedFile>& files) {
  std::vector<std::string> out;
  for (const ListedFile& f : files) out.push_back(f.shown.str());
  return out;
}

struct ListDirectoryTest : ::testing::Test {
  ScratchDir dir;
  InDirectory in{dir.path()};
  PosixFileSystem files;
  std::vector<ListedFile> listed;
};

TEST_F(ListDirectoryTest, OrdinaryMatchingFilesSortedByBytes) {
  for (const char* n : {"map2.krp", "MAP1.KRG", "a.kr", "b.txt", ".hidden.krg", "ABCDEFGH.KRX"}) dir.write(n, {1});
  std::filesystem::create_directory(dir.path() / "SUB.KRG");
  std::filesystem::create_symlink("MAP1.KRG", dir.path() / "LINK.KRG");

  list_directory(files, "*.kr*                      ", listed);
  // A link to a regular file is listed as the file it names.
  EXPECT_EQ(shown_names(listed), (std::vector<std::string>{"ABCDEFGH.KRX", "LINK.KRG", "MAP1.KRG", "a.kr", "map2.krp"}));
  EXPECT_EQ(listed[0].shown.view(), "ABCDEFGH.KRX ");  // blank-padded to 13
  EXPECT_EQ(listed[0].name, "ABCDEFGH.KRX");
  EXPECT_FALSE(listed[0].shortened);

  list_directory(files, "*.none", listed);
  EXPECT_TRUE(listed.empty());
}

// Names on the disk are UTF-8: those of at most 12 characters that code
// page 866 holds are listed in its bytes; every other one is listed too,
// shortened to 12 characters with the mark before its extension, and keeps
// its name on the disk.
TEST_F(ListDirectoryTest, EveryNameIsListedTheLongAndForeignOnesShortenedWithAMark) {
  struct Case {
    const char* disk;
    const char* shown;
    bool shortened;
  } cases[] = {
      {"КАРТА.KRG", "\x8A\x80\x90\x92\x80.KRG", false},
      {"ДЛИННОЕИ.KRG", "\x84\x8B\x88\x8D\x8D\x8E\x85\x88.KRG", false},  // 12 characters
      {"averyveryverylongname.KRG", "averyve~.KRG", true},
      {"Очень_длинное_имя.KRG", "\x8E\xE7\xA5\xAD\xEC_\xA4~.KRG", true},
      {"a€.krg", "a?~.krg", true},            // no euro sign in the code page
      {"\x8A\x80.KRG", "??~.KRG", true},      // code page 866 bytes: not UTF-8
      {"long name without dot", "long name w~", true},
      {"ДЛИННОЕИМЯ.TXT", nullptr, false},      // does not match
  };
  for (const Case& c : cases) dir.write(c.disk, {1});
  list_directory(files, "*.kr*", listed);
  ASSERT_EQ(listed.size(), 6u);
  for (const Case& c : cases) {
    if (c.shown == nullptr) continue;
    const ListedFile f = listed_file(c.disk);
    EXPECT_EQ(f.shown.str(), c.shown) << c.disk;
    EXPECT_EQ(f.shortened, c.shortened) << c.disk;
    EXPECT_EQ(f.name, c.disk);
  }
  // Each listed file keeps its real name.
  for (const ListedFile& f : listed) EXPECT_TRUE(std::filesystem::exists(dir.path() / f.name)) << f.name;
}

// Names shortened alike are told apart by a number after the mark.
TEST_F(ListDirectoryTest, NamesShortenedAlikeAreNumbered) {
  for (const char* n : {"longname_b_second.KRG", "longname_a_first.KRG", "longname.KRG", "longnam~.KRG", "other_long_one.KRP"})
    dir.write(n, {1});
  list_directory(files, "*.kr*", listed);
  std::vector<std::string> names;
  for (const ListedFile& f : listed) names.push_back(f.shown.str() + " " + f.name);
  // Sorted by the bytes shown ("~" after the letters).
  EXPECT_EQ(names, (std::vector<std::string>{"longname.KRG longname.KRG", "longnam~.KRG longnam~.KRG",
                                             "longna~1.KRG longname_a_first.KRG", "longna~2.KRG longname_b_second.KRG",
                                             "other_l~.KRP other_long_one.KRP"}));
}

TEST_F(ListDirectoryTest, TwoHundredAndMoreNamesAreAllListed) {
  for (int i = 0; i < 250; ++i) dir.write("F" + std::to_string(1000 + i) + ".KRG", {1});
  list_directory(files, "*.KRG", listed);
  ASSERT_EQ(listed.size(), 250u);
  EXPECT_EQ(listed[0].shown.str(), "F1000.KRG");
  EXPECT_EQ(listed[199].shown.str(), "F1199.KRG");
  EXPECT_EQ(listed[249].shown.str(), "F1249.KRG");
}

// --- the chooser ---

std::vector<FileName> numbered_names(int n) {
  std::vector<FileName> out;
  for (int i = 1; i <= n; ++i) out.emplace_back("NAME" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".KRG");
  return out;
}

struct ChooserTest : ::testing::Test {
  ScriptedConsole console;
  Screen screen{console};
  ChooserTest() {
    console.record_frames = true;
    screen.sound_on = true;
    // The caller's cleared area under the column.
    for (int r = 8; r <= 22; ++r) put_text_at(screen, 0, 7, r, 5, std::string(24, 'Z'));
  }
  const CellArray& frame(std::size_t i) const { return console.frames.at(i); }
};

// Rows 8 to 20 show names from `top` on; the bar stands on `bar_row`.
void expect_column(const CellArray& f, const std::vector<FileName>& names, int top, int bar_row) {
  for (int r = 8; r <= 20; ++r) {
    std::size_t index = static_cast<std::size_t>(top + r - 8 - 1);
    ASSERT_LT(index, names.size());
    EXPECT_EQ(cell_text(f, r, 10, 13), std::string(names[index].view())) << "row " << r;
    EXPECT_TRUE(all_attribute(f, r, 10, 13, r == bar_row ? kSelected : kPlain)) << "row " << r;
  }
}

// The four mark cells of row 22, columns 15 to 18.
std::string marks(const CellArray& f) { return cell_text(f, 22, 15, 4); }

TEST_F(ChooserTest, FourteenNamesScrollAfterThirteenDownsAndTheMarksFollow) {
  auto names = numbered_names(14);
  for (int i = 0; i < 13; ++i) console.push(kKeyDown);
  console.push(kKeyEnter);
  EXPECT_EQ(choose_from_list(screen, names, 14), 14);

  ASSERT_EQ(console.frames.size(), 14u);
  expect_column(frame(0), names, 1, 8);
  EXPECT_EQ(marks(frame(0)), "  \x19 ");
  EXPECT_TRUE(all_attribute(frame(0), 22, 15, 4, 0x71));  // blue on grey
  expect_column(frame(12), names, 1, 20);                   // twelve Downs: the bar on row 20
  EXPECT_EQ(marks(frame(12)), "  \x19 ");
  expect_column(frame(13), names, 2, 20);  // the thirteenth scrolls
  EXPECT_EQ(marks(frame(13)), "\x18   ");
  EXPECT_EQ(cell_text(frame(13), 22, 14, 1), " ");
  EXPECT_EQ(console.sounds, std::vector<int>{2});
  EXPECT_EQ(console.flushes, 1);
}

TEST_F(ChooserTest, PageHomeAndEndKeysStepAndStopAtTheEnds) {
  struct Case {
    int count;
    std::vector<Key> keys;
    int chosen;
    int top;  // first name on row 8 at the end
  };
  const Case cases[] = {
      {5, {kKeyPgDn}, 5, 1},
      {5, {kKeyPgDn, kKeyPgUp}, 1, 1},
      {5, {kKeyUp}, 1, 1},
      {30, {kKeyPgDn}, 13, 1},
      {30, {kKeyPgDn, kKeyPgDn}, 25, 13},
      {30, {kKeyEnd}, 30, 18},
      {30, {kKeyEnd, kKeyUp, kKeyUp}, 28, 18},
      {30, {kKeyEnd, kKeyHome}, 1, 1},  // scrolled back step by step
      {30, {kKeyEnd, kKeyPgUp, kKeyPgUp}, 6, 6},
      {30, {function_key(10), kKeyIns}, 1, 1},  // other extended keys are ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("count " + std::to_string(c.count) + ", case chosen " + std::to_string(c.chosen));
    auto names = numbered_names(c.count);
    console.frames.clear();
    console.keys.assign(c.keys.begin(), c.keys.end());
    console.push(kKeyEnter);
    EXPECT_EQ(choose_from_list(screen, names, c.count), c.chosen);
    if (c.count >= 13) expect_column(console.frames.back(), names, c.top, 8 + c.chosen - c.top);
  }
}

TEST_F(ChooserTest, TypeAheadFindsTheFirstNameByItsFoldedFirstLetter) {
  // Code page 866: 0x8C is the capital М, 0xAC its small letter.
  std::vector<FileName> names = {FileName("ALPHA.KRG"), FileName("BETA.KRG"), FileName("BRAVO.KRG"),
                                 FileName("\x8C" "AP.KRG"), FileName("ZULU.KRG")};
  struct Case {
    std::string typed;
    int chosen;
  };
  const Case cases[] = {
      {"b", 2}, {"B", 2}, {"Z", 5}, {"zb", 2},      // back up to the first B
      {"bM", 2}, {"m", 1},                          // no M: the selection stays
      {"\xAC", 4}, {"\x8C", 4},                     // Cyrillic folds as upper_866
  };
  for (const Case& c : cases) {
    console.keys.clear();
    console.push_text(c.typed);
    console.push(kKeyEnter);
    EXPECT_EQ(choose_from_list(screen, names, 5), c.chosen) << "typed " << c.typed;
  }

  // Names keep their case here: a letter finds a lower-case name all the
  // same, whichever case it was typed in.
  std::vector<FileName> mixed = {FileName("ALPHA.KRG"), FileName("map1.krg"), FileName("¬" "ap.krp")};
  for (const Case& c : {Case{"m", 2}, Case{"M", 2}, Case{"", 3}, Case{"a", 1}}) {
    console.keys.clear();
    console.push_text(c.typed);
    console.push(kKeyEnter);
    EXPECT_EQ(choose_from_list(screen, mixed, 3), c.chosen) << "typed " << c.typed;
  }
}

TEST_F(ChooserTest, EscF2AndTheRowsAShortListLeaves) {
  auto names = numbered_names(3);
  console.push(kKeyEsc);
  EXPECT_EQ(choose_from_list(screen, names, 3), 0);
  // Rows past the three names keep what the caller put there; no marks.
  EXPECT_EQ(cell_text(frame(0), 11, 10, 13), std::string(13, 'Z'));
  EXPECT_EQ(marks(frame(0)), "    ");

  int dialogs = 0;
  DirectoryChange f2{[](Screen&, void* n) {
                       ++*static_cast<int*>(n);
                       return Status::ok;
                     },
                     &dialogs};
  console.keys = {kKeyDown, function_key(2)};
  EXPECT_EQ(choose_from_list(screen, names, 3, f2), -1);
  EXPECT_EQ(dialogs, 1);
  // Every call starts at the first name.
  console.keys = {kKeyEnter};
  EXPECT_EQ(choose_from_list(screen, names, 3, f2), 1);
}

// The list holds every name: the last of 250 is reached with End and with
// PgDn, and the column shows it on its last row.
TEST_F(ChooserTest, TheLastOfManyNamesIsReached) {
  auto names = numbered_names(250);
  console.push(kKeyEnd);
  console.push(kKeyEnter);
  EXPECT_EQ(choose_from_list(screen, names, 250), 250);
  EXPECT_EQ(cell_text(screen.cells, 20, 10, 13), std::string(names[249].view()));
  for (int i = 0; i < 21; ++i) console.push(kKeyPgDn);
  console.push(kKeyUp);
  console.push(kKeyEnter);
  EXPECT_EQ(choose_from_list(screen, names, 250), 249);
}

}  // namespace
}  // namespace vrk::test
