#include "base/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vrk {
namespace {

std::string to_path(std::string_view name) { return std::string(name.empty() ? "." : name); }

}  // namespace

Status PosixFileSystem::fail() {
  error_ = errno;
  cause_ = nullptr;
  return Status::failed;
}

Status PosixFileSystem::fail(const char* cause) {
  error_ = 0;
  cause_ = cause;
  return Status::failed;
}

std::string PosixFileSystem::error_text() const {
  if (const char* cause = cause_.load(std::memory_order_relaxed)) return cause;
  const int error = error_.load(std::memory_order_relaxed);
  if (error == 0) return {};
  return std::strerror(error);
}

Status PosixFileSystem::open(std::string_view name, OpenMode mode, FileHandle& handle) {
  // O_NONBLOCK: opening a FIFO without a writer, or a device, must not
  // wait; the flag is taken off again once the file is known to be regular.
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case OpenMode::read: flags |= O_RDONLY; break;
    case OpenMode::read_write: flags |= O_RDWR; break;
    case OpenMode::create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::create_new: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case OpenMode::scratch: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
  }
  std::string path(name);
  if (mode == OpenMode::scratch) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(path.c_str()) != 0) return fail();
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail();
  // A file this call made (created exclusively) goes again when the open
  // fails after all: a failed open leaves nothing behind.
  const bool made = (flags & O_EXCL) != 0;
  auto give_up = [&](Status status) {
    ::close(fd);
    if (made) ::unlink(path.c_str());
    return status;
  };
  struct stat st;
  if (fstat(fd, &st) != 0) return give_up(fail());
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(S_ISDIR(st.st_mode) ? "Is a directory" : "Not a regular file");
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) return give_up(fail());
  handle.id = fd;
  return Status::ok;
}

Status PosixFileSystem::read(FileHandle handle, void* buffer, std::size_t n, std::size_t& count) {
  count = 0;
  auto* p = static_cast<char*>(buffer);
  while (count < n) {
    ssize_t got = ::read(handle.id, p + count, n - count);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    if (got == 0) break;
    count += static_cast<std::size_t>(got);
  }
  return Status::ok;
}

Status PosixFileSystem::write(FileHandle handle, const void* buffer, std::size_t n) {
  const auto* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    ssize_t put = ::write(handle.id, p + done, n - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    if (put == 0) return fail("No space left on device");
    done += static_cast<std::size_t>(put);
  }
  return Status::ok;
}

Status PosixFileSystem::seek(FileHandle handle, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(LLONG_MAX)) return fail("Invalid argument");
  return lseek(handle.id, static_cast<off_t>(offset), SEEK_SET) < 0 ? fail() : Status::ok;
}

Status PosixFileSystem::length(FileHandle handle, std::uint64_t& size) {
  struct stat st;
  if (fstat(handle.id, &st) != 0) return fail();
  size = static_cast<std::uint64_t>(st.st_size);
  return Status::ok;
}

Status PosixFileSystem::truncate(FileHandle handle) {
  off_t at = lseek(handle.id, 0, SEEK_CUR);
  if (at < 0) return fail();
  return ftruncate(handle.id, at) != 0 ? fail() : Status::ok;
}

Status PosixFileSystem::close(FileHandle handle) {
  if (!handle.is_open()) return fail("Bad file descriptor");
  // A delayed write error (a full disk on a network file system) shows here.
  return ::close(handle.id) != 0 ? fail() : Status::ok;
}

Status PosixFileSystem::remove(std::string_view name) {
  return ::unlink(std::string(name).c_str()) != 0 ? fail() : Status::ok;
}

Status PosixFileSystem::rename(std::string_view from, std::string_view to) {
  // link + unlink instead of rename(2): rename would silently replace `to`.
  std::string a(from), b(to);
  if (::link(a.c_str(), b.c_str()) != 0) {
    if (errno == EEXIST) return fail();
    // File systems without hard links: fall back to a checked rename.
    struct stat st;
    if (lstat(b.c_str(), &st) == 0) return fail("File exists");
    return ::rename(a.c_str(), b.c_str()) != 0 ? fail() : Status::ok;
  }
  if (::unlink(a.c_str()) != 0) {
    const Status status = fail();
    ::unlink(b.c_str());
    return status;
  }
  return Status::ok;
}

Status PosixFileSystem::link(std::string_view existing, std::string_view new_name) {
  return ::link(std::string(existing).c_str(), std::string(new_name).c_str()) != 0 ? fail() : Status::ok;
}

Status PosixFileSystem::replace(std::string_view from, std::string_view to) {
  return ::rename(std::string(from).c_str(), std::string(to).c_str()) != 0 ? fail() : Status::ok;
}

bool PosixFileSystem::exists(std::string_view name) {
  struct stat st;
  return lstat(std::string(name).c_str(), &st) == 0;
}

Status PosixFileSystem::create_unique(std::string_view directory, std::string& name, FileHandle& handle) {
  std::string pattern = directory.empty() ? std::string() : std::string(directory);
  if (!pattern.empty() && pattern.back() != '/') pattern += '/';
  pattern += "vrkXXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  int fd = mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) return fail();
  // mkostemp makes the file private (0600); a unique file becomes a program's
  // output under its final name (dumpset, upconv), so it gets the mode of
  // any created file instead.
  mode_t mask = umask(0);
  umask(mask);
  (void)fchmod(fd, 0666 & ~mask);
  name.assign(buf.data());
  handle.id = fd;
  return Status::ok;
}

