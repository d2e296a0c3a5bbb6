#include "base/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "tests/support/faulty_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/status_printer.h"

namespace vrk {
namespace {

TEST(PosixFileSystem, WriteReadSeekLength) {
  test::ScratchDir dir;
  PosixFileSystem fs;
  FileHandle h;
  ASSERT_EQ(fs.open(dir.file("a.bin"), OpenMode::create, h), Status::ok);
  ASSERT_EQ(fs.write(h, "hello", 5), Status::ok);
  std::uint64_t size = 0;
  ASSERT_EQ(fs.length(h, size), Status::ok);
  EXPECT_EQ(size, 5u);
  // The write left the position at 5. From 1 there are four bytes to the end, so asking for 8 is
  // ok with got = 4: a short read at the end of the file is told by the count, not by the status.
  ASSERT_EQ(fs.seek(h, 1), Status::ok);
  char buf[8] = {};
  std::size_t got = 0;
  ASSERT_EQ(fs.read(h, buf, 8, got), Status::ok);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(std::string(buf, got), "ello");
  ASSERT_EQ(fs.close(h), Status::ok);
}

TEST(PosixFileSystem, RenameNeverReplacesAnExistingFile) {
  test::ScratchDir dir;
  dir.write("a", {1});
  dir.write("b", {2});
  PosixFileSystem fs;
  EXPECT_TRUE(failed(fs.rename(dir.file("a"), dir.file("b"))));
  EXPECT_EQ(dir.read("b"), std::vector<unsigned char>{2});
  EXPECT_EQ(fs.rename(dir.file("a"), dir.file("c")), Status::ok);
  EXPECT_FALSE(dir.exists("a"));
  EXPECT_EQ(dir.read("c"), std::vector<unsigned char>{1});
}

TEST(PosixFileSystem, LinkAddsANameAndReplaceTakesAnExistingOne) {
  test::ScratchDir dir;
  dir.write("a", {1});
  dir.write("b", {2});
  PosixFileSystem fs;
  EXPECT_TRUE(failed(fs.link(dir.file("a"), dir.file("b"))));
  EXPECT_TRUE(failed(fs.link(dir.file("missing"), dir.file("c"))));
  ASSERT_EQ(fs.link(dir.file("a"), dir.file("c")), Status::ok);
  EXPECT_EQ(dir.read("a"), std::vector<unsigned char>{1});
  EXPECT_EQ(dir.read("c"), std::vector<unsigned char>{1});
  ASSERT_EQ(fs.replace(dir.file("b"), dir.file("a")), Status::ok);
  EXPECT_FALSE(dir.exists("b"));
  EXPECT_EQ(dir.read("a"), std::vector<unsigned char>{2});
  EXPECT_EQ(dir.read("c"), std::vector<unsigned char>{1});  // the other name keeps the replaced file
  ASSERT_EQ(fs.replace(dir.file("c"), dir.file("d")), Status::ok);  // a new name
  EXPECT_EQ(dir.read("d"), std::vector<unsigned char>{1});
  EXPECT_TRUE(failed(fs.replace(dir.file("c"), dir.file("e"))));
}

TEST(PosixFileSystem, CreateNewRefusesExistingAndScratchNeverWritesIntoAnotherFile) {
  test::ScratchDir dir;
  dir.write("x", {1});
  dir.write("y", {2});
  PosixFileSystem fs;
  FileHandle h;
  EXPECT_TRUE(failed(fs.open(dir.file("x"), OpenMode::create_new, h)));
  // "isol.tmp" as a symbolic link to x, then as a second name of y: each
  // time a new file takes the name, and x and y keep their bytes.
  ASSERT_EQ(symlink(dir.file("x").c_str(), dir.file("isol.tmp").c_str()), 0);
  ASSERT_EQ(fs.open(dir.file("isol.tmp"), OpenMode::scratch, h), Status::ok);
  ASSERT_EQ(fs.write(h, "new", 3), Status::ok);
  ASSERT_EQ(fs.close(h), Status::ok);
  ASSERT_EQ(std::filesystem::remove(dir.file("isol.tmp")), true);
  ASSERT_EQ(::link(dir.file("y").c_str(), dir.file("isol.tmp").c_str()), 0);
  ASSERT_EQ(fs.open(dir.file("isol.tmp"), OpenMode::scratch, h), Status::ok);
  ASSERT_EQ(fs.write(h, "new", 3), Status::ok);
  ASSERT_EQ(fs.close(h), Status::ok);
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
    EXPECT_TRUE(failed(fs.open(dir.file("pipe"), mode, h))) << static_cast<int>(mode);
    EXPECT_FALSE(h.is_open());
  }
  // Each failure carries its own cause.
  FileHandle h;
  const Status fifo = fs.open(dir.file("pipe"), OpenMode::read, h);
  const Status none = fs.open(dir.file("none"), OpenMode::read, h);
  const Status directory = fs.open(dir.path().string(), OpenMode::read, h);
  EXPECT_EQ(cause_text(fifo), "Not a regular file");
  EXPECT_EQ(cause_text(none), "No such file or directory");
  EXPECT_EQ(error_number(none), ENOENT);
  EXPECT_EQ(cause_text(directory), "Is a directory");
  EXPECT_EQ(status_code(directory), 1);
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
  ASSERT_EQ(fs.resolve(dir.file("sub/chain"), path), Status::ok);
  EXPECT_EQ(path, dir.file("sub/../target"));
  FileIdentity target, other;
  ASSERT_EQ(fs.identity(dir.file("target"), target), Status::ok);
  ASSERT_EQ(fs.identity(path, other), Status::ok);
  EXPECT_EQ(other, target);
  ASSERT_EQ(fs.resolve(dir.file("new"), path), Status::ok);  // a new file goes under its own name
  EXPECT_EQ(path, dir.file("new"));
  EXPECT_TRUE(failed(fs.resolve(dir.file("dangling"), path)));
  EXPECT_TRUE(failed(fs.resolve(dir.file("loop"), path)));
  ASSERT_EQ(fs.identity(dir.file("sub/chain"), other), Status::ok);
  EXPECT_EQ(other, target);
  ASSERT_EQ(fs.identity(dir.file("sub/../sub/rel"), other), Status::ok);
  EXPECT_EQ(other, target);
  ASSERT_EQ(fs.identity(dir.file("sub"), other), Status::ok);
  EXPECT_NE(other, target);
  // Nothing to look at: a failure, never a file.
  for (const char* missing : {"new", "dangling"}) EXPECT_TRUE(failed(fs.identity(dir.file(missing), other))) << missing;
}

TEST(PosixFileSystem, CopyModeAndSync) {
  test::ScratchDir dir;
  dir.write("a", {1});
  dir.write("b", {2});
  ASSERT_EQ(chmod(dir.file("a").c_str(), 0640), 0);
  PosixFileSystem fs;
  FileHandle h;
  ASSERT_EQ(fs.open(dir.file("b"), OpenMode::read_write, h), Status::ok);
  ASSERT_EQ(fs.copy_mode(dir.file("a"), h), Status::ok);
  EXPECT_EQ(std::filesystem::status(dir.file("b")).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  EXPECT_TRUE(failed(fs.copy_mode(dir.file("none"), h)));
  EXPECT_EQ(fs.sync(h), Status::ok);
  EXPECT_EQ(fs.close(h), Status::ok);
  EXPECT_EQ(fs.sync_directory(dir.path().string()), Status::ok);
  EXPECT_TRUE(failed(fs.sync_directory(dir.file("none"))));
}

TEST(PosixFileSystem, ListsRegularVisibleFilesSorted) {
  test::ScratchDir dir;
  dir.write("b.krg", {});
  dir.write("A.KRP", {});
  dir.write(".hidden", {});
  std::filesystem::create_directory(dir.path() / "sub");
  PosixFileSystem fs;
  std::vector<std::string> names;
  ASSERT_EQ(fs.list_files(dir.path().string(), names), Status::ok);
  // The files were made in the order b, A; byte order puts 'A' (0x41) before 'b' (0x62). The dot
  // file and the directory are left out.
  EXPECT_EQ(names, (std::vector<std::string>{"A.KRP", "b.krg"}));
}

TEST(PosixFileSystem, CreateUniqueInGivenDirectory) {
  test::ScratchDir dir;
  PosixFileSystem fs;
  std::string a, b;
  FileHandle ha, hb;
  ASSERT_EQ(fs.create_unique(dir.path().string(), a, ha), Status::ok);
  // The first file is still open and in place, so the second call has to find another name.
  ASSERT_EQ(fs.create_unique(dir.path().string(), b, hb), Status::ok);
  EXPECT_NE(a, b);
  EXPECT_EQ(std::filesystem::path(a).parent_path(), dir.path());
  EXPECT_EQ(fs.close(ha), Status::ok);
  EXPECT_EQ(fs.close(hb), Status::ok);
}

TEST(FaultyFileSystem, FailsTheKthCallAndWritesPastABudget) {
  test::ScratchDir dir;
  PosixFileSystem real;
  test::FaultyFileSystem fs(real);
  fs.fail_call(FileOp::write, 2);
  FileHandle h;
  ASSERT_EQ(fs.open(dir.file("f"), OpenMode::create, h), Status::ok);
  EXPECT_EQ(fs.write(h, "a", 1), Status::ok);
  EXPECT_TRUE(failed(fs.write(h, "b", 1)));
  EXPECT_EQ(fs.write(h, "c", 1), Status::ok);
  fs.clear_faults();
  fs.fail_writes_after(4);
  EXPECT_EQ(fs.write(h, "dd", 2), Status::ok);
  EXPECT_TRUE(failed(fs.write(h, "e", 1)));
  EXPECT_EQ(fs.open_handles(), 1u);
  EXPECT_EQ(fs.close(h), Status::ok);
  EXPECT_EQ(fs.open_handles(), 0u);
  EXPECT_EQ(dir.read("f"), (std::vector<unsigned char>{'a', 'c', 'd', 'd'}));
  // The last operations have counts of their own.
  fs.fail_call(FileOp::replace, 1);
  EXPECT_TRUE(failed(fs.replace(dir.file("f"), dir.file("g"))));
  EXPECT_EQ(fs.link(dir.file("f"), dir.file("g")), Status::ok);
  EXPECT_EQ(fs.calls(FileOp::replace), 1);
  EXPECT_EQ(fs.calls(FileOp::link), 1);
  EXPECT_EQ(fs.calls(FileOp::change_directory), 0);
}

// Names longer than the system takes in one call (PATH_MAX): every call
// walks to them a directory at a time, through links and "..", as the
// kernel resolves them; a component longer than any name is refused.
TEST(PosixFileSystem, NamesOfAnyLengthTheKernelCanWalk) {
  test::ScratchDir dir;
  std::string deep = dir.path().string();
  for (int i = 0; i < 4; ++i) deep += "/" + std::string(200, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  std::filesystem::create_directories(dir.path() / "d2" / "inner");
  ASSERT_EQ(symlink("d2/inner", dir.file("sub").c_str()), 0);
  std::string pad;
  while (pad.size() < 5000) pad += "./";
  const std::string far = deep + "/" + pad;           // the deep directory, over PATH_MAX
  const std::string beside = dir.file(pad + "sub/../");  // d2 as the kernel takes it
  ASSERT_GT(far.size(), static_cast<std::size_t>(PATH_MAX));
  PosixFileSystem fs;

  std::string temporary;
  FileHandle h;
  ASSERT_EQ(fs.create_unique(far, temporary, h), Status::ok);
  ASSERT_EQ(fs.write(h, "abc", 3), Status::ok);
  ASSERT_EQ(fs.close(h), Status::ok);
  ASSERT_EQ(fs.rename(temporary, far + "F"), Status::ok);
  EXPECT_TRUE(std::filesystem::exists(deep + "/F"));
  std::vector<std::string> names;
  ASSERT_EQ(fs.list_files(far, names), Status::ok);
  EXPECT_EQ(names, (std::vector<std::string>{"F"}));
  FileIdentity a, b;
  ASSERT_EQ(fs.identity(far + "F", a), Status::ok);
  ASSERT_EQ(fs.identity(deep + "/F", b), Status::ok);
  EXPECT_EQ(a, b);
  ASSERT_EQ(fs.link(far + "F", beside + "G"), Status::ok);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "d2" / "G"));
  ASSERT_EQ(fs.replace(beside + "G", far + "H"), Status::ok);
  ASSERT_EQ(symlink((deep + "/H").c_str(), dir.file("d2/L").c_str()), 0);
  std::string target;
  ASSERT_EQ(fs.resolve(beside + "L", target), Status::ok);
  EXPECT_EQ(target, deep + "/H");
  EXPECT_TRUE(fs.exists(far + "H"));
  ASSERT_EQ(fs.open(far + "H", OpenMode::read, h), Status::ok);
  ASSERT_EQ(fs.close(h), Status::ok);
  EXPECT_EQ(fs.sync_directory(far), Status::ok);
  ASSERT_EQ(fs.remove(far + "H"), Status::ok);
  EXPECT_FALSE(fs.exists(far + "H"));

  std::string home, there;
  ASSERT_EQ(fs.current_directory(home), Status::ok);
  ASSERT_EQ(fs.change_directory(far), Status::ok);
  ASSERT_EQ(fs.current_directory(there), Status::ok);
  EXPECT_EQ(there, deep);
  ASSERT_EQ(fs.change_directory(home), Status::ok);

  EXPECT_EQ(cause_text(fs.open(far + std::string(300, 'x'), OpenMode::create, h)), "File name too long");
  EXPECT_EQ(cause_text(fs.open(dir.file(pad + std::string(5000, 'y') + "/F"), OpenMode::read, h)), "File name too long");
}

// Only the real file system has a cache to steer: it is its own large-file
// writer, a wrapper hands on its inner one, a file system in memory has none.
TEST(FileSystemWrapper, HandsOnTheLargeFileWriterOfTheFileSystemItWraps) {
  PosixFileSystem real;
  EXPECT_EQ(real.large_file_writer(), static_cast<LargeFileWriter*>(&real));
  test::FaultyFileSystem faulty(real);
  EXPECT_EQ(faulty.large_file_writer(), static_cast<LargeFileWriter*>(&real));
  EXPECT_FALSE(faulty.serves_threads());
  test::MemoryFileSystem memory;
  test::FaultyFileSystem over_memory(memory);
  EXPECT_EQ(over_memory.large_file_writer(), nullptr);
}

}  // namespace
}  // namespace vrk
