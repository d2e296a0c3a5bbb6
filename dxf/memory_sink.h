#pragma once
// The sink of the tests: a drawing kept in memory.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/status.h"
#include "dxf/byte_sink.h"

namespace vrk {

// Keeps everything in memory.  Once it has refused a write it refuses every
// later one too, as a full disk does, and counts them: a writer that goes
// on after a failure shows in writes_after_refusal().
class MemorySink final : public ByteSink {
 public:
  Status write(const void* bytes, std::size_t n) override;
  // Refuse the write that would take the total past `bytes`; nothing of the
  // refused piece is kept.
  void fail_after(std::uint64_t bytes) { budget_ = bytes; }
  const std::vector<std::uint8_t>& bytes() const { return data_; }
  void clear() {
    data_.clear();
    failed_ = false;
    writes_ = refused_later_ = 0;
  }
  bool failed() const { return failed_; }
  // Write calls accepted so far (one per group from the group writer).
  std::size_t writes() const { return writes_; }
  std::size_t writes_after_refusal() const { return refused_later_; }

 private:
  std::vector<std::uint8_t> data_;
  std::uint64_t budget_ = UINT64_MAX;
  bool failed_ = false;
  std::size_t writes_ = 0;
  std::size_t refused_later_ = 0;
};

}  // namespace vrk
