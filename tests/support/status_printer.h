#pragma once
// GoogleTest prints a Status by its name, so that a failed expectation
// reads "Status::failed" instead of the bytes of the value.

#include <ostream>

#include "base/status.h"

namespace vrk {

inline void PrintTo(Status status, std::ostream* os) {
  *os << (status == Status::ok ? "Status::ok" : "Status::failed");
}

}  // namespace vrk
