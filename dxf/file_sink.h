#pragma once
// The sink of a drawing's file: the groups buffered in memory and written in
// large pieces, a large drawing steered through the system's cache.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/file_system.h"
#include "base/status.h"
#include "dxf/byte_sink.h"

namespace vrk {

class DirectWrites;
class WriteBackHints;

// Buffers groups in memory and writes the file in large pieces.  An error of
// a buffered write that shows only at flush is a failure of that flush; the
// caller must flush before it closes the file and treat a failed flush as a
// failed drawing.  The first failure is kept: every later write and flush
// fails at once and nothing more reaches the file.  The sink never writes
// on its own (not even when it goes away), because by then the caller may
// have closed the handle.  The buffer of 256 KB keeps the write calls few
// and still stays in the processor's cache while the groups fill it.
//
// The file system's large-file writer (FileSystem::large_file_writer), where
// it has one, steers the system's cache.  A drawing larger than the cache
// takes in without waiting (LargeFileWriter::cache_takes, at least 16 MB)
// goes on past the cache, where the file system can
// (LargeFileWriter::set_direct): a drawing of gigabytes left
// to the cache stalls as soon as the cache holds more than it lets wait,
// and waits for the disk at the end all the same, while the copy of every
// page and its bookkeeping cost as much as making the drawing's text.  A
// smaller one stays in the cache, which takes it faster than a disk that
// others write to as well.
// The sink then collects whole blocks in two buffers of 16 MB of its own,
// and a thread of the sink's own writes each full one while the other
// fills, as the system's cache would have: the drawing is made while the
// disk writes.  A write past the cache waits for the disk from its first
// byte to its last, so its size sets the pace: pieces of 2 MB keep a disk
// that takes 4 GB/s busy for half a millisecond between two waits, and the
// writer then waits on the disk more than the disk on the writer.
//
// The hints that the bytes so far may go to the disk (every 16 MB) are
// given from a thread of the sink's own where the file system serves
// threads: the kernel starts the write-back on the caller's time, a fifth
// of what the writing thread spends in writing when the drawing is made on
// several.  A hint under way ends by the next flush() and by the sink's end,
// and every failure waits for it: the caller closes the handle only after
// one of these.
class FileSink final : public ByteSink {
 public:
  FileSink(FileSystem& files, FileHandle handle, std::size_t buffer_size = 1 << 18);
  // Waits for a write past the cache under way; any not begun are dropped.
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  Status write(const void* bytes, std::size_t n) override;
  // Every byte accepted into the file (and the writes through the system's
  // cache from here on).
  [[nodiscard]] Status flush();
  // The end of the drawing: flush(), then the space set aside beyond the
  // last byte given back.
  [[nodiscard]] Status finish();
  bool failed() const { return failed_; }
  // Whether the writes go past the system's cache now.
  bool direct() const { return direct_; }
  // Bytes accepted and not yet handed to the file.
  std::size_t pending() const { return base_ != nullptr ? static_cast<std::size_t>(free_bytes() - base_) : 0; }

 private:
  Status drain();
  Status write_all();
  Status write_through(const void* bytes, std::size_t n);
  Status write_buffered(const std::uint8_t* bytes, std::size_t n);
  bool go_direct();
  Status put_direct(const std::uint8_t* bytes, std::size_t n);
  // On the thread of the writes past the cache.
  static Status write_direct(void* sink, const std::uint8_t* bytes, std::size_t n);
  void reserve_ahead(std::size_t n);
  void hint_written_back(std::uint64_t offset, std::uint64_t length);
  // The first failure kept, with its cause (or Status::failed).
  Status failure(Status cause = Status::failed);
  // The bytes in the buffer; the rest of it is the sink's room.
  std::size_t used() const { return pending(); }
  void set_used(std::size_t n) { set_free(base_ + n, failed_ ? 0 : capacity_ - n); }

  // Every this many bytes handed to the file, the file system is told that
  // they may go to the disk.
  static constexpr std::uint64_t kWriteBackStep = std::uint64_t{16} << 20;
  // Once a drawing has passed the first step, the file system is asked to
  // set aside this much space ahead of the writes at a time: the space of
  // each page written is then found, not allocated.
  static constexpr std::uint64_t kReserveStep = std::uint64_t{64} << 20;
  // Past the cache the writes go in pieces of this size.
  static constexpr std::size_t kDirectBuffer = std::size_t{16} << 20;
  FileSystem& files_;
  LargeFileWriter* large_;  // none: no hints, no writes past the cache
  FileHandle handle_;
  std::uint64_t handed_ = 0, hinted_ = 0, reserved_ = 0;
  // Where the writes past the cache may begin.
  std::uint64_t direct_from_;
  // Without memory for the buffer every piece goes straight to the file.
  Memory<std::uint8_t> buffer_;
  std::size_t buffer_size_ = 0;
  // While the writes go past the cache: its buffers and its thread.  The
  // file's offsets above belong to that thread then.
  Owned<DirectWrites> direct_writes_;
  // The thread of the hints, once the first is given (none where the file
  // system does not serve threads, or no thread can be had: the hints are
  // given on the caller's thread then).
  Owned<WriteBackHints> hints_;
  bool hints_tried_ = false;
  // The buffer being filled (`buffer_` or one of whole blocks) and its size.
  std::uint8_t* base_ = nullptr;
  std::size_t capacity_ = 0;
  bool direct_ = false, direct_tried_ = false;
  bool failed_ = false;
  Status error_ = Status::ok;
};

}  // namespace vrk
