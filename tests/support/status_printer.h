#pragma once
// GoogleTest prints a Status by its name, so that a failed expectation
// reads "Status::failed" (with the cause it carries) instead of the bytes
// of the value.

#include <ostream>

#include "base/status.h"

namespace vrk {

inline void PrintTo(Status status, std::ostream* os) {
  *os << (status == Status::ok ? "Status::ok" : "Status::failed");
  if (error_number(status) != 0) *os << " (" << cause_text(status) << ")";
}

}  // namespace vrk
