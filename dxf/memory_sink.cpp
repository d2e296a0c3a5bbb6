#include "dxf/memory_sink.h"

#include <cstdint>

namespace vrk {

Status MemorySink::write(const void* bytes, std::size_t n) {
  if (failed_) {
    ++refused_later_;
    return Status::failed;
  }
  if (budget_ != UINT64_MAX && data_.size() + n > budget_) {
    failed_ = true;
    return Status::failed;
  }
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  data_.insert(data_.end(), p, p + n);
  ++writes_;
  return Status::ok;
}

}  // namespace vrk
