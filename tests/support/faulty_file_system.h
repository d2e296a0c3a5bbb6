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
  // The cause a refused operation carries (none unless told: Status::failed).
  void refuse_with(int error) { refusal_ = failure(error); }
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
    if (refuse(FileOp::open)) return refusal_;
    Status s = inner_.open(name, mode, handle);
    if (!failed(s)) open_.insert(handle.id);
    return s;
  }
  Status read(FileHandle h, void* buffer, std::size_t n, std::size_t& count) override {
    count = 0;
    if (refuse(FileOp::read)) return refusal_;
    return inner_.read(h, buffer, n, count);
  }
  Status write(FileHandle h, const void* buffer, std::size_t n) override {
    if (refuse(FileOp::write)) return refusal_;
    if (write_budget_ != UINT64_MAX && written_ + n > write_budget_) {
      ++refused_;
      return refusal_;
    }
    Status s = inner_.write(h, buffer, n);
    if (!failed(s)) written_ += n;
    return s;
  }
  Status seek(FileHandle h, std::uint64_t offset) override {
    return refuse(FileOp::seek) ? refusal_ : inner_.seek(h, offset);
  }
  Status length(FileHandle h, std::uint64_t& size) override {
    return refuse(FileOp::length) ? refusal_ : inner_.length(h, size);
  }
  Status truncate(FileHandle h) override { return refuse(FileOp::truncate) ? refusal_ : inner_.truncate(h); }
  Status close(FileHandle h) override {
    // The handle is released even when the close reports a failure, as a
    // real close does.
    open_.erase(h.id);
    Status s = inner_.close(h);
    return refuse(FileOp::close) ? refusal_ : s;
  }
  Status remove(std::string_view name) override {
    return refuse(FileOp::remove) ? refusal_ : inner_.remove(name);
  }
  Status rename(std::string_view from, std::string_view to) override {
    return refuse(FileOp::rename) ? refusal_ : inner_.rename(from, to);
  }
  Status link(std::string_view existing, std::string_view new_name) override {
    return refuse(FileOp::link) ? refusal_ : inner_.link(existing, new_name);
  }
  Status replace(std::string_view from, std::string_view to) override {
    return refuse(FileOp::replace) ? refusal_ : inner_.replace(from, to);
  }
  Status create_unique(std::string_view directory, std::string& name, FileHandle& handle) override {
    if (refuse(FileOp::create_unique)) return refusal_;
    Status s = inner_.create_unique(directory, name, handle);
    if (!failed(s)) open_.insert(handle.id);
    return s;
  }
  Status list_files(std::string_view directory, std::vector<std::string>& names) override {
    return refuse(FileOp::list) ? refusal_ : inner_.list_files(directory, names);
  }
  Status change_directory(std::string_view path) override {
    return refuse(FileOp::change_directory) ? refusal_ : inner_.change_directory(path);
  }
  Status sync(FileHandle h) override { return refuse(FileOp::sync) ? refusal_ : inner_.sync(h); }
  Status sync_directory(std::string_view dir) override {
    return refuse(FileOp::sync_directory) ? refusal_ : inner_.sync_directory(dir);
  }
  Status resolve(std::string_view name, std::string& path) override {
    return refuse(FileOp::resolve) ? refusal_ : inner_.resolve(name, path);
  }
  Status identity(std::string_view name, FileIdentity& id) override {
    return refuse(FileOp::identity) ? refusal_ : inner_.identity(name, id);
  }
  Status copy_mode(std::string_view from, FileHandle to) override {
    return refuse(FileOp::copy_mode) ? refusal_ : inner_.copy_mode(from, to);
  }

 private:
  static constexpr std::size_t kOps = static_cast<std::size_t>(FileOp::identity) + 1;
  static std::size_t index(FileOp op) { return static_cast<std::size_t>(op); }

  bool refuse(FileOp op) {
    int k = ++calls_[index(op)];
    int at = fail_at_[index(op)];
    if (at > 0 && (k == at || (fail_after_[index(op)] && k > at))) {
      ++refused_;
      return true;
    }
    return false;
  }

  std::array<int, kOps> calls_{};
  std::array<int, kOps> fail_at_{};
  std::array<bool, kOps> fail_after_{};
  std::uint64_t write_budget_ = UINT64_MAX;
  Status refusal_ = Status::failed;
  std::uint64_t written_ = 0;
  int refused_ = 0;
  std::set<int> open_;
};

}  // namespace vrk::test
