#pragma once
// The budgets of a failure sweep: a drawing run once into a recording sink
// gives the end of each of its writes (one write per group); refusing the
// write that passes each of these ends fails every group in turn, from the
// first to the last.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dxf/byte_sink.h"
#include "dxf/memory_sink.h"

namespace vrk::test {

// Accepts everything and keeps where each write ended.
class RecordingSink final : public ByteSink {
 public:
  Status write(const void*, std::size_t n) override {
    total_ += n;
    ends_.push_back(total_);
    return Status::ok;
  }
  const std::vector<std::uint64_t>& ends() const { return ends_; }

 private:
  std::uint64_t total_ = 0;
  std::vector<std::uint64_t> ends_;
};

// Budgets for MemorySink::fail_after that refuse write 1, 2, ... n in turn
// (0, then the end of every write but the last), every stride-th one when
// stride > 1 -- but always the first and last 50.
inline std::vector<std::uint64_t> refuse_each_write(const std::vector<std::uint64_t>& ends, std::size_t stride = 1) {
  std::vector<std::uint64_t> budgets;
  const std::size_t n = ends.size();
  for (std::size_t k = 0; k < n; ++k) {
    if (stride > 1 && k >= 50 && k + 50 < n && k % stride != 0) continue;
    budgets.push_back(k == 0 ? 0 : ends[k - 1]);
  }
  return budgets;
}

// What a drawing refused by its sink at `budget` leaves: a failure, the
// bytes of the complete drawing `full` before the refusal and none after
// it, and the write-error box on the screen.  `Drawn` has the outcome, the
// bytes, the writes after the refusal and the text of the screen.
template <typename Drawn>
void expect_refused_drawing(const Drawn& d, std::uint64_t budget, const std::vector<std::uint8_t>& full) {
  EXPECT_EQ(d.outcome, Status::failed);
  EXPECT_LE(d.bytes.size(), budget);
  EXPECT_TRUE(std::equal(d.bytes.begin(), d.bytes.end(), full.begin()));
  EXPECT_EQ(d.writes_after_refusal, 0u);
  EXPECT_NE(d.screen.find("Write error !"), std::string::npos);
  EXPECT_NE(d.screen.find("Maybe, disk full"), std::string::npos);
}

}  // namespace vrk::test
