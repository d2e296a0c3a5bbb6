#include "dxf/byte_sink.h"

#include <cstring>

namespace vrk {

FileSink::FileSink(FileSystem& files, FileHandle handle, std::size_t buffer_size)
    : files_(files), handle_(handle) {
  if (buffer_size > 0) {
    buffer_ = try_allocate<std::uint8_t>(buffer_size);
    if (buffer_) capacity_ = buffer_size;
  }
  if (buffer_) set_used(0);
}

Status FileSink::write_through(const void* bytes, std::size_t n) {
  if (files_.write(handle_, bytes, n) != kOk) {
    failed_ = true;
    if (buffer_) set_used(0);
    return kFailed;
  }
  return kOk;
}

Status FileSink::write(const void* bytes, std::size_t n) {
  if (failed_) return kFailed;
  if (n == 0) return kOk;
  if (n <= room()) {
    std::memcpy(free_bytes(), bytes, n);
    take(n);
    return kOk;
  }
  // The buffered bytes go first so that the file keeps the order of groups.
  if (flush() != kOk) return kFailed;
  if (n < capacity_) {
    std::memcpy(buffer_.get(), bytes, n);
    set_used(n);
    return kOk;
  }
  return write_through(bytes, n);
}

Status FileSink::flush() {
  if (failed_) return kFailed;
  const std::size_t n = used();
  if (n == 0) return kOk;
  set_used(0);
  return write_through(buffer_.get(), n);
}

Status MemorySink::write(const void* bytes, std::size_t n) {
  if (failed_) {
    ++refused_later_;
    return kFailed;
  }
  if (budget_ != UINT64_MAX && data_.size() + n > budget_) {
    failed_ = true;
    return kFailed;
  }
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  data_.insert(data_.end(), p, p + n);
  ++writes_;
  return kOk;
}

}  // namespace vrk
