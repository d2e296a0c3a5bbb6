#pragma once
// A file system held in memory: files are byte vectors under their names.
// Fuzzers and tests run whole programs on it without touching the disk and
// read every file back afterwards.  As on POSIX, an open file outlives its
// name: a file removed or renamed while open is still read and written
// through its handle; a file may have several names (link), and emptying it
// through one of them empties it under all.  Directories are minimal: "" (the current one), the
// directories added with add_directory, and every directory part of a
// file's name.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_system.h"

namespace vrk::test {

class MemoryFileSystem final : public FileSystem {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // Puts a file (replacing one of that name) or a directory.
  void put(std::string_view name, Bytes bytes);
  void put(std::string_view name, const std::uint8_t* bytes, std::size_t n) { put(name, Bytes(bytes, bytes + n)); }
  void add_directory(std::string_view name);
  // The bytes of a file, or nothing when no file has that name.
  std::optional<Bytes> contents(std::string_view name) const;
  // Every file name, sorted.
  std::vector<std::string> names() const;
  std::size_t open_handles() const { return handles_.size(); }

  Status open(std::string_view name, OpenMode mode, FileHandle& handle) override;
  Status read(FileHandle handle, void* buffer, std::size_t n, std::size_t& count) override;
  Status write(FileHandle handle, const void* buffer, std::size_t n) override;
  Status seek(FileHandle handle, std::uint64_t offset) override;
  Status length(FileHandle handle, std::uint64_t& size) override;
  Status truncate(FileHandle handle) override;
  Status close(FileHandle handle) override;
  Status remove(std::string_view name) override;
  Status rename(std::string_view from, std::string_view to) override;
  Status link(std::string_view existing, std::string_view new_name) override;
  Status replace(std::string_view from, std::string_view to) override;
  bool exists(std::string_view name) override;
  Status create_unique(std::string_view directory, std::string& name, FileHandle& handle) override;
  Status list_files(std::string_view directory, std::vector<std::string>& names) override;
  Status change_directory(std::string_view path) override;
  Status current_directory(std::string& path) override;
  Status sync(FileHandle handle) override;
  Status sync_directory(std::string_view directory) override;
  // No symbolic links here: every name leads to itself.
  Status resolve(std::string_view name, std::string& path) override;
  // A file's identity is its bytes' place, a directory's its name.
  Status identity(std::string_view name, FileIdentity& id) override;
  // No permissions here: succeeds when `from` exists and `to` is open.
  Status copy_mode(std::string_view from, FileHandle to) override;

 private:
  struct OpenFile {
    std::shared_ptr<Bytes> data;
    std::uint64_t position = 0;
    bool writable = false;
  };

  // The key of a name: relative to the current directory, without "./"
  // parts or a trailing "/".
  std::string key(std::string_view name) const;
  bool is_directory(const std::string& key) const;
  OpenFile* find(FileHandle handle);
  FileHandle add_handle(std::shared_ptr<Bytes> data, bool writable);

  std::map<std::string, std::shared_ptr<Bytes>> files_;
  std::set<std::string> directories_;
  std::map<int, OpenFile> handles_;
  std::string current_;  // "" = the root of the names
  int next_handle_ = 3;
  unsigned unique_counter_ = 0;
};

}  // namespace vrk::test
