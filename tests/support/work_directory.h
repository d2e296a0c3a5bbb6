#pragma once
// The exports open the model data file by its bare name from the current
// directory, so their tests work inside a scratch directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/file_system.h"
#include "tests/support/status_printer.h"

namespace vrk::test {

// Makes `dir` the current directory of `files`; returns the one it was,
// for the test to go back to.
inline std::string enter_directory(FileSystem& files, const std::filesystem::path& dir) {
  std::string home;
  EXPECT_EQ(files.current_directory(home), Status::ok);
  EXPECT_EQ(files.change_directory(dir.string()), Status::ok);
  return home;
}

}  // namespace vrk::test
