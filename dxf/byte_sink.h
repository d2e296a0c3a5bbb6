#pragma once
// Where the bytes of a drawing go.  The group writer hands each group over
// as one piece.  The real sink is a buffered file; the memory sink keeps the
// bytes for tests and can refuse the write that reaches a given byte.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "screen/file_system.h"
#include "screen/status.h"

namespace vrk {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // All n bytes, or a failure.
  [[nodiscard]] virtual Status write(const void* bytes, std::size_t n) = 0;
};

// Buffers groups in memory and writes the file in large pieces.  An error of
// a buffered write that shows only at flush is a failure of that flush; the
// caller must flush before it closes the file and treat a failed flush as a
// failed drawing.
class FileSink final : public ByteSink {
 public:
  FileSink(FileSystem& files, FileHandle handle, std::size_t buffer_size = 1 << 16);
  Status write(const void* bytes, std::size_t n) override;
  [[nodiscard]] Status flush();
  bool failed() const { return failed_; }

 private:
  FileSystem& files_;
  FileHandle handle_;
  std::vector<std::uint8_t> buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

class MemorySink final : public ByteSink {
 public:
  Status write(const void* bytes, std::size_t n) override;
  // Refuse the write that would take the total past `bytes`; nothing of the
  // refused piece is kept.
  void fail_after(std::uint64_t bytes) { budget_ = bytes; }
  const std::vector<std::uint8_t>& bytes() const { return data_; }
  void clear() { data_.clear(); }

 private:
  std::vector<std::uint8_t> data_;
  std::uint64_t budget_ = UINT64_MAX;
};

}  // namespace vrk
