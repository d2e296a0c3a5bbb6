#pragma once
// The version both export programs tell (vrkacad --version, vrkexport
// --version): the package they belong to and their own release.

#include <string>
#include <string_view>

namespace vrk {

inline constexpr std::string_view kPackageName = "VRK 3.0 export programs";
inline constexpr std::string_view kProgramsVersion = "3.0";

// "PROGRAM (VRK 3.0 export programs) 3.0" and a line end.
inline std::string version_line(std::string_view program) {
  std::string line(program);
  line += " (";
  line += kPackageName;
  line += ") ";
  line += kProgramsVersion;
  line += "\n";
  return line;
}

}  // namespace vrk
