#pragma once
// An open file of a file system (base/file_system.h).

namespace vrk {

struct FileHandle {
  int id = -1;
  bool is_open() const { return id >= 0; }
};

}  // namespace vrk
