// The buffered file sink over the file services, with refused writes, and
// the memory sink's budget.

#include "dxf/byte_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/faulty_file_system.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/status_printer.h"

namespace vrk {
namespace {

using test::FaultyFileSystem;
using test::ScratchDir;

struct FileFixture {
  ScratchDir dir;
  PosixFileSystem real;
  FaultyFileSystem files{real};
  FileHandle handle;
  bool closed = false;
  FileFixture() { EXPECT_EQ(files.open(dir.file("out.dxf"), OpenMode::create, handle), Status::ok); }
  ~FileFixture() {
    if (!closed) (void)files.close(handle);
  }
  std::string content() {
    closed = true;
    EXPECT_EQ(files.close(handle), Status::ok);
    auto b = dir.read("out.dxf");
    return std::string(b.begin(), b.end());
  }
};

// Pieces of every size around the buffer size, in order.
TEST(FileSink, KeepsTheOrderOfPiecesForEveryBufferSize) {
  for (std::size_t buffer : {std::size_t{0}, std::size_t{1}, std::size_t{16}, std::size_t{22}, std::size_t{1} << 16}) {
    FileFixture f;
    FileSink sink(f.files, f.handle, buffer);
    std::string expected;
    for (std::size_t i = 0; i < 200; ++i) {
      std::string piece(i % 23, static_cast<char>('a' + i % 26));
      ASSERT_EQ(sink.write(piece.data(), piece.size()), Status::ok);
      expected += piece;
    }
    ASSERT_EQ(sink.flush(), Status::ok);
    EXPECT_EQ(sink.pending(), 0u);
    EXPECT_EQ(f.content(), expected) << "buffer " << buffer;
  }
}

TEST(FileSink, WritesTheFileInLargePieces) {
  FileFixture f;
  FileSink sink(f.files, f.handle, 4096);
  const std::string group = "  0\r\nLINE\r\n";
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(sink.write(group.data(), group.size()), Status::ok);
  ASSERT_EQ(sink.flush(), Status::ok);
  EXPECT_LE(f.files.calls(FileOp::write), 3);
  EXPECT_EQ(f.files.bytes_written(), 11000u);
}

TEST(FileSink, FailureAtFlushIsAFailureAndTheLastWord) {
  FileFixture f;
  FileSink sink(f.files, f.handle, 64);
  ASSERT_EQ(sink.write("abc", 3), Status::ok);  // only buffered: nothing can fail yet
  f.files.fail_call(FileOp::write, 1);
  EXPECT_EQ(sink.flush(), Status::failed);
  EXPECT_TRUE(sink.failed());
  // The disk may have room again; the drawing is broken all the same.
  f.files.clear_faults();
  EXPECT_EQ(sink.write("d", 1), Status::failed);
  EXPECT_EQ(sink.flush(), Status::failed);
  EXPECT_EQ(f.files.bytes_written(), 0u);
  EXPECT_EQ(f.files.calls(FileOp::write), 1);
}

TEST(FileSink, FailureOfAnEarlierPieceShowsAtTheWriteThatSpills) {
  FileFixture f;
  FileSink sink(f.files, f.handle, 8);
  f.files.fail_writes_after(4);
  ASSERT_EQ(sink.write("12345", 5), Status::ok);
  EXPECT_EQ(sink.write("6789", 4), Status::failed);  // spills the first five bytes
  EXPECT_EQ(sink.write("x", 1), Status::failed);
  EXPECT_EQ(sink.flush(), Status::failed);
  EXPECT_EQ(f.files.bytes_written(), 0u);
}

TEST(FileSink, PieceLargerThanTheBufferFailsAsItself) {
  FileFixture f;
  FileSink sink(f.files, f.handle, 8);
  f.files.fail_writes_after(10);
  ASSERT_EQ(sink.write("ab", 2), Status::ok);
  EXPECT_EQ(sink.write("0123456789", 10), Status::failed);  // "ab" goes, then 10 more do not fit
  EXPECT_EQ(f.files.bytes_written(), 2u);
  EXPECT_EQ(f.content(), "ab");
}

// The bytes handed to the file go to the disk in steps while the drawing is
// made: each step once, in order, none beyond what was written.
TEST(FileSink, TellsTheFileSystemToWriteBackWhatItHasWritten) {
  class Hints final : public test::ForwardingFileSystem {
   public:
    using ForwardingFileSystem::ForwardingFileSystem;
    void start_writing_back(FileHandle h, std::uint64_t offset, std::uint64_t length) override {
      given.emplace_back(offset, length);
      ForwardingFileSystem::start_writing_back(h, offset, length);
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> given;
  };
  ScratchDir dir;
  PosixFileSystem real;
  Hints files(real);
  FileHandle h;
  ASSERT_EQ(files.open(dir.file("big.dxf"), OpenMode::create, h), Status::ok);
  const std::string piece(100000, 'x');
  std::uint64_t total = 0;
  {
    FileSink sink(files, h);
    for (int k = 0; k < 400; ++k) {
      ASSERT_EQ(sink.write(piece.data(), piece.size()), Status::ok);
      total += piece.size();
    }
    ASSERT_EQ(sink.flush(), Status::ok);
  }
  ASSERT_EQ(files.close(h), Status::ok);
  // 40 MB: two steps of at least 16 MB, the second from where the first ended.
  ASSERT_EQ(files.given.size(), 2u);
  EXPECT_EQ(files.given[0].first, 0u);
  EXPECT_GE(files.given[0].second, std::uint64_t{16} << 20);
  EXPECT_EQ(files.given[1].first, files.given[0].second);
  EXPECT_GE(files.given[1].second, std::uint64_t{16} << 20);
  EXPECT_LE(files.given[1].first + files.given[1].second, total);
  EXPECT_EQ(dir.read("big.dxf").size(), total);
}

TEST(MemorySink, RefusesThePieceThatPassesTheBudgetAndEverythingAfter) {
  MemorySink sink;
  sink.fail_after(5);
  ASSERT_EQ(sink.write("abc", 3), Status::ok);
  ASSERT_EQ(sink.write("de", 2), Status::ok);  // exactly up to the budget
  EXPECT_FALSE(sink.failed());
  EXPECT_EQ(sink.write("f", 1), Status::failed);
  EXPECT_TRUE(sink.failed());
  EXPECT_EQ(sink.write("", 0), Status::failed);
  EXPECT_EQ(std::string(sink.bytes().begin(), sink.bytes().end()), "abcde");
  EXPECT_EQ(sink.writes(), 2u);
  EXPECT_EQ(sink.writes_after_refusal(), 1u);
}

}  // namespace
}  // namespace vrk
