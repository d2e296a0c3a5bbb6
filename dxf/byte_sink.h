#pragma once
// Where the bytes of a drawing go.  The group writer hands each group over
// as one piece.  The real sink is a buffered file (dxf/file_sink.h); the
// memory sink (dxf/memory_sink.h) keeps the bytes for tests and can refuse
// the write that reaches a given byte.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/status.h"

namespace vrk {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // All n bytes, or a failure.
  [[nodiscard]] virtual Status write(const void* bytes, std::size_t n) = 0;

  // The free end of the sink's own buffer, when it has one: a group of at
  // most room() bytes may be encoded there and handed over by take(n), which
  // stands for write() of those n bytes (a buffered sink accepts them all
  // the same).  A sink without a buffer, or one that has failed, has no
  // room, and every group goes through write().
  std::size_t room() const { return room_; }
  std::uint8_t* free_bytes() const { return free_; }
  void take(std::size_t n) {
    free_ += n;
    room_ -= n;
  }

 protected:
  void set_free(std::uint8_t* free, std::size_t room) {
    free_ = free;
    room_ = room;
  }
  // All n bytes into the room, more_room(bytes still to go) asked whenever
  // it is used up; its failure is the write's.
  template <typename MoreRoom>
  Status fill_room(const void* bytes, std::size_t n, MoreRoom more_room) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    while (n > 0) {
      if (room_ == 0 && vrk::failed(more_room(n))) return Status::failed;
      const std::size_t part = n < room_ ? n : room_;
      std::memcpy(free_, p, part);
      take(part);
      p += part;
      n -= part;
    }
    return Status::ok;
  }

 private:
  std::uint8_t* free_ = nullptr;
  std::size_t room_ = 0;
};

}  // namespace vrk
