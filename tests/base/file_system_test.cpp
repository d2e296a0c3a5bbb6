#include "base/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/faulty_file_system.h"
#include "tests/support/scratch_dir.h"

namespace vrk {
namespace {

TEST(PosixFileSystem, WriteReadSeekLength) {
  test::ScratchDir dir;
  PosixFileSystem fs;
  FileHandle h;
  ASSERT_EQ(fs.open(dir.file("a.bin"), OpenMode::create, h), kOk);
  ASSERT_EQ(fs.write(h, "hello", 5), kOk);
  std::uint64_t size = 0;
  ASSERT_EQ(fs.length(h, size), kOk);
  EXPECT_EQ(size, 5u);
  ASSERT_EQ(fs.seek(h, 1), kOk);
  char buf[8] = {};
  std::size_t got = 0;
  ASSERT_EQ(fs.read(h, buf, 8, got), kOk);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(std::string(buf, got), "ello");
  ASSERT_EQ(fs.close(h), kOk);
}

TEST(PosixFileSystem, RenameNeverReplacesAnExistingFile) {
  test::ScratchDir dir;
  dir.write("a", {1});
  dir.write("b", {2});
  PosixFileSystem fs;
  EXPECT_EQ(fs.rename(dir.file("a"), dir.file("b")), kFailed);
  EXPECT_EQ(dir.read("b"), std::vector<unsigned char>{2});
  EXPECT_EQ(fs.rename(dir.file("a"), dir.file("c")), kOk);
  EXPECT_FALSE(dir.exists("a"));
  EXPECT_EQ(dir.read("c"), std::vector<unsigned char>{1});
}

TEST(PosixFileSystem, LinkAddsANameAndReplaceTakesAnExistingOne) {
  test::ScratchDir dir;
  dir.write("a", {1});
  dir.write("b", {2});
  PosixFileSystem fs;
  EXPECT_EQ(fs.link(dir.file("a"), dir.file("b")), kFailed);
  EXPECT_EQ(fs.link(dir.file("missing"), dir.file("c")), kFailed);
  ASSERT_EQ(fs.link(dir.file("a"), dir.file("c")), kOk);
  EXPECT_EQ(dir.read("a"), std::vector<unsigned char>{1});
  EXPECT_EQ(dir.read("c"), std::vector<unsigned char>{1});
  ASSERT_EQ(fs.replace(dir.file("b"), dir.file("a")), kOk);
  EXPECT_FALSE(dir.exists("b"));
  EXPECT_EQ(dir.read("a"), std::vector<unsigned char>{2});
  EXPECT_EQ(dir.read("c"), std::vector<unsigned char>{1});  // the other name keeps the replaced file
  ASSERT_EQ(fs.replace(dir.file("c"), dir.file("d")), kOk);  // a new name
  EXPECT_EQ(dir.read("d"), std::vector<unsigned char>{1});
  EXPECT_EQ(fs.replace(dir.file("c"), dir.file("e")), kFailed);
}

TEST(PosixFileSystem, CreateNewRefusesExistingAndScratchNeverWritesIntoAnotherFile) {
  test::ScratchDir dir;
  dir.write("x", {1});
  dir.write("y", {2});
  PosixFileSystem fs;
  FileHandle h;
  EXPECT_EQ(fs.open(dir.file("x"), OpenMode::create_new, h), kFailed);
  // "isol.tmp" as a symbolic link to x, then as a second name of y: each
  // time a new file takes the name, and x and y keep their bytes.
  ASSERT_EQ(symlink(dir.file("x").c_str(), dir.file("isol.tmp").c_str()), 0);
  ASSERT_EQ(fs.open(dir.file("isol.tmp"), OpenMode::scratch, h), kOk);
  ASSERT_EQ(fs.write(h, "new", 3), kOk);
  ASSERT_EQ(fs.close(h), kOk);
  ASSERT_EQ(std::filesystem::remove(dir.file("isol.tmp")), true);
  ASSERT_EQ(::link(dir.file("y").c_str(), dir.file("isol.tmp").c_str()), 0);
  ASSERT_EQ(fs.open(dir.file("isol.tmp"), OpenMode::scratch, h), kOk);
  ASSERT_EQ(fs.write(h, "new", 3), kOk);
  ASSERT_EQ(fs.close(h), kOk);
  EXPECT_EQ(dir.read("x"), std::vector<unsigned char>{1});
  EXPECT_EQ(dir.read("y"), std::vector<unsigned char>{2});
  EXPECT_EQ(dir.read("isol.tmp"), (std::vector<unsigned char>{'n', 'e', 'w'}));
  EXPECT_FALSE(std::filesystem::is_symlink(dir.file("isol.tmp")));
}

TEST(PosixFileSystem, EveryModeRefusesAFifoAtOnceAndSaysWhy) {
  test::ScratchDir dir;
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  PosixFileSystem fs;
  // (scratch replaces whatever has its name)
  for (OpenMode mode : {OpenMode::read, OpenMode::read_write, OpenMode::create, OpenMode::create_new}) {
    FileHandle h;
    EXPECT_EQ(fs.open(dir.file("pipe"), mode, h), kFailed) << static_cast<int>(mode);
    EXPECT_FALSE(h.is_open());
  }
  FileHandle h;
  EXPECT_EQ(fs.open(dir.file("pipe"), OpenMode::read, h), kFailed);
  EXPECT_EQ(fs.error_text(), "Not a regular file");
  EXPECT_EQ(fs.open(dir.file("none"), OpenMode::read, h), kFailed);
  EXPECT_EQ(fs.error_text(), "No such file or directory");
  EXPECT_EQ(fs.open(dir.path().string(), OpenMode::read, h), kFailed);
  EXPECT_EQ(fs.error_text(), "Is a directory");
}

TEST(PosixFileSystem, ResolveFollowsLinksAndRefusesDanglingOnes) {
  test::ScratchDir dir;
  dir.write("target", {1});
  std::filesystem::create_directory(dir.path() / "sub");
  ASSERT_EQ(symlink("../target", dir.file("sub/rel").c_str()), 0);
  ASSERT_EQ(symlink("rel", dir.file("sub/chain").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", dir.file("dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop", dir.file("loop").c_str()), 0);
  PosixFileSystem fs;
  std::string path;
  ASSERT_EQ(fs.resolve(dir.file("sub/chain"), path), kOk);
  EXPECT_EQ(path, dir.file("sub/../target"));
  bool same = false;
  ASSERT_EQ(fs.same_file(path, dir.file("target"), same), kOk);
  EXPECT_TRUE(same);
  ASSERT_EQ(fs.resolve(dir.file("new"), path), kOk);  // a new file goes under its own name
  EXPECT_EQ(path, dir.file("new"));
  EXPECT_EQ(fs.resolve(dir.file("dangling"), path), kFailed);
  EXPECT_EQ(fs.resolve(dir.file("loop"), path), kFailed);
  ASSERT_EQ(fs.same_file(dir.file("target"), dir.file("sub/chain"), same), kOk);
  EXPECT_TRUE(same);
  ASSERT_EQ(fs.same_file(dir.file("target"), dir.file("sub"), same), kOk);
  EXPECT_FALSE(same);
  // Nothing to compare: a failure, never "two files".
  for (const char* missing : {"new", "dangling"}) {
    EXPECT_EQ(fs.same_file(dir.file("target"), dir.file(missing), same), kFailed) << missing;
    EXPECT_FALSE(same) << missing;
  }
}

TEST(PosixFileSystem, CopyModeAndSync) {
  test::ScratchDir dir;
  dir.write("a", {1});
  dir.write("b", {2});
  ASSERT_EQ(chmod(dir.file("a").c_str(), 0640), 0);
  PosixFileSystem fs;
  ASSERT_EQ(fs.copy_mode(dir.file("a"), dir.file("b")), kOk);
  EXPECT_EQ(std::filesystem::status(dir.file("b")).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  FileHandle h;
  ASSERT_EQ(fs.open(dir.file("b"), OpenMode::read_write, h), kOk);
  EXPECT_EQ(fs.sync(h), kOk);
  EXPECT_EQ(fs.close(h), kOk);
  EXPECT_EQ(fs.sync_directory(dir.path().string()), kOk);
  EXPECT_EQ(fs.sync_directory(dir.file("none")), kFailed);
}

TEST(PosixFileSystem, ListsRegularVisibleFilesSorted) {
  test::ScratchDir dir;
  dir.write("b.krg", {});
  dir.write("A.KRP", {});
  dir.write(".hidden", {});
  std::filesystem::create_directory(dir.path() / "sub");
  PosixFileSystem fs;
  std::vector<std::string> names;
  ASSERT_EQ(fs.list_files(dir.path().string(), names), kOk);
  EXPECT_EQ(names, (std::vector<std::string>{"A.KRP", "b.krg"}));
}

TEST(PosixFileSystem, CreateUniqueInGivenDirectory) {
  test::ScratchDir dir;
  PosixFileSystem fs;
  std::string a, b;
  FileHandle ha, hb;
  ASSERT_EQ(fs.create_unique(dir.path().string(), a, ha), kOk);
  ASSERT_EQ(fs.create_unique(dir.path().string(), b, hb), kOk);
  EXPECT_NE(a, b);
  EXPECT_EQ(std::filesystem::path(a).parent_path(), dir.path());
  EXPECT_EQ(fs.close(ha), kOk);
  EXPECT_EQ(fs.close(hb), kOk);
}

TEST(FaultyFileSystem, FailsTheKthCallAndWritesPastABudget) {
  test::ScratchDir dir;
  PosixFileSystem real;
  test::FaultyFileSystem fs(real);
  fs.fail_call(FileOp::write, 2);
  FileHandle h;
  ASSERT_EQ(fs.open(dir.file("f"), OpenMode::create, h), kOk);
  EXPECT_EQ(fs.write(h, "a", 1), kOk);
  EXPECT_EQ(fs.write(h, "b", 1), kFailed);
  EXPECT_EQ(fs.write(h, "c", 1), kOk);
  fs.clear_faults();
  fs.fail_writes_after(4);
  EXPECT_EQ(fs.write(h, "dd", 2), kOk);
  EXPECT_EQ(fs.write(h, "e", 1), kFailed);
  EXPECT_EQ(fs.open_handles(), 1u);
  EXPECT_EQ(fs.close(h), kOk);
  EXPECT_EQ(fs.open_handles(), 0u);
  EXPECT_EQ(dir.read("f"), (std::vector<unsigned char>{'a', 'c', 'd', 'd'}));
  // The last operations have counts of their own.
  fs.fail_call(FileOp::replace, 1);
  EXPECT_EQ(fs.replace(dir.file("f"), dir.file("g")), kFailed);
  EXPECT_EQ(fs.link(dir.file("f"), dir.file("g")), kOk);
  EXPECT_EQ(fs.calls(FileOp::replace), 1);
  EXPECT_EQ(fs.calls(FileOp::link), 1);
  EXPECT_EQ(fs.calls(FileOp::change_directory), 0);
}

}  // namespace
}  // namespace vrk
