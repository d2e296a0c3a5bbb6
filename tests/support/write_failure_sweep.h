#pragma once
// The budgets of a failure sweep: a drawing run once into a recording sink
// gives the end of each of its writes (one write per group); refusing the
// write that passes each of these ends fails every group in turn, from the
// first to the last.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dxf/byte_sink.h"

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

}  // namespace vrk::test
