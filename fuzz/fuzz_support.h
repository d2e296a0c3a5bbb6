#pragma once
// What every fuzz target shares: an input cut into the files of one run,
// and the check that stops the run (and so reports the input) when a
// reader broke one of its promises.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/dxf_groups.h"

namespace vrk::fuzz {

using Bytes = std::vector<std::uint8_t>;

// The files of a run stand one after the other in the input, each ended by
// the separator (the last one needs none).  A file the input does not reach
// is absent.
inline constexpr std::string_view kFileSeparator = "#VRK-NEXT-FILE#";

inline std::vector<std::optional<Bytes>> split_files(const std::uint8_t* data, std::size_t size, std::size_t count) {
  std::vector<std::optional<Bytes>> files(count);
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t end = rest.find(kFileSeparator);
    files[i] = Bytes(rest.begin(), end == std::string_view::npos ? rest.end() : rest.begin() + static_cast<std::ptrdiff_t>(end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + kFileSeparator.size());
  }
  return files;
}

inline Bytes join_files(const std::vector<Bytes>& files) {
  Bytes out;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i > 0) out.insert(out.end(), kFileSeparator.begin(), kFileSeparator.end());
    out.insert(out.end(), files[i].begin(), files[i].end());
  }
  return out;
}

// A drawing decodes as DXF.  A real without a number text (an infinity or
// NaN that the input's numbers give) is written as 15 asterisks, which the
// decoder refuses; that is taken as the input's fault, every other
// malformed group as the writer's.
inline bool well_formed_drawing(const std::vector<std::uint8_t>& bytes) {
  const test::DxfDecoded decoded = test::decode_dxf(bytes);
  if (decoded.ok || decoded.error.find("\"***************\"") != std::string::npos) return true;
  std::fprintf(stderr, "malformed drawing: %s\n", decoded.error.c_str());
  return false;
}

[[noreturn]] inline void broken_promise(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, what);
  std::abort();
}

}  // namespace vrk::fuzz

#define VRK_FUZZ_CHECK(cond) \
  do {                       \
    if (!(cond)) ::vrk::fuzz::broken_promise(#cond, __FILE__, __LINE__); \
  } while (0)
