#pragma once
// A file system that passes every call to another one: the base of the
// test file systems that note something on the way and change nothing.
// Each overrides only the calls it watches and passes them on itself.

#include <string>
#include <vector>

#include "base/file_system.h"

namespace vrk::test {

class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  Status open(std::string_view name, OpenMode mode, FileHandle& h) override { return inner_.open(name, mode, h); }
  Status read(FileHandle h, void* b, std::size_t n, std::size_t& count) override { return inner_.read(h, b, n, count); }
  Status write(FileHandle h, const void* b, std::size_t n) override { return inner_.write(h, b, n); }
  Status seek(FileHandle h, std::uint64_t offset) override { return inner_.seek(h, offset); }
  Status length(FileHandle h, std::uint64_t& size) override { return inner_.length(h, size); }
  Status truncate(FileHandle h) override { return inner_.truncate(h); }
  Status close(FileHandle h) override { return inner_.close(h); }
  Status remove(std::string_view name) override { return inner_.remove(name); }
  Status rename(std::string_view from, std::string_view to) override { return inner_.rename(from, to); }
  Status link(std::string_view existing, std::string_view new_name) override { return inner_.link(existing, new_name); }
  Status replace(std::string_view from, std::string_view to) override { return inner_.replace(from, to); }
  bool exists(std::string_view name) override { return inner_.exists(name); }
  Status create_unique(std::string_view dir, std::string& name, FileHandle& h) override {
    return inner_.create_unique(dir, name, h);
  }
  Status list_files(std::string_view dir, std::vector<std::string>& names) override {
    return inner_.list_files(dir, names);
  }
  Status change_directory(std::string_view path) override { return inner_.change_directory(path); }
  Status current_directory(std::string& path) override { return inner_.current_directory(path); }
  Status sync(FileHandle h) override { return inner_.sync(h); }
  Status sync_directory(std::string_view dir) override { return inner_.sync_directory(dir); }
  void start_writing_back(FileHandle h, std::uint64_t offset, std::uint64_t length) override {
    inner_.start_writing_back(h, offset, length);
  }
  void reserve_space(FileHandle h, std::uint64_t offset, std::uint64_t length) override {
    inner_.reserve_space(h, offset, length);
  }
  Status set_direct(FileHandle h, bool on) override { return inner_.set_direct(h, on); }
  std::uint64_t cache_takes() const override { return inner_.cache_takes(); }
  Status resolve(std::string_view name, std::string& path) override { return inner_.resolve(name, path); }
  Status identity(std::string_view name, FileIdentity& id) override { return inner_.identity(name, id); }
  Status copy_mode(std::string_view from, FileHandle to) override { return inner_.copy_mode(from, to); }
  std::string error_text() const override { return inner_.error_text(); }

 protected:
  FileSystem& inner_;
};

}  // namespace vrk::test
