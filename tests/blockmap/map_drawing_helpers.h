#pragma once
// Drawing map pieces into memory and reading the groups back.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "dxf/byte_sink.h"
#include "dxf/group_writer.h"
#include "tests/support/dxf_groups.h"

namespace vrk::test {

using MapStep = std::function<WriteFailed(DxfWriter&)>;

inline std::vector<std::uint8_t> map_bytes(const MapStep& step, bool binary) {
  MemorySink sink;
  OutputTarget target{binary, false};
  DxfWriter w{sink, target};
  EXPECT_EQ(step(w), 0);
  return sink.bytes();
}

// The groups of a step, written in binary form (values exactly as passed);
// a step that does not start the file gets the sentinel put in front.
inline std::vector<DxfGroup> map_groups(const MapStep& step) {
  std::vector<std::uint8_t> bytes = map_bytes(step, true);
  static const char kSentinel[] = "AutoCAD Binary DXF\r\n\x1a";
  if (bytes.size() < 22 || !std::equal(kSentinel, kSentinel + 21, bytes.begin()))
    bytes.insert(bytes.begin(), kSentinel, kSentinel + 22);
  DxfDecoded d = decode_dxf(bytes);
  EXPECT_TRUE(d.ok) << d.error;
  return d.groups;
}

// Refuses the write at byte positions all through what the step writes
// (every byte near both ends, a spread between): the step must report it,
// keep what came before and write nothing after it.
inline void expect_stops_at_failures(const MapStep& step, bool binary) {
  const std::vector<std::uint8_t> full = map_bytes(step, binary);
  OutputTarget target{binary, false};
  for (std::size_t k = 0; k < full.size();) {
    MemorySink sink;
    sink.fail_after(k);
    DxfWriter w{sink, target};
    ASSERT_EQ(step(w), 1) << "budget " << k;
    ASSERT_LE(sink.bytes().size(), k);
    ASSERT_TRUE(std::equal(sink.bytes().begin(), sink.bytes().end(), full.begin())) << "budget " << k;
    ASSERT_EQ(sink.writes_after_refusal(), 0u) << "budget " << k;
    k += (k < 600 || k + 600 > full.size()) ? 1 : 37;
  }
}

// The groups from `from` (index) up to but not including the first group
// equal to `until` after it.
inline std::vector<DxfGroup> groups_between(const std::vector<DxfGroup>& g, const DxfGroup& from,
                                            const DxfGroup& until) {
  auto b = std::find(g.begin(), g.end(), from);
  if (b == g.end()) return {};
  auto e = std::find(b + 1, g.end(), until);
  return {b, e};
}

}  // namespace vrk::test