Status PosixFileSystem::list_files(std::string_view directory, std::vector<std::string>& names) {
  names.clear();
  std::string dir = to_path(directory);
  DIR* d = opendir(dir.c_str());
  if (!d) return fail();
  for (;;) {
    // A read error of the directory must not pass for its end: a file not
    // listed is taken for a missing one.
    errno = 0;
    dirent* e = readdir(d);
    if (!e) {
      if (errno != 0) {
        const Status status = fail();
        closedir(d);
        return status;
      }
      break;
    }
    if (e->d_name[0] == '.') continue;
    struct stat st;
    std::string full = dir + "/" + e->d_name;
    if (stat(full.c_str(), &st) != 0) {
      // A name that leads nowhere (a dangling link, a loop, a name removed
      // meanwhile) or may not be looked at is no file to list; any other
      // failure to look is one of the listing.
      if (errno == ENOENT || errno == ELOOP || errno == EACCES || errno == ENAMETOOLONG) continue;
      const Status status = fail();
      closedir(d);
      return status;
    }
    if (!S_ISREG(st.st_mode)) continue;
    names.emplace_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return Status::ok;
}

Status PosixFileSystem::change_directory(std::string_view path) {
  return chdir(std::string(path).c_str()) != 0 ? fail() : Status::ok;
}

Status PosixFileSystem::current_directory(std::string& path) {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return fail();
  path.assign(buf);
  return Status::ok;
}

Status PosixFileSystem::sync(FileHandle handle) {
  int r;
  do {
    r = fsync(handle.id);
  } while (r != 0 && errno == EINTR);
  return r != 0 ? fail() : Status::ok;
}

void PosixFileSystem::start_writing_back(FileHandle handle, std::uint64_t offset, std::uint64_t length) {
  (void)sync_file_range(handle.id, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
}

void PosixFileSystem::reserve_space(FileHandle handle, std::uint64_t offset, std::uint64_t length) {
  // Unsupported on some file systems (EOPNOTSUPP): a hint only.
  (void)fallocate(handle.id, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length));
}

Status PosixFileSystem::set_direct(FileHandle handle, bool on) {
  const int flags = fcntl(handle.id, F_GETFL);
  if (flags < 0) return fail();
  const int wanted = on ? flags | O_DIRECT : flags & ~O_DIRECT;
  if (wanted != flags && fcntl(handle.id, F_SETFL, wanted) != 0) return fail();
  return Status::ok;
}

std::uint64_t PosixFileSystem::cache_takes() const {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return std::uint64_t{256} << 20;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page) / 16;
}

Status PosixFileSystem::sync_directory(std::string_view directory) {
  std::string dir = to_path(directory);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail();
  int r;
  do {
    r = fsync(fd);
  } while (r != 0 && errno == EINTR);
  // Some file systems cannot sync a directory (EINVAL): their renames are
  // as safe as they can be made.
  Status s = r != 0 && errno != EINVAL ? fail() : Status::ok;
  ::close(fd);
  return s;
}

Status PosixFileSystem::resolve(std::string_view name, std::string& path) {
  std::string at(name);
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) return fail();
      // A name that does not exist is where a new file goes; a link that
      // leads nowhere is not.
      if (depth > 0) return fail("Dangling symbolic link");
      path = at;
      return Status::ok;
    }
    if (!S_ISLNK(st.st_mode)) {
      path = at;
      return Status::ok;
    }
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t n = readlink(at.c_str(), buf.data(), buf.size());
    if (n < 0) return fail();
    if (static_cast<std::size_t>(n) >= buf.size()) return fail("File name too long");
    std::string target(buf.data(), static_cast<std::size_t>(n));
    if (target.empty()) return fail("Dangling symbolic link");
    auto slash = at.rfind('/');
    at = target.front() == '/' || slash == std::string::npos ? target : at.substr(0, slash + 1) + target;
  }
  return fail("Too many levels of symbolic links");
}

Status PosixFileSystem::same_file(std::string_view a, std::string_view b, bool& same) {
  same = false;
  struct stat sa, sb;
  if (stat(std::string(a).c_str(), &sa) != 0 || stat(std::string(b).c_str(), &sb) != 0) return fail();
  same = sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return Status::ok;
}

Status PosixFileSystem::copy_mode(std::string_view from, std::string_view to) {
  struct stat st;
  if (stat(std::string(from).c_str(), &st) != 0) return fail();
  return chmod(std::string(to).c_str(), st.st_mode & 07777) != 0 ? fail() : Status::ok;
}

Status read_exact(FileSystem& files, FileHandle handle, void* buffer, std::size_t n) {
  std::size_t count = 0;
  if (failed(files.read(handle, buffer, n, count)) || count != n) return Status::failed;
  return Status::ok;
}

Status executable_directory(std::string& path) {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return Status::failed;
  buf[n] = '\0';
  std::string full(buf);
  auto slash = full.rfind('/');
  path = slash == std::string::npos ? std::string(".") : full.substr(0, slash == 0 ? 1 : slash);
  return Status::ok;
}

Status home_directory(std::string& path) {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != 0) {
    path = home;
    return Status::ok;
  }
  const struct passwd* account = getpwuid(getuid());
  if (account == nullptr || account->pw_dir == nullptr || *account->pw_dir == 0) return Status::failed;
  path = account->pw_dir;
  return Status::ok;
}

}  // namespace vrk
