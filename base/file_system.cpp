#include "base/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vrk {
namespace {

// A name as the kernel walks it: the directory it stands in and the rest,
// short enough for one call.  A name the system takes in one call stays
// whole, beside the current directory; a longer one is walked a run of
// whole components at a time (each shorter than PATH_MAX) from the current
// or the root directory, so that every link and ".." on the way is
// resolved where the kernel resolves it.
class Beside {
 public:
  Beside() = default;
  Beside(const Beside&) = delete;
  Beside& operator=(const Beside&) = delete;
  ~Beside() {
    if (dir_ >= 0) ::close(dir_);
  }
  // False, errno set, when the way to the name's directory is closed.
  bool walk(std::string_view name);
  int dir() const { return dir_ >= 0 ? dir_ : AT_FDCWD; }
  const char* name() const { return rest_.c_str(); }

 private:
  int dir_ = -1;
  std::string rest_;
};

bool Beside::walk(std::string_view name) {
  rest_.assign(name.empty() ? std::string_view(".") : name);
  if (rest_.size() < PATH_MAX) return true;
  std::size_t at = 0;
  if (rest_.front() == '/') {
    dir_ = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) return false;
    at = 1;
  }
  while (rest_.size() - at >= PATH_MAX) {
    const std::size_t end = rest_.rfind('/', at + PATH_MAX - 2);
    if (end == std::string::npos || end < at) {
      errno = ENAMETOOLONG;  // one component longer than any name
      return false;
    }
    if (end > at) {
      const std::string piece = rest_.substr(at, end - at);
      const int next = ::openat(dir(), piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (next < 0) return false;
      if (dir_ >= 0) ::close(dir_);
      dir_ = next;
    }
    at = end + 1;
  }
  rest_.erase(0, at);
  if (rest_.empty()) rest_ = ".";
  return true;
}

// A directory opened (as `flags` asks) wherever its name leads.
int open_directory(std::string_view name, int flags) {
  Beside b;
  if (!b.walk(name)) return -1;
  return ::openat(b.dir(), b.name(), flags | O_DIRECTORY | O_CLOEXEC);
}

// The target of the link `name` beside `dir`, of any length: the size lstat
// gave (`expected`) may be 0 (the links of /proc) or change meanwhile, so
// the buffer grows until the whole target fits.  False, errno set, when it
// cannot be read.
bool read_link(int dir, const char* name, std::size_t expected, std::string& target) {
  for (std::size_t size = std::max<std::size_t>(expected + 1, 256);; size *= 2) {
    if (size > (std::size_t{1} << 24)) {
      errno = ENAMETOOLONG;
      return false;
    }
    target.resize(size);
    const ssize_t n = readlinkat(dir, name, target.data(), size);
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < size) {
      target.resize(static_cast<std::size_t>(n));
      return true;
    }
  }
}

// The letters of a unique name: from the kernel's random source, or, where
// it gives none, from the process, the clock and a count.
void unique_letters(char* out, std::size_t n) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<unsigned> count{0};
  unsigned char bytes[16] = {};
  if (getrandom(bytes, n, GRND_NONBLOCK) != static_cast<ssize_t>(n)) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::uint64_t mix = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(getpid()) << 32) ^
                        (static_cast<std::uint64_t>(count.fetch_add(1)) * 0x9E3779B97F4A7C15ull);
    for (std::size_t i = 0; i < n; ++i, mix = mix * 6364136223846793005ull + 1442695040888963407ull)
      bytes[i] = static_cast<unsigned char>(mix >> 56);
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
}

}  // namespace

std::string cause_text(Status status) {
  switch (const int error = error_number(status)) {
    case 0: return {};
    case kNotRegularFile: return "Not a regular file";
    case kDanglingLink: return "Dangling symbolic link";
    default: {
      char words[128];
      // The GNU strerror_r answers its own words or ours, never a shared
      // buffer another thread may be writing.
      return strerror_r(error, words, sizeof words);
    }
  }
}

Status PosixFileSystem::fail() { return fail(errno); }

Status PosixFileSystem::fail(int error) { return failure(error); }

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
  Beside b;
  if (!b.walk(name)) return fail();
  if (mode == OpenMode::scratch) {
    struct stat st;
    if (fstatat(b.dir(), b.name(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode) &&
        ::unlinkat(b.dir(), b.name(), 0) != 0)
      return fail();
  }
  int fd;
  do {
    fd = ::openat(b.dir(), b.name(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail();
  // A file this call made (created exclusively) goes again when the open
  // fails after all: a failed open leaves nothing behind.
  const bool made = (flags & O_EXCL) != 0;
  auto give_up = [&](Status status) {
    ::close(fd);
    if (made) ::unlinkat(b.dir(), b.name(), 0);
    return status;
  };
  struct stat st;
  if (fstat(fd, &st) != 0) return give_up(fail());
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile);
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) return give_up(fail());
  handle.id = fd;
  return Status::ok;
}

Status PosixFileSystem::read(FileHandle handle, void* buffer, std::size_t n, std::size_t& count) {
  count = 0;
  auto* p = static_cast<char*>(buffer);
  // One call may deliver less than asked. With n = 100, pieces of 60 and 40 give count 100; 60 and
  // then 0 mean the end of the file, which is a success with count 60.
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
    if (put == 0) return fail(ENOSPC);
    done += static_cast<std::size_t>(put);
  }
  return Status::ok;
}

