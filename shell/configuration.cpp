#include "shell/configuration.h"

#include <string>

namespace vrk {

void read_configuration(FileSystem& files, std::string_view program_directory, Configuration& configuration) {
  configuration = Configuration{};
  std::string path(program_directory);
  if (!path.empty() && path.back() != '/') path += '/';
  path += kConfigurationName;

  FileHandle handle;
  if (failed(files.open(path, OpenMode::read, handle))) return;
  std::array<std::uint8_t, Configuration::kSize> bytes{};
  std::size_t count = 0;
  // A file that fails in the middle of the read counts as no file at all:
  // half a record of unknown bytes must not switch the sound on.
  if (!failed(files.read(handle, bytes.data(), bytes.size(), count))) configuration.bytes = bytes;
  (void)files.close(handle);
}

void read_configuration(FileSystem& files, Configuration& configuration) {
  std::string directory;
  if (failed(executable_directory(directory))) {
    configuration = Configuration{};
    return;
  }
  read_configuration(files, directory, configuration);
}

}  // namespace vrk
