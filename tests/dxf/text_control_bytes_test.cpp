// Texts that hold control bytes -- an area name padded with zero bytes, a
// title that came with a line end -- still make well-formed groups.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dxf/byte_sink.h"
#include "dxf/group_writer.h"
#include "dxf/memory_sink.h"
#include "tests/support/status_printer.h"

namespace vrk {
namespace {

std::string written(std::string_view text, bool binary, bool windows_cyrillic) {
  MemorySink sink;
  OutputTarget target{binary, windows_cyrillic};
  DxfWriter w{sink, target};
  EXPECT_EQ(dxf_put_string(w, 1, text), Status::ok);
  return {sink.bytes().begin(), sink.bytes().end()};
}

TEST(TextControlBytes, AreWrittenAsBlanksInBothEncodings) {
  const std::string_view text("AB\r\nC\0\x1a\x1f\x7f\x80", 10);
  for (bool cyrillic : {false, true}) {
    const std::string tail = cyrillic ? "\x7f\xc0" : "\x7f\x80";
    EXPECT_EQ(written(text, false, cyrillic), "  1\r\nAB  C   " + tail + "\r\n") << cyrillic;
    EXPECT_EQ(written(text, true, cyrillic), std::string("\x01" "AB  C   ") + tail + std::string(1, '\0'))
        << cyrillic;
  }
  // The group keeps its length: one blank for each control byte.
  DxfGroupBytes g;
  ASSERT_TRUE(dxf_encode_string(OutputTarget{true, false}, 1, text, g));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.bytes), g.size),
            std::string("\x01" "AB  C   \x7f\x80") + std::string(1, '\0'));
}

}  // namespace
}  // namespace vrk