Status PosixFileSystem::seek(FileHandle handle, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(LLONG_MAX)) return fail(EINVAL);
  return lseek(handle.id, static_cast<off_t>(offset), SEEK_SET) < 0 ? fail() : Status::ok;
}

Status PosixFileSystem::length(FileHandle handle, std::uint64_t& size) {
  struct stat st;
  if (fstat(handle.id, &st) != 0) return fail();
  size = static_cast<std::uint64_t>(st.st_size);
  return Status::ok;
}

Status PosixFileSystem::truncate(FileHandle handle) {
  // The cut falls at the handle's current position, so a caller seeks or writes up to the wanted
  // end first.
  off_t at = lseek(handle.id, 0, SEEK_CUR);
  if (at < 0) return fail();
  return ftruncate(handle.id, at) != 0 ? fail() : Status::ok;
}

Status PosixFileSystem::close(FileHandle handle) {
  if (!handle.is_open()) return fail(EBADF);
  // A delayed write error (a full disk on a network file system) shows here.
  return ::close(handle.id) != 0 ? fail() : Status::ok;
}

Status PosixFileSystem::remove(std::string_view name) {
  Beside b;
  return !b.walk(name) || ::unlinkat(b.dir(), b.name(), 0) != 0 ? fail() : Status::ok;
}

Status PosixFileSystem::rename(std::string_view from, std::string_view to) {
  // link + unlink instead of rename(2): rename would silently replace `to`.
  Beside a, b;
  if (!a.walk(from) || !b.walk(to)) return fail();
  if (::linkat(a.dir(), a.name(), b.dir(), b.name(), 0) != 0) {
    if (errno == EEXIST) return fail();
    // File systems without hard links: fall back to a checked rename.
    struct stat st;
    if (fstatat(b.dir(), b.name(), &st, AT_SYMLINK_NOFOLLOW) == 0) return fail(EEXIST);
    return ::renameat(a.dir(), a.name(), b.dir(), b.name()) != 0 ? fail() : Status::ok;
  }
  if (::unlinkat(a.dir(), a.name(), 0) != 0) {
    const Status status = fail();
    ::unlinkat(b.dir(), b.name(), 0);
    return status;
  }
  return Status::ok;
}

Status PosixFileSystem::link(std::string_view existing, std::string_view new_name) {
  Beside a, b;
  if (!a.walk(existing) || !b.walk(new_name)) return fail();
  return ::linkat(a.dir(), a.name(), b.dir(), b.name(), 0) != 0 ? fail() : Status::ok;
}

Status PosixFileSystem::replace(std::string_view from, std::string_view to) {
  Beside a, b;
  if (!a.walk(from) || !b.walk(to)) return fail();
  return ::renameat(a.dir(), a.name(), b.dir(), b.name()) != 0 ? fail() : Status::ok;
}

