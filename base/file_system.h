#pragma once
// The file services of the programs: files by handle, the directory search,
// the current directory.  The real implementation is POSIX
// (PosixFileSystem), which is also the writer of large files; wrappers
// (base/file_system_wrapper.h) pass its calls on, changing some: the tests'
// refuse chosen operations or fail a write after a given number of bytes
// (tests/support/faulty_file_system.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_handle.h"
#include "base/large_file_writer.h"
#include "base/status.h"

namespace vrk {

// Names and paths may be of any length the kernel can walk: a path longer
// than the system takes in one call is walked a directory at a time, so
// that links and ".." are resolved as the kernel resolves them.
//
// Every mode opens regular files only: a FIFO, a device or a directory is
// refused at once (opened without blocking and checked), so that no name in
// a directory can make a program wait or write into a device.
enum class OpenMode {
  read,        // an existing file, for reading
  read_write,  // an existing file, for reading and writing
  create,      // created or emptied, for reading and writing
  create_new,  // created; fails when the name exists
  // A file of the program's own ("isol.tmp"), made anew: a file of that
  // name is removed first, and the new one is created exclusively, so that
  // neither a symbolic link nor a second (hard) name of another file can
  // make it write into that other file.
  scratch,
};

// The operations a file system performs, for fault injection.  New ones go
// at the end: the fault injector sizes its tables by the last one.
enum class FileOp {
  open,
  read,
  write,
  seek,
  length,
  truncate,
  close,
  remove,
  rename,
  create_unique,
  list,
  change_directory,
  link,
  replace,
  sync,
  sync_directory,
  resolve,
  copy_mode,
  identity,
};

// Which file a name leads to, as the kernel knows it: its device and file
// number.  Two names of one file, by links or by "..", have one identity.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  [[nodiscard]] virtual Status open(std::string_view name, OpenMode mode, FileHandle& handle) = 0;
  // Reads up to n bytes at the current position; count < n only at the end
  // of the file.  A read error is a failure.
  [[nodiscard]] virtual Status read(FileHandle handle, void* buffer, std::size_t n, std::size_t& count) = 0;
  // Writes all n bytes or fails.
  [[nodiscard]] virtual Status write(FileHandle handle, const void* buffer, std::size_t n) = 0;
  [[nodiscard]] virtual Status seek(FileHandle handle, std::uint64_t offset) = 0;
  [[nodiscard]] virtual Status length(FileHandle handle, std::uint64_t& size) = 0;
  // Cuts the file at the current position.
  [[nodiscard]] virtual Status truncate(FileHandle handle) = 0;
  // A failure that the system reports only at close is a failure too.
  [[nodiscard]] virtual Status close(FileHandle handle) = 0;
  [[nodiscard]] virtual Status remove(std::string_view name) = 0;
  // Fails when `to` exists.
  [[nodiscard]] virtual Status rename(std::string_view from, std::string_view to) = 0;
  // Gives the file `existing` the second name `new_name` (both then name the
  // same file).  Fails when `new_name` exists, and on a file system without
  // hard links.
  [[nodiscard]] virtual Status link(std::string_view existing, std::string_view new_name) = 0;
  // Renames `from` to `to`, replacing a file `to` in one step: at every
  // moment `to` names either its earlier file or the one of `from`.
  [[nodiscard]] virtual Status replace(std::string_view from, std::string_view to) = 0;
  virtual bool exists(std::string_view name) = 0;
  // Creates a new file of a unique name in `directory` ("" = the current
  // one) and opens it for reading and writing; `name` receives its path.
  [[nodiscard]] virtual Status create_unique(std::string_view directory, std::string& name, FileHandle& handle) = 0;
  // The regular files of `directory` ("" = the current one) whose names do
  // not begin with ".", sorted by name.
  [[nodiscard]] virtual Status list_files(std::string_view directory, std::vector<std::string>& names) = 0;
  [[nodiscard]] virtual Status change_directory(std::string_view path) = 0;
  [[nodiscard]] virtual Status current_directory(std::string& path) = 0;

  // Writes what the system holds of the file to the disk, so that a rename
  // that follows never gives the name to a short or empty file after a
  // power loss.
  [[nodiscard]] virtual Status sync(FileHandle handle) = 0;
  // The same for the names in `directory` ("" = the current one): a rename
  // is on the disk once its directory is synced.
  [[nodiscard]] virtual Status sync_directory(std::string_view directory) = 0;
  // The file a write to `name` reaches: `name` itself, or the file its
  // symbolic links lead to (a relative link read from the link's own
  // directory).  Fails for a dangling link or a loop of links, so that no
  // file is created where a link points.
  [[nodiscard]] virtual Status resolve(std::string_view name, std::string& path) = 0;
  // The identity of the file (or directory) `name` leads to, its links
  // followed.  Fails when it cannot be looked at (a name that does not
  // exist among them), so that a failing look is never taken for a file.
  [[nodiscard]] virtual Status identity(std::string_view name, FileIdentity& id) = 0;
  // Gives the file open as `to` the permissions of the file `from`, and its
  // owner and group where the system lets this program give them (as root,
  // or as the owner of both), so that a file written anew in place of
  // another keeps who may read and write it.  Fails when `from` cannot be
  // looked at or the permissions cannot be given; an owner or group the
  // system does not let an ordinary user give is left as it is.
  [[nodiscard]] virtual Status copy_mode(std::string_view from, FileHandle to) = 0;
  // Whether calls on distinct handles may come from several threads at
  // once, and a call of its large-file writer beside the other calls on the
  // same handle; a file system that keeps state of its own answers no, and
  // its callers take turns.
  virtual bool serves_threads() const { return false; }
  // The writer of large files over this file system's handles, where the
  // system has a cache to steer; none: a file is made by write() alone.
  virtual LargeFileWriter* large_file_writer() { return nullptr; }
};

class PosixFileSystem final : public FileSystem, public LargeFileWriter {
 public:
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
  Status resolve(std::string_view name, std::string& path) override;
  Status identity(std::string_view name, FileIdentity& id) override;
  Status copy_mode(std::string_view from, FileHandle to) override;
  // The kernel's calls serve every thread; each failure carries its own
  // cause in its status.
  bool serves_threads() const override { return true; }
  LargeFileWriter* large_file_writer() override { return this; }

  void start_writing_back(FileHandle handle, std::uint64_t offset, std::uint64_t length) override;
  void reserve_space(FileHandle handle, std::uint64_t offset, std::uint64_t length) override;
  Status set_direct(FileHandle handle, bool on) override;
  // A sixteenth of the memory: the cache begins to write back a tenth of
  // it on its own (the kernel's default), and makes writers wait soon after.
  std::uint64_t cache_takes() const override;

 private:
  // The failure of errno (or of a cause of our own).
  Status fail();
  Status fail(int error);
};

// Reads exactly n bytes or fails (a short read at the end is a failure).
[[nodiscard]] Status read_exact(FileSystem& files, FileHandle handle, void* buffer, std::size_t n);

// Makes the directory `path` and every missing directory above it, as
// `mkdir -p` does (mode 0777 less the umask); a directory that exists
// already is no failure, any other file of one of the names is
// (ENOTDIR), and each failure carries the kernel's cause.
[[nodiscard]] Status make_directories(std::string_view path);

// The directory of the running program, as the kernel names it.
[[nodiscard]] Status executable_directory(std::string& path);

// The user's home directory ("~" in a typed path): HOME, or the account's
// entry when HOME is unset or empty.
[[nodiscard]] Status home_directory(std::string& path);

}  // namespace vrk
