#pragma once
// Every operation that can fail answers with a status: ok or failed.  The
// two values are the numbers 0 and 1 that the exit codes of the programs and
// the status fields of the files carry.  The caller decides what a failure
// means; nothing is thrown.

#include <cstdint>
#include <memory>
#include <new>

namespace vrk {

enum class [[nodiscard]] Status : std::int32_t { ok = 0, failed = 1 };

constexpr bool failed(Status status) { return status != Status::ok; }

// Status::failed when `failure` holds, for answers computed as a condition.
constexpr Status failed_if(bool failure) { return failure ? Status::failed : Status::ok; }

// The number of a status, where an exit code or a file field carries it.
constexpr std::int32_t status_code(Status status) { return static_cast<std::int32_t>(status); }

// Memory that may not be had comes through here, so that an export can say
// so in a message box instead of ending the program.
template <typename T>
[[nodiscard]] std::unique_ptr<T[]> try_allocate(std::size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

}  // namespace vrk
