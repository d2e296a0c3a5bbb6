#pragma once
// Reading the package's binary files: little-endian byte streams without
// record marks, each field decoded by base/little_endian.h.  A result file
// of a large grid holds millions of records, so the bytes are fetched from
// the file in large blocks and decoded from memory; a record never costs a
// call to the file system of its own.

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/file_system.h"
#include "base/fixed_text.h"
#include "base/little_endian.h"
#include "base/status.h"

namespace vrk {

// A buffered reader over an open file, from its current position on.  With
// a limit it never takes more than that many bytes from the file, so that
// the file is left exactly after what was read (the result header leaves
// the file at its first record this way).
//
// Two ways of use:
// - fetch(n): the next n bytes in one piece, for record loops;
// - the field reads (i16, f32, text, skip): each takes the next field; a
//   read error or the end of the file makes them give zeros from then on
//   and is seen afterwards in ended() / failed() / ok().
class ByteReader {
 public:
  static constexpr std::size_t kBufferSize = 32768;
  static constexpr std::uint64_t kNoLimit = UINT64_MAX;

  ByteReader(FileSystem& files, FileHandle handle, std::uint64_t limit = kNoLimit)
      : files_(files), handle_(handle), limit_(limit) {}
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  // The next n bytes (n at most kBufferSize) as one piece; `got` says how
  // many there are: n, or fewer at the end of the file (those fewer are
  // consumed).  A read error is a failure, and stays one.
  [[nodiscard]] Status fetch(std::size_t n, const std::uint8_t*& bytes, std::size_t& got) {
    if (end_ - begin_ < n) {
      if (vrk::failed(refill(n))) {
        got = 0;
        bytes = buffer_.data() + begin_;
        return error_;
      }
    }
    bytes = buffer_.data() + begin_;
    got = end_ - begin_ < n ? end_ - begin_ : n;
    begin_ += got;
    consumed_ += got;
    if (got < n) ended_ = true;
    return Status::ok;
  }

  std::int16_t i16() { return field<2>() ? decode_i16(field_) : 0; }
  float f32() { return field<4>() ? decode_f32(field_) : 0.0f; }
  template <std::size_t N>
  void text(FixedText<N>& out) {
    const std::uint8_t* p = nullptr;
    std::size_t got = 0;
    if (!ok() || vrk::failed(fetch(N, p, got)) || got < N) {
      out = FixedText<N>();
      return;
    }
    out.assign(p, N);
  }
  void skip(std::size_t n) {
    while (n > 0 && ok()) {
      std::size_t step = n < kBufferSize ? n : kBufferSize;
      const std::uint8_t* p = nullptr;
      std::size_t got = 0;
      if (vrk::failed(fetch(step, p, got))) return;
      n -= got;
      if (got < step) return;
    }
  }

  // The file ended before a fetch or field was complete.
  bool ended() const { return ended_; }
  // The file system reported a read error; error() is its status.
  bool failed() const { return failed_; }
  Status error() const { return error_; }
  bool ok() const { return !ended_ && !failed_; }
  // Bytes handed out so far.
  std::uint64_t consumed() const { return consumed_; }

 private:
  template <std::size_t N>
  bool field() {
    std::size_t got = 0;
    if (!ok() || vrk::failed(fetch(N, field_, got)) || got < N) return false;
    return true;
  }

  // Moves what is left to the front and reads until at least `need` bytes
  // are there, the file ends or the limit is reached.
  [[nodiscard]] Status refill(std::size_t need);

  FileSystem& files_;
  FileHandle handle_;
  std::uint64_t limit_;
  std::uint64_t taken_ = 0;     // bytes taken from the file
  std::uint64_t consumed_ = 0;  // bytes handed out
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  Status error_ = Status::ok;
  bool file_ended_ = false;
  const std::uint8_t* field_ = nullptr;
  std::array<std::uint8_t, kBufferSize> buffer_;
};

}  // namespace vrk
