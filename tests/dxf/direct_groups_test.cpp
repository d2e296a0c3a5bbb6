// Groups encoded straight into the file sink's buffer, and constant groups
// encoded once: the same bytes as through write(), one hand-over per group.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dxf/byte_sink.h"
#include "dxf/file_sink.h"
#include "dxf/group_writer.h"
#include "dxf/memory_sink.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/status_printer.h"

namespace vrk {
namespace {

using test::FaultyFileSystem;
using test::ScratchDir;

// A run of groups of every kind and length, a long text among them.
Status some_groups(DxfWriter& w) {
  // At 300 bytes it is longer than four of the five buffers tried below, so its group cannot lie
  // whole in those.
  const std::string long_text(300, '\x8f');  // Cyrillic capital Ya in 866
  DxfGroupBytes vertex;
  // Encoded for the target of this very writer: the bytes differ between ASCII and binary, so a
  // group encoded once may be put only through a writer of the same encoding.
  if (!dxf_encode_string(w.target, 0, "VERTEX", vertex)) return Status::failed;
  DxfSequence s(w);
  // From k = 1 the code 90 values have seven digits or more, past the six columns of an ASCII
  // integer, so the overflow form is compared on both paths too. The long text comes at k = 0, 10,
  // 20 and 30, an empty one at the other steps.
  for (int k = 0; k < 40; ++k) {
    s.then([&](DxfWriter& d) { return dxf_put_group_bytes(d, vertex); })
        .text(8, k % 3 == 0 ? "ISO1" : "\x8f\xa0")
        .real(10, 12.5f * static_cast<float>(k) - 7)
        .real(20, -1.0e-7f * static_cast<float>(k + 1))
        .int16(62, static_cast<std::int16_t>(k - 20))
        .int32(90, 1234567 * k)
        .text(1, k % 10 == 0 ? std::string_view(long_text) : std::string_view());
  }
  return s.result();
}

std::string through_memory(const OutputTarget& target) {
  MemorySink memory;
  DxfWriter w{memory, target};
  // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void.
  EXPECT_EQ(some_groups(w), Status::ok);
  return std::string(memory.bytes().begin(), memory.bytes().end());
}

TEST(DirectGroups, FileSinkOfAnyBufferSizeGetsTheBytesOfTheMemorySink) {
  for (bool binary : {false, true})
    for (bool cyrillic : {false, true})
      // Buffers smaller than a group, about one group, and many groups.
      for (std::size_t buffer : {std::size_t{0}, std::size_t{7}, std::size_t{31}, std::size_t{64}, std::size_t{4096}}) {
        SCOPED_TRACE(testing::Message() << "binary " << binary << " cyrillic " << cyrillic << " buffer " << buffer);
        const OutputTarget target{binary, cyrillic};
        ScratchDir dir;
        PosixFileSystem files;
        FileHandle h;
        ASSERT_EQ(files.open(dir.file("out.dxf"), OpenMode::create, h), Status::ok);
        {
          // The ASCII run is 5188 bytes and outgrows even the 4096 buffer; the binary run is 2748
          // and fits it whole, so there the flush has to bring it to the file. The block ends the
          // sink before its handle is closed.
          FileSink sink(files, h, buffer);
          DxfWriter w{sink, target};
          ASSERT_EQ(some_groups(w), Status::ok);
          ASSERT_EQ(sink.flush(), Status::ok);
        }
        ASSERT_EQ(files.close(h), Status::ok);
        const auto bytes = dir.read("out.dxf");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), through_memory(target));
      }
}

TEST(DirectGroups, ConstantGroupsHaveTheBytesOfTheirGroup) {
  struct Case {
    bool binary;
    bool string;
    int code;
    std::string_view text;
    std::int16_t value;
    std::string_view bytes;
  };
  // The binary rows state their length because they hold NUL bytes: measured as a C string, the
  // one for VERTEX would be empty.
  const Case cases[] = {
      {false, true, 0, "VERTEX", 0, std::string_view("  0\r\nVERTEX\r\n")},
      {false, true, 8, "ISO3", 0, std::string_view("  8\r\nISO3\r\n")},
      {false, false, 62, {}, 5, std::string_view(" 62\r\n     5\r\n")},
      {true, true, 0, "VERTEX", 0, std::string_view("\0VERTEX\0", 8)},
      {true, false, 62, {}, 5, std::string_view("\x3e\x05\x00", 3)},
  };
  for (const Case& c : cases) {
    const OutputTarget target{c.binary, false};
    DxfGroupBytes g;
    ASSERT_TRUE(c.string ? dxf_encode_string(target, c.code, c.text, g) : dxf_encode_int16(target, c.code, c.value, g));
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(g.bytes), g.size), c.bytes);
    MemorySink memory;
    DxfWriter w{memory, target};
    ASSERT_EQ(dxf_put_group_bytes(w, g), Status::ok);
    EXPECT_EQ(memory.writes(), 1u);
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(memory.bytes().data()), memory.bytes().size()), c.bytes);
  }
  // Beyond the 32 bytes: not encoded.
  DxfGroupBytes g;
  // In ASCII the code line takes 5 bytes, the text 30 and its line end 2, 37 in all.
  EXPECT_FALSE(dxf_encode_string(OutputTarget{}, 1, std::string(30, 'A'), g));
  EXPECT_EQ(g.size, 0);
}

TEST(DirectGroups, AfterARefusedFileWriteNoGroupIsTaken) {
  ScratchDir dir;
  PosixFileSystem real;
  FaultyFileSystem files{real};
  FileHandle h;
  ASSERT_EQ(files.open(dir.file("out.dxf"), OpenMode::create, h), Status::ok);
  files.fail_call(FileOp::write, 1, true);
  FileSink sink(files, h, 64);
  const OutputTarget target{};
  DxfWriter w{sink, target};
  // The first groups fill the buffer; the one that does not fit makes the
  // refused flush, and from then on every group fails.
  Status written = Status::ok;
  int groups = 0;
  // The bound of 100 ends the loop should no write be refused.
  while (!failed(written) && groups < 100) {
    written = dxf_put_real(w, 10, 1.5f);
    ++groups;
  }
  EXPECT_EQ(written, Status::failed);
  // A real takes 22 bytes in ASCII: two make 44, a third would need 66 of the 64, so the third
  // call is the one that fails.
  EXPECT_EQ(groups, 64 / 22 + 1);
  EXPECT_EQ(sink.room(), 0u);
  // The 44 bytes that were waiting are dropped, not kept for another try; the empty file below
  // confirms it.
  EXPECT_EQ(sink.pending(), 0u);
  EXPECT_EQ(dxf_put_string(w, 0, "SEQEND"), Status::failed);
  EXPECT_EQ(dxf_put_int16(w, 62, 5), Status::failed);
  EXPECT_NE(sink.flush(), Status::ok);
  (void)files.close(h);
  EXPECT_TRUE(dir.read("out.dxf").empty());
}

}  // namespace
}  // namespace vrk
