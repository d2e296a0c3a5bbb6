#pragma once
// A file system that passes every call to a real one and records the mode
// of every open, so that a test can tell that a file was only read.

#include <string>
#include <utility>
#include <vector>

#include "tests/support/forwarding_file_system.h"

namespace vrk::test {

class OpenModeRecorder final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  // (name, mode) of every open, in order.
  std::vector<std::pair<std::string, OpenMode>> opens;

  Status open(std::string_view name, OpenMode mode, FileHandle& handle) override {
    opens.emplace_back(std::string(name), mode);
    return inner_.open(name, mode, handle);
  }
};

}  // namespace vrk::test
