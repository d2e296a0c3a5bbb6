#pragma once
// Drawing steps into memory and reading the groups back, for every drawing
// test: the groups of a step, and a refused write at byte after byte of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "dxf/byte_sink.h"
#include "dxf/group_writer.h"
#include "dxf/memory_sink.h"
#include "tests/support/dxf_groups.h"
#include "tests/support/status_printer.h"

namespace vrk::test {

using DrawStep = std::function<Status(DxfWriter&)>;

inline std::vector<std::uint8_t> draw_bytes(const DrawStep& step, bool binary, bool windows_cyrillic = false) {
  MemorySink sink;
  OutputTarget target{binary, windows_cyrillic};
  DxfWriter w{sink, target};
  EXPECT_EQ(step(w), Status::ok);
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

// Refuses the write at byte positions all through what the step writes: the
// step must say so, keep what came before the refused group and write
// nothing after it.  With a stride above 1, long steps are tried at every
// byte of their first and last 600 and at every stride-th byte between.
inline void expect_stops_at_failures(const DrawStep& step, bool binary, std::size_t stride = 1) {
  const std::vector<std::uint8_t> full = draw_bytes(step, binary);
  OutputTarget target{binary, false};
  for (std::size_t k = 0; k < full.size(); k += (k < 600 || k + 600 > full.size()) ? 1 : stride) {
    MemorySink sink;
    sink.fail_after(k);
    DxfWriter w{sink, target};
    ASSERT_EQ(step(w), Status::failed) << "budget " << k;
    ASSERT_LE(sink.bytes().size(), k);
    ASSERT_TRUE(std::equal(sink.bytes().begin(), sink.bytes().end(), full.begin())) << "budget " << k;
    ASSERT_EQ(sink.writes_after_refusal(), 0u) << "budget " << k;
  }
}

// The groups from the first one equal to `from` up to, not including, the
// first one equal to `until` after it.
inline std::vector<DxfGroup> groups_between(const std::vector<DxfGroup>& g, const DxfGroup& from,
                                            const DxfGroup& until) {
  auto b = std::find(g.begin(), g.end(), from);
  if (b == g.end()) return {};
  auto e = std::find(b + 1, g.end(), until);
  return {b, e};
}

}  // namespace vrk::test
