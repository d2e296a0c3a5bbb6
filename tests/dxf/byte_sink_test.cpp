// The buffered file sink over the file services, with refused writes, and
// the memory sink's budget.

#include "dxf/byte_sink.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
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

// The hints the sink gives, and the calls around them, in order: "w" a
// write (with the end it reaches), "b" write back, "r" reserve, "t" the cut.
class Hints final : public test::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  Status write(FileHandle h, const void* b, std::size_t n) override {
    written += n;
    calls.push_back({'w', 0, written});
    return ForwardingFileSystem::write(h, b, n);
  }
  void start_writing_back(FileHandle h, std::uint64_t offset, std::uint64_t length) override {
    calls.push_back({'b', offset, length});
    ForwardingFileSystem::start_writing_back(h, offset, length);
  }
  void reserve_space(FileHandle h, std::uint64_t offset, std::uint64_t length) override {
    calls.push_back({'r', offset, length});
    ForwardingFileSystem::reserve_space(h, offset, length);
  }
  Status truncate(FileHandle h) override {
    calls.push_back({'t', 0, written});
    return ForwardingFileSystem::truncate(h);
  }
  struct Call {
    char kind;
    std::uint64_t offset, length;
  };
  std::vector<Call> of(char kind) const {
    std::vector<Call> r;
    for (const Call& c : calls)
      if (c.kind == kind) r.push_back(c);
    return r;
  }
  std::uint64_t written = 0;
  std::vector<Call> calls;
};

// A file on the disk, opened through the recorder.
struct HintedFile {
  ScratchDir dir;
  PosixFileSystem real;
  Hints files{real};
  FileHandle h;
  HintedFile() { EXPECT_EQ(files.open(dir.file("out.dxf"), OpenMode::create, h), Status::ok); }
  std::filesystem::path path() { return dir.file("out.dxf"); }
};

std::uint64_t disk_bytes(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(stat(p.c_str(), &st), 0);
  return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

// A drawing of 200 MB: the bytes handed to the file go to the disk in steps
// of 16 MB while it is made, each once, in order, none beyond what was
// written; after the first step the space is set aside ahead of the writes
// in steps of 64 MB, and the end cuts it after the last byte.
TEST(FileSink, WritesBackAndSetsSpaceAsideWhileTheDrawingGrows) {
  HintedFile f;
  Hints& files = f.files;
  const std::string piece(100000, 'x');
  std::uint64_t total = 0;
  std::uint64_t on_disk_before_end = 0;
  {
    FileSink sink(files, f.h);
    for (int k = 0; k < 2000; ++k) {
      ASSERT_EQ(sink.write(piece.data(), piece.size()), Status::ok);
      total += piece.size();
    }
    ASSERT_EQ(sink.flush(), Status::ok);
    on_disk_before_end = disk_bytes(f.path());
    ASSERT_EQ(sink.finish(), Status::ok);
  }
  ASSERT_EQ(files.close(f.h), Status::ok);
  EXPECT_EQ(std::filesystem::file_size(f.path()), total);

  const std::vector<Hints::Call> back = files.of('b');
  ASSERT_EQ(back.size(), total / (std::uint64_t{16} << 20));
  std::uint64_t at = 0;
  for (const Hints::Call& c : back) {
    EXPECT_EQ(c.offset, at);
    EXPECT_GE(c.length, std::uint64_t{16} << 20);
    at += c.length;
  }
  EXPECT_LE(at, total);

  // Each reservation follows the one before it and comes before the write
  // that needs it; none before the first 16 MB.
  std::uint64_t reserved = 0;
  bool first = true;
  for (const Hints::Call& c : files.calls) {
    if (c.kind == 'r') {
      if (first) {
        EXPECT_GE(c.offset, std::uint64_t{16} << 20);
      } else {
        EXPECT_EQ(c.offset, reserved);
      }
      first = false;
      EXPECT_GE(c.length, std::uint64_t{64} << 20);
      reserved = c.offset + c.length;
    } else if (c.kind == 'w' && c.length > (std::uint64_t{16} << 20) + (1 << 18)) {
      EXPECT_LE(c.length, reserved);
    }
  }
  EXPECT_GT(reserved, total);
  // The cut, once, after the last write.
  ASSERT_EQ(files.of('t').size(), 1u);
  EXPECT_EQ(files.calls.back().kind, 't');
  EXPECT_EQ(files.calls.back().length, total);
  // The space set aside is given back (where the file system sets any aside).
  if (on_disk_before_end > total + (std::uint64_t{1} << 20)) {
    EXPECT_LE(disk_bytes(f.path()), total + (std::uint64_t{1} << 20));
  }
}

// A small drawing gets neither hint, and no cut.
TEST(FileSink, SmallDrawingIsJustWritten) {
  HintedFile f;
  const std::string piece(100000, 'x');
  {
    FileSink sink(f.files, f.h);
    for (int k = 0; k < 100; ++k) ASSERT_EQ(sink.write(piece.data(), piece.size()), Status::ok);
    ASSERT_EQ(sink.finish(), Status::ok);
  }
  ASSERT_EQ(f.files.close(f.h), Status::ok);
  EXPECT_EQ(std::filesystem::file_size(f.path()), 10000000u);
  for (const Hints::Call& c : f.files.calls) EXPECT_EQ(c.kind, 'w');
}

// A refused cut at the end is a failed drawing, like a refused write.
TEST(FileSink, RefusedCutAtTheEndFailsTheDrawing) {
  FileFixture f;
  const std::string piece(1 << 20, 'x');
  FileSink sink(f.files, f.handle);
  for (int k = 0; k < 20; ++k) ASSERT_EQ(sink.write(piece.data(), piece.size()), Status::ok);
  f.files.fail_call(FileOp::truncate, 1);
  EXPECT_EQ(sink.finish(), Status::failed);
  EXPECT_TRUE(sink.failed());
  EXPECT_EQ(sink.write("a", 1), Status::failed);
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
