#include "tests/support/memory_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrk::test {
namespace {

using Bytes = MemoryFileSystem::Bytes;

Bytes read_all(MemoryFileSystem& fs, FileHandle h) {
  Bytes out(64);
  std::size_t n = 0;
  EXPECT_EQ(fs.read(h, out.data(), out.size(), n), kOk);
  out.resize(n);
  return out;
}

TEST(MemoryFileSystem, OpenModesFollowTheFileServices) {
  MemoryFileSystem fs;
  fs.put("A", Bytes{1, 2, 3});
  FileHandle h;
  EXPECT_EQ(fs.open("MISSING", OpenMode::read, h), kFailed);
  EXPECT_EQ(fs.open("MISSING", OpenMode::read_write, h), kFailed);
  EXPECT_EQ(fs.open("A", OpenMode::create_new, h), kFailed);
  EXPECT_EQ(fs.open("nodir/B", OpenMode::create, h), kFailed);

  ASSERT_EQ(fs.open("A", OpenMode::read, h), kOk);
  EXPECT_EQ(read_all(fs, h), (Bytes{1, 2, 3}));
  const std::uint8_t x = 9;
  EXPECT_EQ(fs.write(h, &x, 1), kFailed) << "a file opened for reading takes no write";
  EXPECT_EQ(fs.close(h), kOk);
  EXPECT_EQ(fs.close(h), kFailed);

  ASSERT_EQ(fs.open("./A", OpenMode::create, h), kOk);
  EXPECT_EQ(fs.contents("A"), Bytes{}) << "create empties the file";
  EXPECT_EQ(fs.close(h), kOk);
  EXPECT_EQ(fs.open_handles(), 0u);
}

TEST(MemoryFileSystem, ReadsWritesSeeksAndCutsAtThePosition) {
  MemoryFileSystem fs;
  FileHandle h;
  ASSERT_EQ(fs.open("F", OpenMode::create_new, h), kOk);
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  ASSERT_EQ(fs.write(h, abc, 3), kOk);
  ASSERT_EQ(fs.seek(h, 5), kOk);
  ASSERT_EQ(fs.write(h, abc, 1), kOk);  // past the end: the gap reads as zeros
  std::uint64_t size = 0;
  ASSERT_EQ(fs.length(h, size), kOk);
  EXPECT_EQ(size, 6u);
  ASSERT_EQ(fs.seek(h, 1), kOk);
  EXPECT_EQ(read_all(fs, h), (Bytes{'b', 'c', 0, 0, 'a'}));
  ASSERT_EQ(fs.seek(h, 2), kOk);
  ASSERT_EQ(fs.truncate(h), kOk);
  EXPECT_EQ(read_all(fs, h), Bytes{});
  EXPECT_EQ(fs.close(h), kOk);
  EXPECT_EQ(fs.contents("F"), (Bytes{'a', 'b'}));
}

TEST(MemoryFileSystem, AnOpenFileOutlivesItsName) {
  MemoryFileSystem fs;
  fs.put("A", Bytes{7});
  FileHandle h;
  ASSERT_EQ(fs.open("A", OpenMode::read_write, h), kOk);
  ASSERT_EQ(fs.rename("A", "B"), kOk);
  EXPECT_FALSE(fs.exists("A"));
  const std::uint8_t x = 8;
  ASSERT_EQ(fs.seek(h, 1), kOk);
  ASSERT_EQ(fs.write(h, &x, 1), kOk);
  EXPECT_EQ(fs.contents("B"), (Bytes{7, 8}));
  ASSERT_EQ(fs.remove("B"), kOk);
  ASSERT_EQ(fs.seek(h, 0), kOk);
  EXPECT_EQ(read_all(fs, h), (Bytes{7, 8}));
  EXPECT_EQ(fs.close(h), kOk);
  EXPECT_EQ(fs.remove("B"), kFailed);
}

TEST(MemoryFileSystem, RenameNeverReplaces) {
  MemoryFileSystem fs;
  fs.put("A", Bytes{1});
  fs.put("B", Bytes{2});
  EXPECT_EQ(fs.rename("A", "B"), kFailed);
  EXPECT_EQ(fs.rename("C", "D"), kFailed);
  EXPECT_EQ(fs.contents("B"), Bytes{2});
}

TEST(MemoryFileSystem, LinkSharesTheFileAndReplaceTakesTheName) {
  MemoryFileSystem fs;
  fs.put("A", Bytes{1});
  fs.put("B", Bytes{2});
  fs.add_directory("D");
  EXPECT_EQ(fs.link("A", "B"), kFailed);
  EXPECT_EQ(fs.link("A", "D"), kFailed);
  EXPECT_EQ(fs.link("C", "E"), kFailed);
  EXPECT_EQ(fs.link("A", "nodir/E"), kFailed);
  ASSERT_EQ(fs.link("A", "L"), kOk);
  FileHandle h;
  ASSERT_EQ(fs.open("L", OpenMode::read_write, h), kOk);
  const std::uint8_t x = 9;
  ASSERT_EQ(fs.seek(h, 1), kOk);
  ASSERT_EQ(fs.write(h, &x, 1), kOk);
  ASSERT_EQ(fs.close(h), kOk);
  EXPECT_EQ(fs.contents("A"), (Bytes{1, 9}));  // one file under two names

  EXPECT_EQ(fs.replace("B", "D"), kFailed);
  EXPECT_EQ(fs.replace("C", "A"), kFailed);
  ASSERT_EQ(fs.replace("A", "L"), kOk);  // two names of one file: both stay, as rename(2) leaves them
  EXPECT_EQ(fs.contents("A"), (Bytes{1, 9}));
  ASSERT_EQ(fs.replace("B", "A"), kOk);
  EXPECT_FALSE(fs.exists("B"));
  EXPECT_EQ(fs.contents("A"), Bytes{2});
  EXPECT_EQ(fs.contents("L"), (Bytes{1, 9}));
  ASSERT_EQ(fs.replace("L", "N"), kOk);
  EXPECT_EQ(fs.names(), (std::vector<std::string>{"/mem/A", "/mem/N"}));
}

TEST(MemoryFileSystem, DirectoriesListCreateUniqueAndChange) {
  MemoryFileSystem fs;
  fs.put("sub/Y.KRG", Bytes{});
  fs.put("sub/X.KRG", Bytes{});
  fs.put("sub/.hidden", Bytes{});
  fs.put("sub/deeper/Z", Bytes{});
  fs.add_directory("empty");
  std::vector<std::string> names;
  ASSERT_EQ(fs.list_files("sub", names), kOk);
  EXPECT_EQ(names, (std::vector<std::string>{"X.KRG", "Y.KRG"}));
  ASSERT_EQ(fs.list_files("empty", names), kOk);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(fs.list_files("none", names), kFailed);
  FileHandle h;
  EXPECT_EQ(fs.open("sub", OpenMode::read, h), kFailed) << "a directory is no file";

  std::string made;
  ASSERT_EQ(fs.create_unique("sub/", made, h), kOk);
  EXPECT_EQ(made.rfind("sub/", 0), 0u);
  EXPECT_TRUE(fs.exists(made));
  EXPECT_EQ(fs.close(h), kOk);
  EXPECT_EQ(fs.create_unique("none", made, h), kFailed);

  std::string home, here;
  ASSERT_EQ(fs.current_directory(home), kOk);
  ASSERT_EQ(fs.change_directory("sub"), kOk);
  ASSERT_EQ(fs.current_directory(here), kOk);
  EXPECT_EQ(here, home + "/sub");
  EXPECT_TRUE(fs.exists("X.KRG"));
  EXPECT_TRUE(fs.exists("../sub/deeper/Z"));
  EXPECT_EQ(fs.change_directory("none"), kFailed);
  ASSERT_EQ(fs.change_directory(home), kOk);
  EXPECT_EQ(fs.contents("sub/X.KRG"), Bytes{});
}

}  // namespace
}  // namespace vrk::test
