// LD_PRELOAD=<build>/bin/libnull_output.so: the drawing's file I/O switched
// off, to show what an export costs with its output free.  The descriptors
// of files opened under the drawing's names (a unique "vrkXXXXXX" that
// becomes the drawing, or a name ending in .DXF / .dxf) take every write,
// sync, space reservation and cut as done; every other file is left alone
// (the contour scratch file is read back).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstring>

namespace {

constexpr int kMaxFd = 4096;
std::atomic<bool> freed[kMaxFd];

bool is_drawing_name(const char* path) {
  const char* leaf = std::strrchr(path, '/');
  leaf = leaf == nullptr ? path : leaf + 1;
  const std::size_t n = std::strlen(leaf);
  if (n == 9 && std::strncmp(leaf, "vrk", 3) == 0) return true;
  return n > 4 && (std::strcmp(leaf + n - 4, ".DXF") == 0 || std::strcmp(leaf + n - 4, ".dxf") == 0);
}

bool is_freed(int fd) { return fd >= 0 && fd < kMaxFd && freed[fd].load(std::memory_order_relaxed); }

int marked(int fd, const char* path, int flags) {
  if (fd >= 0 && fd < kMaxFd) freed[fd] = (flags & (O_WRONLY | O_RDWR)) != 0 && is_drawing_name(path);
  return fd;
}

// The mode that follows the flags when a file may be made.
mode_t mode_of(int flags, va_list args) {
  const bool makes = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  return makes ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  static auto real = next<int (*)(int, const char*, int, ...)>("openat");
  return marked(real(dir, path, flags, mode), path, flags);
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  static auto real = next<int (*)(const char*, int, ...)>("open");
  return marked(real(path, flags, mode), path, flags);
}

int close(int fd) {
  if (fd >= 0 && fd < kMaxFd) freed[fd] = false;
  static auto real = next<int (*)(int)>("close");
  return real(fd);
}

ssize_t write(int fd, const void* bytes, size_t n) {
  if (is_freed(fd)) return static_cast<ssize_t>(n);
  static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  return real(fd, bytes, n);
}

ssize_t pwrite(int fd, const void* bytes, size_t n, off_t at) {
  if (is_freed(fd)) return static_cast<ssize_t>(n);
  static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  return real(fd, bytes, n, at);
}

ssize_t pwrite64(int fd, const void* bytes, size_t n, off_t at) {
  if (is_freed(fd)) return static_cast<ssize_t>(n);
  static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
  return real(fd, bytes, n, at);
}

int fsync(int fd) {
  if (is_freed(fd)) return 0;
  static auto real = next<int (*)(int)>("fsync");
  return real(fd);
}

int fdatasync(int fd) {
  if (is_freed(fd)) return 0;
  static auto real = next<int (*)(int)>("fdatasync");
  return real(fd);
}

int fallocate(int fd, int mode, off_t at, off_t n) {
  if (is_freed(fd)) return 0;
  static auto real = next<int (*)(int, int, off_t, off_t)>("fallocate");
  return real(fd, mode, at, n);
}

int fallocate64(int fd, int mode, off_t at, off_t n) {
  if (is_freed(fd)) return 0;
  static auto real = next<int (*)(int, int, off_t, off_t)>("fallocate64");
  return real(fd, mode, at, n);
}

int ftruncate(int fd, off_t at) {
  if (is_freed(fd)) return 0;
  static auto real = next<int (*)(int, off_t)>("ftruncate");
  return real(fd, at);
}

int ftruncate64(int fd, off_t at) {
  if (is_freed(fd)) return 0;
  static auto real = next<int (*)(int, off_t)>("ftruncate64");
  return real(fd, at);
}

int sync_file_range(int fd, off_t at, off_t n, unsigned int flags) {
  if (is_freed(fd)) return 0;
  static auto real = next<int (*)(int, off_t, off_t, unsigned int)>("sync_file_range");
  return real(fd, at, n, flags);
}

}  // extern "C"