bool PosixFileSystem::exists(std::string_view name) {
  Beside b;
  struct stat st;
  return b.walk(name) && fstatat(b.dir(), b.name(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

Status PosixFileSystem::create_unique(std::string_view directory, std::string& name, FileHandle& handle) {
  const int dir = open_directory(directory, O_PATH);
  if (dir < 0) return fail();
  // A unique file becomes a program's output under its final name, so it
  // gets the mode of any created file (0666 less the umask).
  char leaf[] = "vrkXXXXXX";
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    unique_letters(leaf + 3, 6);
    do {
      fd = ::openat(dir, leaf, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const Status status = fail();
    ::close(dir);
    return status;
  }
  ::close(dir);
  name.assign(directory);
  if (!name.empty() && name.back() != '/') name += '/';
  name += leaf;
  handle.id = fd;
  return Status::ok;
}

Status PosixFileSystem::list_files(std::string_view directory, std::vector<std::string>& names) {
  names.clear();
  const int fd = open_directory(directory, O_RDONLY);
  if (fd < 0) return fail();
  DIR* d = fdopendir(fd);
  if (!d) {
    const Status status = fail();
    ::close(fd);
    return status;
  }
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
    if (fstatat(dirfd(d), e->d_name, &st, 0) != 0) {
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
  const int dir = open_directory(path, O_PATH);
  if (dir < 0) return fail();
  const Status status = fchdir(dir) != 0 ? fail() : Status::ok;
  ::close(dir);
  return status;
}

Status PosixFileSystem::current_directory(std::string& path) {
  // Of any length: the system allocates the text.
  char* buf = getcwd(nullptr, 0);
  if (!buf) return fail();
  path.assign(buf);
  std::free(buf);
  return Status::ok;
}

Status PosixFileSystem::sync(FileHandle handle) {
  int r;
  do {
    r = fsync(handle.id);
  } while (r != 0 && errno == EINTR);
  return r != 0 ? fail() : Status::ok;
}

// Starts the writing without waiting for its end, so it is no substitute for sync. For this call a
// length of 0 means up to the end of the file.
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
  // The other status flags are kept, and nothing is set when the file is already in the wanted
  // state.
  const int wanted = on ? flags | O_DIRECT : flags & ~O_DIRECT;
  if (wanted != flags && fcntl(handle.id, F_SETFL, wanted) != 0) return fail();
  return Status::ok;
}

std::uint64_t PosixFileSystem::cache_takes() const {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  // The cache takes a sixteenth of the memory before its writer waits, but
  // every byte copied into it is written back all the same before the sync
  // ends: past 64 MB the copy and the write-back cost more than a file
  // written straight to the disk while it is made.
  constexpr std::uint64_t kMost = std::uint64_t{64} << 20;
  if (pages <= 0 || page <= 0) return kMost;
  return std::min(kMost, static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page) / 16);
}

Status PosixFileSystem::sync_directory(std::string_view directory) {
  const int fd = open_directory(directory, O_RDONLY);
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
    Beside b;
    struct stat st;
    if (!b.walk(at) || fstatat(b.dir(), b.name(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return fail();
      // A name that does not exist is where a new file goes; a link that
      // leads nowhere is not.
      if (depth > 0) return fail(kDanglingLink);
      path = at;
      return Status::ok;
    }
    if (!S_ISLNK(st.st_mode)) {
      path = at;
      return Status::ok;
    }
    std::string target;
    if (!read_link(b.dir(), b.name(), static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0), target))
      return fail();
    if (target.empty()) return fail(kDanglingLink);
    auto slash = at.rfind('/');
    at = target.front() == '/' || slash == std::string::npos ? target : at.substr(0, slash + 1) + target;
  }
  return fail(ELOOP);
}

Status PosixFileSystem::identity(std::string_view name, FileIdentity& id) {
  Beside b;
  struct stat st;
  if (!b.walk(name) || fstatat(b.dir(), b.name(), &st, 0) != 0) return fail();
  id = FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return Status::ok;
}

Status PosixFileSystem::copy_mode(std::string_view from, FileHandle to) {
  Beside b;
  struct stat was, now;
  if (!b.walk(from) || fstatat(b.dir(), b.name(), &was, 0) != 0 || fstat(to.id, &now) != 0) return fail();
  // The owner first: giving a file away takes its set-user and set-group
  // bits, which the mode then gives back.  Root may give any owner; an
  // ordinary user the group alone, where he is one of it, or nothing.
  if ((was.st_uid != now.st_uid || was.st_gid != now.st_gid) && fchown(to.id, was.st_uid, was.st_gid) != 0) {
    if (geteuid() == 0) return fail();
    (void)fchown(to.id, static_cast<uid_t>(-1), was.st_gid);
  }
  return fchmod(to.id, was.st_mode & 07777) != 0 ? fail() : Status::ok;
}

Status read_exact(FileSystem& files, FileHandle handle, void* buffer, std::size_t n) {
  std::size_t count = 0;
  const Status s = files.read(handle, buffer, n, count);
  if (failed(s)) return s;
  return failed_if(count != n);
}

Status make_directories(std::string_view path) {
  if (path.empty()) return failure(ENOENT);
  const std::string whole(path);
  // Each prefix that ends before a slash, then the whole path.
  for (std::size_t end = 1; end <= whole.size(); ++end) {
    if (end < whole.size() && whole[end] != '/') continue;
    if (whole[end - 1] == '/') continue;
    const std::string part = whole.substr(0, end);
    if (::mkdir(part.c_str(), 0777) == 0) continue;
    const int error = errno;
    struct stat st;
    if (error == EEXIST) {
      if (::stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      return failure(ENOTDIR);
    }
    // A directory above that cannot be written but exists (a parent of a
    // home directory, say) is passed by; any other cause is the failure.
    if ((error == EACCES || error == EPERM || error == EROFS) && end < whole.size() &&
        ::stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      continue;
    return failure(error);
  }
  return Status::ok;
}

Status executable_directory(std::string& path) {
  std::string full;
  if (!read_link(AT_FDCWD, "/proc/self/exe", 0, full) || full.empty()) return Status::failed;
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
