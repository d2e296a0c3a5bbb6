#pragma once
// Drawing into memory and reading the groups back, for the tests of dxf/.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "dxf/group_writer.h"
#include "tests/support/dxf_groups.h"

namespace vrk::test {

using DrawStep = std::function<WriteFailed(DxfWriter&)>;

inline std::vector<std::uint8_t> draw_bytes(const DrawStep& step, bool binary, bool windows_cyrillic = false) {
  MemorySink sink;
  OutputTarget target{binary, windows_cyrillic};
  DxfWriter w{sink, target};
  EXPECT_EQ(step(w), 0);
  return sink.bytes();
}

// The groups a step writes (binary: the values exactly as passed).
inline std::vector<DxfGroup> draw_groups(const DrawStep& step, bool binary = true) {
  static const std::string_view sentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};
  std::vector<std::uint8_t> bytes = draw_bytes(step, binary);
  // A step that does not begin a file writes bare binary groups.
  bool begun = bytes.size() >= sentinel.size() && std::equal(sentinel.begin(), sentinel.end(), bytes.begin());
  if (binary && !begun)
    bytes.insert(bytes.begin(), sentinel.begin(), sentinel.end());
  DxfDecoded d = decode_dxf(bytes);
  EXPECT_TRUE(d.ok) << d.error;
  return d.groups;
}

// Refuses the write at every byte of what the step writes: the step must say
// so, keep what came before the refused group and write nothing after it.
inline void expect_stops_at_every_failure(const DrawStep& step, bool binary) {
  const std::vector<std::uint8_t> full = draw_bytes(step, binary);
  OutputTarget target{binary, false};
  for (std::size_t k = 0; k < full.size(); ++k) {
    MemorySink sink;
    sink.fail_after(k);
    DxfWriter w{sink, target};
    ASSERT_EQ(step(w), 1) << "budget " << k;
    ASSERT_LE(sink.bytes().size(), k);
    ASSERT_TRUE(std::equal(sink.bytes().begin(), sink.bytes().end(), full.begin())) << "budget " << k;
    ASSERT_EQ(sink.writes_after_refusal(), 0u) << "budget " << k;
  }
}

}  // namespace vrk::test
