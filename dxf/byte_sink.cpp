#include "dxf/byte_sink.h"

#include <algorithm>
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
  if (handed_ >= kWriteBackStep && handed_ + n > reserved_) {
    const std::uint64_t from = std::max(reserved_, handed_);
    reserved_ = std::max(from + kReserveStep, handed_ + n);
    files_.reserve_space(handle_, from, reserved_ - from);
  }
  if (vrk::failed(files_.write(handle_, bytes, n))) {
    failed_ = true;
    if (buffer_) set_used(0);
    return Status::failed;
  }
  // A drawing of gigabytes goes to the disk while it is made, not all at
  // the sync that ends it.
  handed_ += n;
  if (handed_ - hinted_ >= kWriteBackStep) {
    files_.start_writing_back(handle_, hinted_, handed_ - hinted_);
    hinted_ = handed_;
  }
  return Status::ok;
}

Status FileSink::write(const void* bytes, std::size_t n) {
  if (failed_) return Status::failed;
  if (n == 0) return Status::ok;
  if (n <= room()) {
    std::memcpy(free_bytes(), bytes, n);
    take(n);
    return Status::ok;
  }
  // The buffered bytes go first so that the file keeps the order of groups.
  if (vrk::failed(flush())) return Status::failed;
  if (n < capacity_) {
    std::memcpy(buffer_.get(), bytes, n);
    set_used(n);
    return Status::ok;
  }
  return write_through(bytes, n);
}

Status FileSink::flush() {
  if (failed_) return Status::failed;
  const std::size_t n = used();
  if (n == 0) return Status::ok;
  set_used(0);
  return write_through(buffer_.get(), n);
}

Status FileSink::finish() {
  if (vrk::failed(flush())) return Status::failed;
  // The file ends at its last byte, and so does its space on the disk.
  if (reserved_ > handed_ && vrk::failed(files_.truncate(handle_))) {
    failed_ = true;
    return Status::failed;
  }
  reserved_ = handed_;
  return Status::ok;
}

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
