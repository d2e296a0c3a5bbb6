#pragma once
// Every operation that can fail answers with a status: ok or failed.  A
// failure may carry the cause the system gave (its errno, or one of the
// causes of our own below), so that the caller that reports it names what
// happened, on whatever thread it happened; Status::failed is a failure
// without a known cause.  The exit codes of the programs and the status
// fields of the files carry 0 and 1 (status_code).  The caller decides what
// a failure means; nothing is thrown.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

namespace vrk {

enum class [[nodiscard]] Status : std::int32_t { ok = 0, failed = 1 };

constexpr bool failed(Status status) { return status != Status::ok; }

// Status::failed when `failure` holds, for answers computed as a condition.
constexpr Status failed_if(bool failure) { return failure ? Status::failed : Status::ok; }

// The causes of our own, beyond every errno of the system.
inline constexpr int kNotRegularFile = 0x10001;  // a FIFO, a device, a socket
inline constexpr int kDanglingLink = 0x10002;    // a link to a name that does not exist

// A failure whose cause is `error` (an errno or a cause of our own; 0 or
// less: no known cause).  The status holds it as its negative value.
constexpr Status failure(int error) { return error > 0 ? static_cast<Status>(-error) : Status::failed; }

// The cause a failure carries; 0 for success and for a failure without one.
constexpr int error_number(Status status) {
  const auto v = static_cast<std::int32_t>(status);
  return v < 0 ? -v : 0;
}

// The failure of the two that carries a cause: `first` when it does, else
// `second` when that one does (a close that names why after a write that did
// not); `first` when neither fails.
constexpr Status first_failure(Status first, Status second) {
  if (!failed(first)) return second;
  return error_number(first) == 0 && failed(second) && error_number(second) != 0 ? second : first;
}

// The number of a status, where an exit code or a file field carries it.
constexpr std::int32_t status_code(Status status) { return failed(status) ? 1 : 0; }

// The system's words for the cause of a failure ("No space left on
// device"); empty when it carries none.
std::string cause_text(Status status);

// Memory that may not be had comes through here, so that an export can say
// so (the cause ENOMEM) instead of ending the program.  The memory comes
// from malloc, never from operator new: in a program built without
// exceptions the refusal of operator new (even of its nothrow form, which
// catches a bad_alloc inside) may end the program when memory is short.

struct FreeMemory {
  void operator()(const void* p) const noexcept { std::free(const_cast<void*>(p)); }
};
// An array of values that need no destruction.
template <typename T>
using Memory = std::unique_ptr<T[], FreeMemory>;

// Asks the system to back the whole 2 MB pages within [p, p + bytes) by
// pages of 2 MB, for arrays of some megabytes that a drawing walks over
// (the grid, the edge marks, the class grid): fewer faults on the first
// touch and fewer misses of the address cache.  Only a hint: where the
// system refuses it, nothing changes.
void hint_large_pages(void* p, std::size_t bytes);
inline constexpr std::size_t kLargePageHintFrom = std::size_t{4} << 20;

// `count` values `fill` (T() when not given), or null.
template <typename T>
[[nodiscard]] Memory<T> try_allocate(std::size_t count, const T& fill = T()) {
  static_assert(std::is_trivially_destructible_v<T> && alignof(T) <= alignof(std::max_align_t));
  if (count > SIZE_MAX / sizeof(T)) return nullptr;
  T* p = static_cast<T*>(std::malloc(count > 0 ? count * sizeof(T) : 1));
  if (p == nullptr) return nullptr;
  if (count * sizeof(T) >= kLargePageHintFrom) hint_large_pages(p, count * sizeof(T));
  for (std::size_t i = 0; i < count; ++i) new (p + i) T(fill);
  return Memory<T>(p);
}

// One object, or an array of them, with their destruction.
template <typename T>
struct DestroyObject {
  void operator()(T* p) const noexcept {
    p->~T();
    std::free(p);
  }
};
template <typename T>
using Owned = std::unique_ptr<T, DestroyObject<T>>;

template <typename T>
struct DestroyObjects {
  std::size_t count = 0;
  void operator()(T* p) const noexcept {
    for (std::size_t i = count; i > 0; --i) p[i - 1].~T();
    std::free(p);
  }
};
template <typename T>
using OwnedArray = std::unique_ptr<T[], DestroyObjects<T>>;

namespace memory_detail {
template <typename T>
void* room_for(std::size_t count) {
  if (count > SIZE_MAX / sizeof(T)) return nullptr;
  const std::size_t bytes = count > 0 ? count * sizeof(T) : sizeof(T);
  if constexpr (alignof(T) > alignof(std::max_align_t))
    return std::aligned_alloc(alignof(T), (bytes + alignof(T) - 1) / alignof(T) * alignof(T));
  return std::malloc(bytes);
}
}  // namespace memory_detail

// A T made of `args`, or null.  T's constructor must not throw.
template <typename T, typename... Args>
[[nodiscard]] Owned<T> try_make(Args&&... args) {
  void* room = memory_detail::room_for<T>(1);
  if (room == nullptr) return nullptr;
  return Owned<T>(new (room) T(std::forward<Args>(args)...));
}

// `count` objects T(), or null.
template <typename T>
[[nodiscard]] OwnedArray<T> try_make_array(std::size_t count) {
  void* room = memory_detail::room_for<T>(count);
  if (room == nullptr) return OwnedArray<T>(nullptr, DestroyObjects<T>{0});
  T* p = static_cast<T*>(room);
  for (std::size_t i = 0; i < count; ++i) new (p + i) T();
  return OwnedArray<T>(p, DestroyObjects<T>{count});
}

}  // namespace vrk
