// The buffered file sink over the file services, with refused writes, and
// the memory sink's budget.

#include "dxf/byte_sink.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dxf/file_sink.h"
#include "dxf/memory_sink.h"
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

// The calls the sink makes, in order: "w" a write (from the offset it
// begins at, its length), "b" write back, "r" reserve, "t" the cut (at the
// offset reached), "d" writes past the cache turned on (length 1) or off
// (length 0), "s" a seek.  The writes past the cache come from the sink's
// own thread, one call at a time, while the caller's thread makes no call.
class Hints final : public test::ForwardingFileSystem, public LargeFileWriter {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  LargeFileWriter* large_file_writer() override { return this; }
  struct Call {
    char kind;
    std::uint64_t offset, length;
    bool direct = false;          // a write while past the cache
    bool whole_blocks = false;    // from an address and of a length of whole blocks
  };
  bool allow_direct = true;
  // What the cache takes in: past it (and past 16 MB) the sink turns to
  // writes past the cache.
  std::uint64_t cache = std::uint64_t{16} << 20;
  std::uint64_t cache_takes() const override { return cache; }
  int refuse_direct_writes = 0;  // refused without a byte written
  // Every write refused once this many have gone past the cache.
  int refuse_after_direct_writes = -1;

  Status write(FileHandle h, const void* b, std::size_t n) override {
    Call c{'w', at, n, direct, reinterpret_cast<std::uintptr_t>(b) % kDirectBlock == 0 && n % kDirectBlock == 0};
    calls.push_back(c);
    if (direct && refuse_direct_writes > 0) {
      --refuse_direct_writes;
      return Status::failed;
    }
    if (refuse_after_direct_writes >= 0 && went_direct && direct_writes >= refuse_after_direct_writes)
      return Status::failed;
    if (direct) ++direct_writes;
    at += n;
    return ForwardingFileSystem::write(h, b, n);
  }
  Status seek(FileHandle h, std::uint64_t offset) override {
    calls.push_back({'s', offset, 0});
    at = offset;
    return ForwardingFileSystem::seek(h, offset);
  }
  Status set_direct(FileHandle h, bool on) override {
    calls.push_back({'d', at, on ? 1u : 0u});
    if (on && !allow_direct) return Status::failed;
    const Status s = inner_.large_file_writer()->set_direct(h, on);
    if (!failed(s)) direct = on;
    went_direct = went_direct || direct;
    return s;
  }
  void start_writing_back(FileHandle h, std::uint64_t offset, std::uint64_t length) override {
    calls.push_back({'b', offset, length});
    inner_.large_file_writer()->start_writing_back(h, offset, length);
  }
  void reserve_space(FileHandle h, std::uint64_t offset, std::uint64_t length) override {
    calls.push_back({'r', offset, length});
    inner_.large_file_writer()->reserve_space(h, offset, length);
  }
  Status truncate(FileHandle h) override {
    calls.push_back({'t', at, 0});
    return ForwardingFileSystem::truncate(h);
  }
  std::vector<Call> of(char kind) const {
    std::vector<Call> r;
    for (const Call& c : calls)
      if (c.kind == kind) r.push_back(c);
    return r;
  }
  std::uint64_t at = 0;
  bool direct = false, went_direct = false;
  int direct_writes = 0;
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
  // Whether this disk takes writes past its cache at all.
  bool disk_goes_direct() {
    if (failed(real.set_direct(h, true))) return false;
    EXPECT_EQ(real.set_direct(h, false), Status::ok);
    return true;
  }
};

