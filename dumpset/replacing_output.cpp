#include "dumpset/replacing_output.h"

#include <cstring>

namespace vrk {

Status ReplacingOutput::open() {
  auto slash = target_.rfind('/');
  directory_ = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  if (slash != std::string::npos && slash + 1 == target_.size()) return kFailed;  // a directory
  if (files_.exists(target_)) {
    // Only a file may be replaced; a directory of that name is no output.
    FileHandle probe;
    if (files_.open(target_, OpenMode::read, probe) != kOk) return kFailed;
    (void)files_.close(probe);
  }
  if (files_.create_unique(directory_, temporary_, handle_) != kOk) {
    temporary_.clear();
    return kFailed;
  }
  return kOk;
}

Status ReplacingOutput::flush() {
  if (failed_ || !handle_.is_open()) return kFailed;
  if (used_ > 0 && files_.write(handle_, buffer_.data(), used_) != kOk) failed_ = true;
  used_ = 0;
  return failed_ ? kFailed : kOk;
}

Status ReplacingOutput::write(const void* bytes, std::size_t n) {
  if (failed_ || !handle_.is_open()) return kFailed;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  while (n > 0) {
    if (used_ == buffer_.size() && flush() != kOk) return kFailed;
    std::size_t take = std::min(n, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, p, take);
    used_ += take;
    p += take;
    n -= take;
  }
  return kOk;
}

Status ReplacingOutput::commit() {
  Status s = flush();
  FileHandle h = handle_;
  handle_ = FileHandle{};
  if (files_.close(h) != kOk) s = kFailed;
  // One replacing rename: the output's name holds the earlier file until
  // it holds the complete new one.
  if (s == kOk && files_.replace(temporary_, target_) == kOk) {
    temporary_.clear();
    return kOk;
  }
  abandon();
  return kFailed;
}

void ReplacingOutput::abandon() {
  if (handle_.is_open()) {
    (void)files_.close(handle_);
    handle_ = FileHandle{};
  }
  if (!temporary_.empty()) {
    (void)files_.remove(temporary_);
    temporary_.clear();
  }
  failed_ = true;
}

}  // namespace vrk
