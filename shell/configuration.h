#pragma once
// The package's configuration file "config.vrk", read once at start-up
// from the program's own directory.  This program takes only the sound flag
// from it; the other bytes belong to the rest of the package
// (docs/formats.md, "config.vrk").

#include <array>
#include <cstdint>
#include <string_view>

#include "base/file_system.h"

namespace vrk {

struct Configuration {
  static constexpr std::size_t kSize = 24;
  // All zero until the file is read: with no file the program is silent.
  std::array<std::uint8_t, kSize> bytes{};

  // Byte 0: nonzero when the sound signals are played.
  bool sound_on() const { return bytes[0] != 0; }
};

inline constexpr std::string_view kConfigurationName = "config.vrk";

// Reads up to 24 bytes of "config.vrk" in `program_directory` into
// `configuration`; the bytes the file does not hold stay zero, and a file
// that cannot be opened or read leaves the record all zero.  The file is
// opened for reading only, so an installed copy that its user cannot write
// still plays its sounds.
void read_configuration(FileSystem& files, std::string_view program_directory, Configuration& configuration);

// The same for the directory of the running program.
void read_configuration(FileSystem& files, Configuration& configuration);

}  // namespace vrk
