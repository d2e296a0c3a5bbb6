#pragma once
// What a file system offers the writer of a large file beyond write(): the
// hints that steer the system's cache and the writes past it.  Only a file
// system with such a cache has one (FileSystem::large_file_writer); the
// file sink of a drawing is its one client.

#include <cstddef>
#include <cstdint>

#include "base/file_handle.h"
#include "base/status.h"

namespace vrk {

// The block of a write past the system's cache (set_direct): the page of
// the processors this runs on, a whole number of sectors of any disk.
inline constexpr std::size_t kDirectBlock = 4096;

class LargeFileWriter {
 public:
  // A hint that `length` bytes from `offset`, written already, may go to
  // the disk now, while the rest of the file is still being made, so that
  // the sync at the end has less to wait for.  Nothing is reported: the sync
  // reports every failure.
  virtual void start_writing_back(FileHandle handle, std::uint64_t offset, std::uint64_t length) = 0;
  // A hint that the file will grow over `length` bytes from `offset`: the
  // file system may set aside the space for them now, in one piece, the
  // file's length unchanged.  Nothing is reported: the writes report a full
  // disk.  What is set aside beyond the end stays the file's until
  // FileSystem::truncate cuts it after its last byte.
  virtual void reserve_space(FileHandle handle, std::uint64_t offset, std::uint64_t length) = 0;
  // Whether the file's writes go past the system's cache straight to the
  // disk.  While on, every write must be of whole kDirectBlock-byte blocks,
  // from an address and at an offset of whole blocks.  Fails (and stays
  // off) where the file system cannot.
  [[nodiscard]] virtual Status set_direct(FileHandle handle, bool on) = 0;
  // The bytes of a file the system's cache takes in without making its
  // writer wait for the disk: beyond them a large file is better written
  // past the cache.
  virtual std::uint64_t cache_takes() const = 0;

 protected:
  ~LargeFileWriter() = default;
};

}  // namespace vrk