std::uint64_t disk_bytes(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(stat(p.c_str(), &st), 0);
  return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

// Pieces of many lengths, and the bytes they make: every byte tells where
// it stands, so that a byte out of place or lost shows.
struct Drawing {
  std::string bytes;
  std::vector<std::size_t> pieces;
  explicit Drawing(std::size_t total, std::size_t most = 300000) {
    std::uint32_t x = 12345;
    while (bytes.size() < total) {
      x = x * 1103515245u + 12345u;
      const std::size_t n = std::min<std::size_t>(total - bytes.size(), 1 + (x >> 8) % most);
      pieces.push_back(n);
      for (std::size_t k = 0; k < n; ++k) bytes.push_back(static_cast<char>((bytes.size() * 131 + (bytes.size() >> 12)) & 0xff));
    }
  }
  // Every piece into the sink; the status of the first refused, else ok.
  Status into(FileSink& sink) const {
    std::size_t at = 0;
    for (std::size_t n : pieces) {
      if (failed(sink.write(bytes.data() + at, n))) return Status::failed;
      at += n;
    }
    return Status::ok;
  }
};

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where the disk takes no writes past its cache: a drawing of 200 MB goes
// through the cache, and the bytes handed to the file go to the disk in
// steps of 16 MB while it is made, each once, in order, none beyond what was
// written; after the first step the space is set aside ahead of the writes
// in steps of 64 MB, and the end cuts it after the last byte.
TEST(FileSink, WritesBackAndSetsSpaceAsideWhileTheDrawingGrows) {
  HintedFile f;
  Hints& files = f.files;
  files.allow_direct = false;
  const std::string piece(100000, 'x');
  std::uint64_t total = 0;
  std::uint64_t on_disk_before_end = 0;
  {
    FileSink sink(files, f.h);
    for (int k = 0; k < 2000; ++k) {
      ASSERT_EQ(sink.write(piece.data(), piece.size()), Status::ok);
      total += piece.size();
    }
    EXPECT_FALSE(sink.direct());
    ASSERT_EQ(sink.flush(), Status::ok);
    on_disk_before_end = disk_bytes(f.path());
    ASSERT_EQ(sink.finish(), Status::ok);
  }
  ASSERT_EQ(files.close(f.h), Status::ok);
  EXPECT_EQ(std::filesystem::file_size(f.path()), total);
  // Asked once, at the first step.
  ASSERT_EQ(files.of('d').size(), 1u);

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
    } else if (c.kind == 'w' && c.offset > (std::uint64_t{16} << 20)) {
      EXPECT_LE(c.offset + c.length, reserved);
    }
  }
  EXPECT_GT(reserved, total);
  // The cut, once, after the last write.
  ASSERT_EQ(files.of('t').size(), 1u);
  EXPECT_EQ(files.calls.back().kind, 't');
  EXPECT_EQ(files.calls.back().offset, total);
  // The space set aside is given back (where the file system sets any aside).
  if (on_disk_before_end > total + (std::uint64_t{1} << 20)) {
    EXPECT_LE(disk_bytes(f.path()), total + (std::uint64_t{1} << 20));
  }
}

// A file system that serves threads: the hints come from the sink's own
// thread while the caller writes on.  Each hint notes its thread and the
// bytes written by then, and may take a while, as the kernel's does.
class ThreadedHints final : public test::ForwardingFileSystem, public LargeFileWriter {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  LargeFileWriter* large_file_writer() override { return this; }
  struct Hint {
    std::uint64_t offset, length, written;
    std::thread::id thread;
  };
  bool serves_threads() const override { return true; }
  Status set_direct(FileHandle, bool) override { return Status::failed; }
  void reserve_space(FileHandle h, std::uint64_t offset, std::uint64_t length) override {
    inner_.large_file_writer()->reserve_space(h, offset, length);
  }
  std::uint64_t cache_takes() const override { return inner_.large_file_writer()->cache_takes(); }
  Status write(FileHandle h, const void* b, std::size_t n) override {
    std::lock_guard<std::mutex> hold(lock);
    if (written + n > refuse_beyond) return Status::failed;
    written += n;
    return ForwardingFileSystem::write(h, b, n);
  }
  void start_writing_back(FileHandle h, std::uint64_t offset, std::uint64_t length) override {
    {
      std::lock_guard<std::mutex> hold(lock);
      ++under_way;
      hints.push_back({offset, length, written, std::this_thread::get_id()});
    }
    std::this_thread::sleep_for(delay);
    inner_.large_file_writer()->start_writing_back(h, offset, length);
    std::lock_guard<std::mutex> hold(lock);
    --under_way;
  }
  // What the caller sees once a call of the sink has returned.
  std::pair<std::size_t, int> hints_and_under_way() {
    std::lock_guard<std::mutex> hold(lock);
    return {hints.size(), under_way};
  }
  std::chrono::milliseconds delay{2};
  std::uint64_t refuse_beyond = UINT64_MAX;
  std::mutex lock;
  std::uint64_t written = 0;
  int under_way = 0;
  std::vector<Hint> hints;
};

