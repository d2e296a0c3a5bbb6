#pragma once
// The writes of the file sink past the system's cache (dxf/file_sink.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/large_file_writer.h"
#include "base/status.h"
#include "dxf/sink_thread.h"

namespace vrk {

struct FilledBuffer {
  std::uint8_t* bytes;
  std::size_t n;
};

// The buffers of whole blocks and the thread that writes the full ones, in
// the order they were filled.  After a failed write nothing more is written
// and no buffer is handed out.
class DirectWrites final : public SinkThread<FilledBuffer> {
 public:
  using Write = Status (*)(void* context, const std::uint8_t* bytes, std::size_t n);
  // One being written, one being filled: a third fills no faster, the
  // writer's pace being above the disk's.
  static constexpr int kBuffers = 2;

  DirectWrites(Write write, void* context) : write_(write), context_(context) {}
  ~DirectWrites() { stop(); }

  // False when the memory or the thread cannot be had.
  bool start(std::size_t size) {
    for (int k = 0; k < kBuffers; ++k) {
      memory_[k] = try_allocate<std::uint8_t>(size + kDirectBlock);
      if (memory_[k] == nullptr) return false;
      const auto at = reinterpret_cast<std::uintptr_t>(memory_[k].get());
      free_.push_back(memory_[k].get() + (kDirectBlock - at % kDirectBlock) % kDirectBlock);
    }
    return start_thread();
  }

  // A buffer to fill, once one is free; none after a failure.
  std::uint8_t* take_free() {
    std::unique_lock<std::mutex> hold(lock_);
    wakes_.wait(hold, [&] { return failed_ || !free_.empty(); });
    if (failed_) return nullptr;
    std::uint8_t* b = free_.back();
    free_.pop_back();
    return b;
  }
  // A filled buffer to write after those before it; n may be 0.
  void queue(std::uint8_t* b, std::size_t n) { give({b, n}); }
  // Every queued buffer written: whether all of them were.
  Status wait_all() {
    idle();
    std::lock_guard<std::mutex> hold(lock_);
    return failed_ ? (failed(written_) ? written_ : Status::failed) : Status::ok;
  }

 private:
  // (failed_ changes only on this thread.)
  void work(const FilledBuffer& f) override {
    // The failed write's status stays, with its cause.
    if (failed_ || f.n == 0) return;
    written_ = write_(context_, f.bytes, f.n);
  }
  void done(const FilledBuffer& f) override {
    if (failed(written_)) failed_ = true;
    free_.push_back(f.bytes);
  }

  Write write_;
  void* context_;
  Memory<std::uint8_t> memory_[kBuffers];
  std::vector<std::uint8_t*> free_;
  Status written_ = Status::ok;
  bool failed_ = false;
};

}  // namespace vrk
