#pragma once
// A file system that passes every call to another one: the base of the
// test file systems that note something on the way and change nothing.
// Each overrides only the calls it watches and passes them on itself.

#include "base/file_system_wrapper.h"

namespace vrk::test {

class ForwardingFileSystem : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
};

}  // namespace vrk::test