// The hints of a drawing of 200 MB: from a thread other than the caller's,
// in order, each of bytes written before it, and all of them ended when
// flush() returns, with none after it.
TEST(FileSink, HintsComeFromTheSinksThreadAndEndByTheFlush) {
  ScratchDir dir;
  PosixFileSystem real;
  ThreadedHints files{real};
  FileHandle h;
  ASSERT_EQ(files.open(dir.file("out.dxf"), OpenMode::create, h), Status::ok);
  const Drawing d(std::size_t{200} << 20);
  {
    FileSink sink(files, h);
    ASSERT_EQ(d.into(sink), Status::ok);
    ASSERT_EQ(sink.finish(), Status::ok);
    const auto [count, under_way] = files.hints_and_under_way();
    EXPECT_EQ(under_way, 0);
    EXPECT_EQ(count, d.bytes.size() / (std::size_t{16} << 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(files.hints_and_under_way().first, count);
  }
  ASSERT_EQ(files.close(h), Status::ok);
  EXPECT_TRUE(read_all(dir.file("out.dxf")) == d.bytes);
  std::uint64_t at = 0;
  for (const ThreadedHints::Hint& c : files.hints) {
    EXPECT_NE(c.thread, std::this_thread::get_id());
    EXPECT_EQ(c.offset, at);
    EXPECT_GE(c.length, std::uint64_t{16} << 20);
    EXPECT_LE(c.offset + c.length, c.written);
    at += c.length;
  }
}

// A refused write returns only once the hint under way has ended, and no
// hint begins after it: the caller may close the handle at once.
TEST(FileSink, RefusedWriteWaitsForTheHintUnderWay) {
  ScratchDir dir;
  PosixFileSystem real;
  ThreadedHints files{real};
  files.delay = std::chrono::milliseconds(50);
  files.refuse_beyond = std::uint64_t{40} << 20;
  FileHandle h;
  ASSERT_EQ(files.open(dir.file("out.dxf"), OpenMode::create, h), Status::ok);
  const Drawing d(std::size_t{60} << 20);
  FileSink sink(files, h);
  EXPECT_EQ(d.into(sink), Status::failed);
  const auto [count, under_way] = files.hints_and_under_way();
  EXPECT_EQ(under_way, 0);
  EXPECT_GE(count, 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(files.hints_and_under_way().first, count);
  EXPECT_EQ(sink.flush(), Status::failed);
  ASSERT_EQ(files.close(h), Status::ok);
}

// Past the first 16 MB the writes go past the cache: whole blocks from a
// block's start, each at a block's offset, the space set aside ahead of
// them; the last part of a block through the cache again at the end.  The
// file holds every byte in its place.
TEST(FileSink, LargeDrawingGoesPastTheCacheInWholeBlocks) {
  HintedFile f;
  if (!f.disk_goes_direct()) GTEST_SKIP() << "the scratch directory's disk takes no writes past its cache";
  const Drawing d((std::size_t{60} << 20) + 12345);
  {
    FileSink sink(f.files, f.h);
    ASSERT_EQ(d.into(sink), Status::ok);
    EXPECT_TRUE(sink.direct());
    ASSERT_EQ(sink.finish(), Status::ok);
    EXPECT_FALSE(sink.direct());
  }
  ASSERT_EQ(f.files.close(f.h), Status::ok);
  EXPECT_TRUE(read_all(f.path()) == d.bytes);

  const std::vector<Hints::Call> turned = f.files.of('d');
  ASSERT_EQ(turned.size(), 2u);
  EXPECT_EQ(turned[0].length, 1u);
  EXPECT_GE(turned[0].offset, std::uint64_t{16} << 20);
  EXPECT_EQ(turned[0].offset % kDirectBlock, 0u);
  EXPECT_EQ(turned[1].length, 0u);
  std::uint64_t past_cache = 0, reserved = 0;
  for (const Hints::Call& c : f.files.calls) {
    if (c.kind == 'r') reserved = c.offset + c.length;
    if (c.kind != 'w' || !c.direct) continue;
    EXPECT_TRUE(c.whole_blocks) << c.offset;
    EXPECT_EQ(c.offset % kDirectBlock, 0u) << c.offset;
    EXPECT_LE(c.offset + c.length, reserved) << c.offset;
    past_cache += c.length;
  }
  EXPECT_GT(past_cache, std::uint64_t{40} << 20);
  // Nothing to write back past the cache: the hints end where it begins.
  for (const Hints::Call& c : f.files.of('b')) EXPECT_LE(c.offset + c.length, turned[0].offset);
  const std::vector<Hints::Call> writes = f.files.of('w');
  EXPECT_FALSE(writes.back().direct);
  EXPECT_LT(writes.back().length, kDirectBlock);
}

// A disk that takes the setting and then refuses a write past the cache:
// the same bytes again through the cache, from where they begin, and the
// rest of the drawing that way; every byte in its place.
TEST(FileSink, RefusedWritePastTheCacheGoesThroughItInstead) {
  HintedFile f;
  if (!f.disk_goes_direct()) GTEST_SKIP() << "the scratch directory's disk takes no writes past its cache";
  f.files.refuse_direct_writes = 1;
  const Drawing d((std::size_t{30} << 20) + 777);
  {
    FileSink sink(f.files, f.h);
    ASSERT_EQ(d.into(sink), Status::ok);
    ASSERT_EQ(sink.finish(), Status::ok);
  }
  ASSERT_EQ(f.files.close(f.h), Status::ok);
  EXPECT_TRUE(read_all(f.path()) == d.bytes);
  const std::vector<Hints::Call> seeks = f.files.of('s');
  ASSERT_EQ(seeks.size(), 1u);
  EXPECT_EQ(seeks[0].offset % kDirectBlock, 0u);
  for (const Hints::Call& c : f.files.of('w')) {
    if (c.offset > seeks[0].offset) {
      EXPECT_FALSE(c.direct) << c.offset;
    }
  }
}

// A write refused past the cache fails the drawing at the next write or at
// the flush, and nothing is written after it; a sink that goes away
// without a flush waits for the write under way and drops the rest.
TEST(FileSink, FailurePastTheCacheIsTheLastWord) {
  // 60 MB: three writes past the cache (of 16, 16 and 12 MB), the last at
  // the flush.
  for (int refused_after : {0, 1, 2}) {
    SCOPED_TRACE(refused_after);
    HintedFile f;
    if (!f.disk_goes_direct()) GTEST_SKIP() << "the scratch directory's disk takes no writes past its cache";
    f.files.refuse_after_direct_writes = refused_after;
    const Drawing d(std::size_t{60} << 20);
    FileSink sink(f.files, f.h);
    const Status made = d.into(sink);
    const Status flushed = failed(made) ? Status::failed : sink.flush();
    EXPECT_TRUE(failed(made) || failed(flushed));
    EXPECT_TRUE(sink.failed());
    EXPECT_EQ(sink.write("a", 1), Status::failed);
    EXPECT_EQ(sink.flush(), Status::failed);
    EXPECT_EQ(f.files.direct_writes, refused_after);
    // After the refused write only its second try through the cache.
    const std::vector<Hints::Call>& calls = f.files.calls;
    std::size_t refused = 0;
    for (int seen = -1; refused < calls.size(); ++refused) {
      if (calls[refused].kind == 'w' && calls[refused].direct) ++seen;
      if (seen == refused_after) break;
    }
    ASSERT_LT(refused, calls.size());
    std::vector<char> after;
    for (std::size_t k = refused + 1; k < calls.size(); ++k) after.push_back(calls[k].kind);
    EXPECT_EQ(std::string(after.begin(), after.end()).substr(0, 3), "dsw");
    EXPECT_EQ(std::count(after.begin(), after.end(), 'w'), 1);
  }
  for (std::size_t total : {std::size_t{20} << 20, std::size_t{50} << 20}) {
    HintedFile f;
    const Drawing d(total);
    {
      FileSink sink(f.files, f.h);
      ASSERT_EQ(d.into(sink), Status::ok);
    }
    const std::size_t calls = f.files.calls.size();
    ASSERT_EQ(f.files.close(f.h), Status::ok);
    EXPECT_EQ(f.files.calls.size(), calls);
    EXPECT_LE(std::filesystem::file_size(f.path()), total);
  }
}

// The same bytes past the cache as through it, wherever the drawing ends
// against the threshold (16 MB here), the buffers of whole blocks (16 MB)
// and a block, and for pieces larger than a buffer.
TEST(FileSink, PastTheCacheAndThroughItTheBytesAreTheSame) {
  constexpr std::size_t MB = std::size_t{1} << 20;
  struct Case {
    std::size_t total, most;
  };
  const Case cases[] = {
      {16 * MB - 1, 300000},         {16 * MB + 1, 300000},       {32 * MB - 1, 300000},
      {32 * MB, 300000},             {32 * MB + 1, 300000},       {32 * MB + kDirectBlock, 300000},
      {48 * MB + kDirectBlock - 1, 300000}, {40 * MB + 3, 40 * MB + 3}, {40 * MB, 17 * MB},
  };
  for (const Case& c : cases) {
    const Drawing d(c.total, c.most);
    for (const bool allow : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.total << " bytes, pieces of at most " << c.most << (allow ? ", past the cache" : ""));
      HintedFile f;
      if (allow && !f.disk_goes_direct()) GTEST_SKIP() << "the scratch directory's disk takes no writes past its cache";
      f.files.allow_direct = allow;
      {
        FileSink sink(f.files, f.h);
        ASSERT_EQ(d.into(sink), Status::ok);
        ASSERT_EQ(sink.finish(), Status::ok);
        EXPECT_FALSE(sink.direct());
      }
      ASSERT_EQ(f.files.close(f.h), Status::ok);
      EXPECT_TRUE(read_all(f.path()) == d.bytes);
      if (allow && c.total >= 20 * MB) {
        EXPECT_FALSE(f.files.of('d').empty());
      }
      for (const Hints::Call& w : f.files.of('w')) {
        if (w.direct) {
          EXPECT_TRUE(w.whole_blocks) << w.offset;
        }
      }
    }
  }
}

// A drawing the cache takes in stays in it; a larger one goes past it from
// where the cache would make it wait, at a block's start.
TEST(FileSink, OnlyADrawingLargerThanTheCacheTakesGoesPastIt) {
  for (const std::size_t total : {std::size_t{30} << 20, std::size_t{60} << 20}) {
    SCOPED_TRACE(total);
    HintedFile f;
    if (!f.disk_goes_direct()) GTEST_SKIP() << "the scratch directory's disk takes no writes past its cache";
    f.files.cache = std::uint64_t{40} << 20;
    const Drawing d(total + 999);
    {
      FileSink sink(f.files, f.h);
      ASSERT_EQ(d.into(sink), Status::ok);
      EXPECT_EQ(sink.direct(), total > f.files.cache);
      ASSERT_EQ(sink.finish(), Status::ok);
    }
    ASSERT_EQ(f.files.close(f.h), Status::ok);
    EXPECT_TRUE(read_all(f.path()) == d.bytes);
    const std::vector<Hints::Call> turned = f.files.of('d');
    if (total < f.files.cache) {
      EXPECT_TRUE(turned.empty());
    } else {
      ASSERT_FALSE(turned.empty());
      EXPECT_GE(turned[0].offset, f.files.cache);
      EXPECT_LT(turned[0].offset, f.files.cache + (std::uint64_t{1} << 20));
      EXPECT_EQ(turned[0].offset % kDirectBlock, 0u);
    }
  }
  // The real file system's figure: a part of a machine's memory, and never
  // so much that a drawing of gigabytes waits for its copy in the cache.
  PosixFileSystem real;
  EXPECT_GE(real.cache_takes(), std::uint64_t{1} << 20);
  EXPECT_LE(real.cache_takes(), std::uint64_t{64} << 20);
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
