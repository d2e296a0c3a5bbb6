#pragma once
// Every operation that can fail answers with a status: ok or failed.  A
// failure may carry the cause the system gave (its errno, or one of the
// causes of our own below), so that the caller that reports it names what
// happened, on whatever thread it happened; Status::failed is a failure
// without a known cause.  The exit codes of the programs and the status
// fields of the files carry 0 and 1 (status_code).  The caller decides what
// a failure means; nothing is thrown.

#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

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
// so (the cause ENOMEM) instead of ending the program.
template <typename T>
[[nodiscard]] std::unique_ptr<T[]> try_allocate(std::size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

}  // namespace vrk
