#pragma once
// Every operation that can fail answers with a status: 0 success, 1 failure.
// The caller decides what a failure means; nothing is thrown.

#include <cstdint>
#include <memory>
#include <new>

namespace vrk {

using Status = int;
inline constexpr Status kOk = 0;
inline constexpr Status kFailed = 1;

// Memory that may not be had comes through here, so that an export can say
// so in a message box instead of ending the program.
template <typename T>
[[nodiscard]] std::unique_ptr<T[]> try_allocate(std::size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

}  // namespace vrk
