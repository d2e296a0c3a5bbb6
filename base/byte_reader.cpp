#include "base/byte_reader.h"

#include <cstring>

namespace vrk {

Status ByteReader::refill(std::size_t need) {
  if (failed_) return error_;
  std::size_t left = end_ - begin_;
  if (begin_ > 0) {
    if (left > 0) std::memmove(buffer_.data(), buffer_.data() + begin_, left);
    begin_ = 0;
    end_ = left;
  }
  while (end_ < need && !file_ended_ && taken_ < limit_) {
    std::size_t room = kBufferSize - end_;
    if (limit_ - taken_ < room) room = static_cast<std::size_t>(limit_ - taken_);
    std::size_t count = 0;
    if (const Status s = files_.read(handle_, buffer_.data() + end_, room, count); vrk::failed(s)) {
      failed_ = true;
      error_ = s;
      return s;
    }
    if (count == 0) file_ended_ = true;
    end_ += count;
    taken_ += count;
  }
  return Status::ok;
}

}  // namespace vrk
