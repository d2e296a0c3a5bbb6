#pragma once
// A file system that passes every call to another one: the base of every
// wrapper, which overrides only the calls it changes and passes them on
// itself through inner_.  A wrapper keeps state of its own as a rule, so
// its callers take turns (serves_threads answers no) unless it says
// otherwise.

#include <string>
#include <string_view>
#include <vector>

#include "base/file_system.h"

namespace vrk {

class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(FileSystem& inner) : inner_(inner) {}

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
  Status resolve(std::string_view name, std::string& path) override { return inner_.resolve(name, path); }
  Status identity(std::string_view name, FileIdentity& id) override { return inner_.identity(name, id); }
  Status copy_mode(std::string_view from, FileHandle to) override { return inner_.copy_mode(from, to); }
  // The hints reach the inner file system's handles directly.
  LargeFileWriter* large_file_writer() override { return inner_.large_file_writer(); }

 protected:
  FileSystem& inner_;
};

}  // namespace vrk
