/*
 * Holds the in-memory file system to the behaviour of the real one, since other tests rely on it
 * in its place. Names and files are separate things here: a handle or a second name keeps a file
 * alive after a name is renamed, replaced or removed. The tests go from open modes and positions
 * to names, links and directories, and check contents both through handles and directly by name.
 */
#include "tests/support/memory_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/status_printer.h"

namespace vrk::test {
namespace {

using Bytes = MemoryFileSystem::Bytes;

// Reads from the current position, not from the start, so callers seek first. One read of at most
// 64 bytes is enough for the small files here.
Bytes read_all(MemoryFileSystem& fs, FileHandle h) {
  Bytes out(64);
  std::size_t n = 0;
  EXPECT_EQ(fs.read(h, out.data(), out.size(), n), Status::ok);
  out.resize(n);
  return out;
}

TEST(MemoryFileSystem, OpenModesFollowTheFileServices) {
  MemoryFileSystem fs;
  fs.put("A", Bytes{1, 2, 3});
  FileHandle h;
  EXPECT_EQ(fs.open("MISSING", OpenMode::read, h), Status::failed);
  EXPECT_EQ(fs.open("MISSING", OpenMode::read_write, h), Status::failed);
  EXPECT_EQ(fs.open("A", OpenMode::create_new, h), Status::failed);
  // Creating a file does not create its directory, though put does so for the files a test lays
  // out.
  EXPECT_EQ(fs.open("nodir/B", OpenMode::create, h), Status::failed);

  ASSERT_EQ(fs.open("A", OpenMode::read, h), Status::ok);
  EXPECT_EQ(read_all(fs, h), (Bytes{1, 2, 3}));
  const std::uint8_t x = 9;
  EXPECT_EQ(fs.write(h, &x, 1), Status::failed) << "a file opened for reading takes no write";
  EXPECT_EQ(fs.close(h), Status::ok);
  // The first close ended the handle, so closing it again is an error and not a silent success.
  EXPECT_EQ(fs.close(h), Status::failed);

  // "./A" and "A" are the same file: paths are brought to one form before the lookup.
  ASSERT_EQ(fs.open("./A", OpenMode::create, h), Status::ok);
  EXPECT_EQ(fs.contents("A"), Bytes{}) << "create empties the file";
  EXPECT_EQ(fs.close(h), Status::ok);
  EXPECT_EQ(fs.open_handles(), 0u);
}

TEST(MemoryFileSystem, ReadsWritesSeeksAndCutsAtThePosition) {
  MemoryFileSystem fs;
  FileHandle h;
  ASSERT_EQ(fs.open("F", OpenMode::create_new, h), Status::ok);
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  ASSERT_EQ(fs.write(h, abc, 3), Status::ok);
  // Moving past the end is allowed. The three bytes end at 3, so the write at 5 leaves a gap of
  // two and a length of 6.
  ASSERT_EQ(fs.seek(h, 5), Status::ok);
  ASSERT_EQ(fs.write(h, abc, 1), Status::ok);  // past the end: the gap reads as zeros
  std::uint64_t size = 0;
  ASSERT_EQ(fs.length(h, size), Status::ok);
  EXPECT_EQ(size, 6u);
  ASSERT_EQ(fs.seek(h, 1), Status::ok);
  EXPECT_EQ(read_all(fs, h), (Bytes{'b', 'c', 0, 0, 'a'}));
  ASSERT_EQ(fs.seek(h, 2), Status::ok);
  // The cut is at the position, 2, and not at a length passed in. The position stays at the new
  // end, so the read that follows gets nothing.
  ASSERT_EQ(fs.truncate(h), Status::ok);
  EXPECT_EQ(read_all(fs, h), Bytes{});
  EXPECT_EQ(fs.close(h), Status::ok);
  EXPECT_EQ(fs.contents("F"), (Bytes{'a', 'b'}));
}

TEST(MemoryFileSystem, AnOpenFileOutlivesItsName) {
  MemoryFileSystem fs;
  fs.put("A", Bytes{7});
  FileHandle h;
  ASSERT_EQ(fs.open("A", OpenMode::read_write, h), Status::ok);
  // The handle belongs to the file and not to the name: the byte written through it afterwards
  // turns up under B.
  ASSERT_EQ(fs.rename("A", "B"), Status::ok);
  EXPECT_FALSE(fs.exists("A"));
  const std::uint8_t x = 8;
  ASSERT_EQ(fs.seek(h, 1), Status::ok);
  ASSERT_EQ(fs.write(h, &x, 1), Status::ok);
  EXPECT_EQ(fs.contents("B"), (Bytes{7, 8}));
  // With its last name gone the file still reads in full through the open handle, as an unlinked
  // file does on POSIX systems.
  ASSERT_EQ(fs.remove("B"), Status::ok);
  ASSERT_EQ(fs.seek(h, 0), Status::ok);
  EXPECT_EQ(read_all(fs, h), (Bytes{7, 8}));
  EXPECT_EQ(fs.close(h), Status::ok);
  EXPECT_EQ(fs.remove("B"), Status::failed);
}

TEST(MemoryFileSystem, RenameNeverReplaces) {
  MemoryFileSystem fs;
  fs.put("A", Bytes{1});
  fs.put("B", Bytes{2});
  EXPECT_EQ(fs.rename("A", "B"), Status::failed);
  EXPECT_EQ(fs.rename("C", "D"), Status::failed);
  EXPECT_EQ(fs.contents("B"), Bytes{2});
}

TEST(MemoryFileSystem, LinkSharesTheFileAndReplaceTakesTheName) {
  MemoryFileSystem fs;
  fs.put("A", Bytes{1});
  fs.put("B", Bytes{2});
  fs.add_directory("D");
  EXPECT_EQ(fs.link("A", "B"), Status::failed);
  // The new name may be neither a file nor a directory; the next two fail for a missing source and
  // a missing parent directory.
  EXPECT_EQ(fs.link("A", "D"), Status::failed);
  EXPECT_EQ(fs.link("C", "E"), Status::failed);
  EXPECT_EQ(fs.link("A", "nodir/E"), Status::failed);
  ASSERT_EQ(fs.link("A", "L"), Status::ok);
  FileHandle h;
  ASSERT_EQ(fs.open("L", OpenMode::read_write, h), Status::ok);
  const std::uint8_t x = 9;
  ASSERT_EQ(fs.seek(h, 1), Status::ok);
  ASSERT_EQ(fs.write(h, &x, 1), Status::ok);
  ASSERT_EQ(fs.close(h), Status::ok);
  EXPECT_EQ(fs.contents("A"), (Bytes{1, 9}));  // one file under two names

  // A file cannot take the place of a directory, and below it a missing source must not cost A its
  // file.
  EXPECT_EQ(fs.replace("B", "D"), Status::failed);
  EXPECT_EQ(fs.replace("C", "A"), Status::failed);
  ASSERT_EQ(fs.replace("A", "L"), Status::ok);  // two names of one file: both stay, as rename(2) leaves them
  EXPECT_EQ(fs.contents("A"), (Bytes{1, 9}));
  // Just the name A moves to the file of B. L still leads to the former file, with the byte added
  // through the link.
  ASSERT_EQ(fs.replace("B", "A"), Status::ok);
  EXPECT_FALSE(fs.exists("B"));
  EXPECT_EQ(fs.contents("A"), Bytes{2});
  EXPECT_EQ(fs.contents("L"), (Bytes{1, 9}));
  ASSERT_EQ(fs.replace("L", "N"), Status::ok);
  // Names come back absolute, under /mem, and sorted. B and L went with their replaces, and the
  // directory D is not among them.
  EXPECT_EQ(fs.names(), (std::vector<std::string>{"/mem/A", "/mem/N"}));
}

TEST(MemoryFileSystem, DirectoriesListCreateUniqueAndChange) {
  MemoryFileSystem fs;
  fs.put("sub/Y.KRG", Bytes{});
  fs.put("sub/X.KRG", Bytes{});
  fs.put("sub/.hidden", Bytes{});
  // Putting this file also makes the directory deeper, which the listing of sub has to leave out
  // along with the file in it.
  fs.put("sub/deeper/Z", Bytes{});
  fs.add_directory("empty");
  std::vector<std::string> names;
  ASSERT_EQ(fs.list_files("sub", names), Status::ok);
  EXPECT_EQ(names, (std::vector<std::string>{"X.KRG", "Y.KRG"}));
  // An empty directory is ok and clears the names of the listing before; a missing one is a
  // failure.
  ASSERT_EQ(fs.list_files("empty", names), Status::ok);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(fs.list_files("none", names), Status::failed);
  FileHandle h;
  EXPECT_EQ(fs.open("sub", OpenMode::read, h), Status::failed) << "a directory is no file";

  std::string made;
  ASSERT_EQ(fs.create_unique("sub/", made, h), Status::ok);
  // A search limited to position 0 tests that the name starts with the directory as it was given.
  EXPECT_EQ(made.rfind("sub/", 0), 0u);
  EXPECT_TRUE(fs.exists(made));
  EXPECT_EQ(fs.close(h), Status::ok);
  EXPECT_EQ(fs.create_unique("none", made, h), Status::failed);

  std::string home, here;
  ASSERT_EQ(fs.current_directory(home), Status::ok);
  // From here relative names count from sub, so X.KRG is found without its directory and ".."
  // leads back up.
  ASSERT_EQ(fs.change_directory("sub"), Status::ok);
  ASSERT_EQ(fs.current_directory(here), Status::ok);
  EXPECT_EQ(here, home + "/sub");
  EXPECT_TRUE(fs.exists("X.KRG"));
  EXPECT_TRUE(fs.exists("../sub/deeper/Z"));
  EXPECT_EQ(fs.change_directory("none"), Status::failed);
  // Going back by the absolute path makes the old relative names valid again.
  ASSERT_EQ(fs.change_directory(home), Status::ok);
  EXPECT_EQ(fs.contents("sub/X.KRG"), Bytes{});
}

}  // namespace
}  // namespace vrk::test
