#pragma once
// A file system that passes every call to a real one (its large-file
// writer too), except those it was told to refuse: the k-th call of an operation, every call of it from the
// k-th on, or writes once a number of bytes has been written.  Counts and
// what was refused are open for assertions.

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "base/file_system_wrapper.h"

namespace vrk::test {

class FaultyFileSystem final : public FileSystemWrapper {
 public:
  explicit FaultyFileSystem(FileSystem& inner) : FileSystemWrapper(inner) {}

  // Refuse the k-th call (counted from 1) of `op`; with `and_after`, every
  // later call of it too.
  void fail_call(FileOp op, int k, bool and_after = false) {
    fail_at_[index(op)] = k;
    fail_after_[index(op)] = and_after;
  }
  // Refuse the write that would take the total written past `bytes`.
  void fail_writes_after(std::uint64_t bytes) { write_budget_ = bytes; }
  void clear_faults() {
    fail_at_.fill(0);
    fail_after_.fill(false);
    write_budget_ = UINT64_MAX;
  }

  int calls(FileOp op) const { return calls_[index(op)]; }
  bool refused_any() const { return refused_ > 0; }
  std::uint64_t bytes_written() const { return written_; }
  // Handles opened through this file system and not closed yet.
  std::size_t open_handles() const { return open_.size(); }

  Status open(std::string_view name, OpenMode mode, FileHandle& handle) override {
    if (refuse(FileOp::open)) return Status::failed;
    Status s = inner_.open(name, mode, handle);
    if (!failed(s)) open_.insert(handle.id);
    return s;
  }
  Status read(FileHandle h, void* buffer, std::size_t n, std::size_t& count) override {
    count = 0;
    if (refuse(FileOp::read)) return Status::failed;
    return inner_.read(h, buffer, n, count);
  }
  Status write(FileHandle h, const void* buffer, std::size_t n) override {
    if (refuse(FileOp::write)) return Status::failed;
    if (write_budget_ != UINT64_MAX && written_ + n > write_budget_) {
      ++refused_;
      last_refused_ = true;
      return Status::failed;
    }
    Status s = inner_.write(h, buffer, n);
    if (!failed(s)) written_ += n;
    return s;
  }
  Status seek(FileHandle h, std::uint64_t offset) override {
    return refuse(FileOp::seek) ? Status::failed : inner_.seek(h, offset);
  }
  Status length(FileHandle h, std::uint64_t& size) override {
    return refuse(FileOp::length) ? Status::failed : inner_.length(h, size);
  }
  Status truncate(FileHandle h) override { return refuse(FileOp::truncate) ? Status::failed : inner_.truncate(h); }
  Status close(FileHandle h) override {
    // The handle is released even when the close reports a failure, as a
    // real close does.
    open_.erase(h.id);
    Status s = inner_.close(h);
    return refuse(FileOp::close) ? Status::failed : s;
  }
  Status remove(std::string_view name) override {
    return refuse(FileOp::remove) ? Status::failed : inner_.remove(name);
  }
  Status rename(std::string_view from, std::string_view to) override {
    return refuse(FileOp::rename) ? Status::failed : inner_.rename(from, to);
  }
  Status link(std::string_view existing, std::string_view new_name) override {
    return refuse(FileOp::link) ? Status::failed : inner_.link(existing, new_name);
  }
  Status replace(std::string_view from, std::string_view to) override {
    return refuse(FileOp::replace) ? Status::failed : inner_.replace(from, to);
  }
  Status create_unique(std::string_view directory, std::string& name, FileHandle& handle) override {
    if (refuse(FileOp::create_unique)) return Status::failed;
    Status s = inner_.create_unique(directory, name, handle);
    if (!failed(s)) open_.insert(handle.id);
    return s;
  }
  Status list_files(std::string_view directory, std::vector<std::string>& names) override {
    return refuse(FileOp::list) ? Status::failed : inner_.list_files(directory, names);
  }
  Status change_directory(std::string_view path) override {
    return refuse(FileOp::change_directory) ? Status::failed : inner_.change_directory(path);
  }
  Status sync(FileHandle h) override { return refuse(FileOp::sync) ? Status::failed : inner_.sync(h); }
  Status sync_directory(std::string_view dir) override {
    return refuse(FileOp::sync_directory) ? Status::failed : inner_.sync_directory(dir);
  }
  Status resolve(std::string_view name, std::string& path) override {
    return refuse(FileOp::resolve) ? Status::failed : inner_.resolve(name, path);
  }
  Status identity(std::string_view name, FileIdentity& id) override {
    return refuse(FileOp::identity) ? Status::failed : inner_.identity(name, id);
  }
  Status copy_mode(std::string_view from, FileHandle to) override {
    return refuse(FileOp::copy_mode) ? Status::failed : inner_.copy_mode(from, to);
  }
  // A refused operation reads as an I/O error, as a failing disk gives.
  std::string error_text() const override { return last_refused_ ? "Input/output error" : inner_.error_text(); }

 private:
  static constexpr std::size_t kOps = static_cast<std::size_t>(FileOp::identity) + 1;
  static std::size_t index(FileOp op) { return static_cast<std::size_t>(op); }

  bool refuse(FileOp op) {
    int k = ++calls_[index(op)];
    int at = fail_at_[index(op)];
    if (at > 0 && (k == at || (fail_after_[index(op)] && k > at))) {
      ++refused_;
      last_refused_ = true;
      return true;
    }
    last_refused_ = false;
    return false;
  }

  std::array<int, kOps> calls_{};
  std::array<int, kOps> fail_at_{};
  std::array<bool, kOps> fail_after_{};
  std::uint64_t write_budget_ = UINT64_MAX;
  std::uint64_t written_ = 0;
  int refused_ = 0;
  bool last_refused_ = false;
  std::set<int> open_;
};

}  // namespace vrk::test
