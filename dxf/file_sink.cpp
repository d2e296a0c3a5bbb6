#include "dxf/file_sink.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dxf/direct_writes.h"
#include "dxf/write_back_hints.h"

namespace vrk {

FileSink::FileSink(FileSystem& files, FileHandle handle, std::size_t buffer_size)
    : files_(files),
      large_(files.large_file_writer()),
      handle_(handle),
      direct_from_(large_ != nullptr ? large_->cache_takes() : UINT64_MAX) {
  if (buffer_size > 0) {
    buffer_ = try_allocate<std::uint8_t>(buffer_size);
    if (buffer_) {
      base_ = buffer_.get();
      capacity_ = buffer_size_ = buffer_size;
    }
  }
  if (base_ != nullptr) set_used(0);
}

FileSink::~FileSink() = default;

void FileSink::hint_written_back(std::uint64_t offset, std::uint64_t length) {
  if (large_ == nullptr) return;
  if (!hints_tried_) {
    hints_tried_ = true;
    if (files_.serves_threads()) {
      // Without the memory for a thread the hints are given from this one.
      Owned<WriteBackHints> hints = try_make<WriteBackHints>(*large_, handle_);
      if (hints != nullptr && hints->start()) hints_ = std::move(hints);
    }
  }
  if (hints_ != nullptr) {
    hints_->give({offset, length});
  } else {
    large_->start_writing_back(handle_, offset, length);
  }
}

Status FileSink::failure(Status cause) {
  if (!failed_) error_ = vrk::failed(cause) ? cause : Status::failed;
  failed_ = true;
  if (base_ != nullptr) set_used(0);
  if (hints_ != nullptr) hints_->idle();
  return error_;
}

void FileSink::reserve_ahead(std::size_t n) {
  if (handed_ < kWriteBackStep || handed_ + n <= reserved_) return;
  const std::uint64_t from = std::max(reserved_, handed_);
  reserved_ = std::max(from + kReserveStep, handed_ + n);
  if (large_ != nullptr) large_->reserve_space(handle_, from, reserved_ - from);
}

Status FileSink::write_buffered(const std::uint8_t* bytes, std::size_t n) {
  if (n == 0) return Status::ok;
  reserve_ahead(n);
  if (const Status s = files_.write(handle_, bytes, n); vrk::failed(s)) return failure(s);
  // A drawing of gigabytes goes to the disk while it is made, not all at
  // the sync that ends it.
  handed_ += n;
  if (handed_ - hinted_ >= kWriteBackStep) {
    hint_written_back(hinted_, handed_ - hinted_);
    hinted_ = handed_;
  }
  return Status::ok;
}

bool FileSink::go_direct() {
  direct_tried_ = true;
  // Without the memory for the buffers and their thread the drawing goes
  // on through the cache.
  Owned<DirectWrites> writes = try_make<DirectWrites>(write_direct, this);
  if (large_ == nullptr || writes == nullptr || !writes->start(kDirectBuffer) || vrk::failed(large_->set_direct(handle_, true)))
    return false;
  direct_writes_ = std::move(writes);
  base_ = direct_writes_->take_free();
  capacity_ = kDirectBuffer;
  direct_ = true;
  set_used(0);
  return true;
}

Status FileSink::write_direct(void* context, const std::uint8_t* bytes, std::size_t n) {
  FileSink& sink = *static_cast<FileSink*>(context);
  sink.reserve_ahead(n);
  if (vrk::failed(sink.files_.write(sink.handle_, bytes, n))) {
    // A file system may take the setting and still refuse such writes: the
    // same bytes once more through the system's cache, from where they
    // begin, and the rest of the drawing that way too (any write may go
    // through the cache).
    Status s = sink.large_->set_direct(sink.handle_, false);
    if (!vrk::failed(s)) s = sink.files_.seek(sink.handle_, sink.handed_);
    if (!vrk::failed(s)) s = sink.files_.write(sink.handle_, bytes, n);
    if (vrk::failed(s)) return s;
  }
  sink.handed_ += n;
  // Nothing waits in the cache to be written back.
  sink.hinted_ = sink.handed_;
  return Status::ok;
}

Status FileSink::put_direct(const std::uint8_t* bytes, std::size_t n) {
  return fill_room(bytes, n, [this](std::size_t) { return drain(); });
}

Status FileSink::write_through(const void* bytes, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  if (!direct_tried_ && handed_ >= std::max(kWriteBackStep, direct_from_)) {
    // The writes past the cache begin at a block's start.
    const std::size_t to_block = static_cast<std::size_t>((kDirectBlock - handed_ % kDirectBlock) % kDirectBlock);
    if (to_block <= n) {
      if (const Status s = write_buffered(p, to_block); vrk::failed(s)) return s;
      if (go_direct()) return put_direct(p + to_block, n - to_block);
      return write_buffered(p + to_block, n - to_block);
    }
  }
  return write_buffered(p, n);
}

// The full buffer to the file: past the cache its whole blocks, the rest of
// a block kept at the front.
Status FileSink::drain() {
  const std::size_t n = used();
  if (n == 0) return Status::ok;
  if (!direct_) {
    set_used(0);
    return write_through(base_, n);
  }
  // The rest of a block begins the next buffer.
  const std::size_t whole = n - n % kDirectBlock;
  std::uint8_t* next = direct_writes_->take_free();
  if (next == nullptr) return failure(direct_writes_->wait_all());
  std::memcpy(next, base_ + whole, n - whole);
  direct_writes_->queue(base_, whole);
  base_ = next;
  set_used(n - whole);
  return Status::ok;
}

Status FileSink::write(const void* bytes, std::size_t n) {
  if (failed_) return error_;
  if (n == 0) return Status::ok;
  if (n <= room()) {
    std::memcpy(free_bytes(), bytes, n);
    take(n);
    return Status::ok;
  }
  if (direct_) return put_direct(static_cast<const std::uint8_t*>(bytes), n);
  // The buffered bytes go first so that the file keeps the order of groups.
  if (const Status s = drain(); vrk::failed(s)) return s;
  if (direct_) return put_direct(static_cast<const std::uint8_t*>(bytes), n);
  if (n < capacity_) {
    std::memcpy(base_, bytes, n);
    set_used(n);
    return Status::ok;
  }
  return write_through(bytes, n);
}

Status FileSink::flush() {
  const Status s = write_all();
  // Nothing touches the handle once the caller has it back.
  if (hints_ != nullptr) hints_->idle();
  return s;
}

Status FileSink::write_all() {
  if (failed_) return error_;
  if (!direct_) return drain();
  // The whole blocks past the cache, the last part of one through it.
  const std::size_t n = used();
  const std::size_t whole = n - n % kDirectBlock;
  std::uint8_t tail[kDirectBlock];
  std::memcpy(tail, base_ + whole, n - whole);
  direct_writes_->queue(base_, whole);
  const Status written = direct_writes_->wait_all();
  direct_writes_.reset();
  direct_ = false;
  base_ = buffer_.get();
  capacity_ = buffer_size_;
  if (vrk::failed(written)) return failure(written);
  if (const Status s = large_->set_direct(handle_, false); vrk::failed(s)) return failure(s);
  if (base_ != nullptr) set_used(0);
  return write_buffered(tail, n - whole);
}

Status FileSink::finish() {
  if (const Status s = flush(); vrk::failed(s)) return s;
  // The file ends at its last byte, and so does its space on the disk.
  if (reserved_ > handed_) {
    if (const Status s = files_.truncate(handle_); vrk::failed(s)) {
      error_ = s;
      failed_ = true;
      return s;
    }
  }
  reserved_ = handed_;
  return Status::ok;
}

}  // namespace vrk
