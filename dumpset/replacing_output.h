#pragma once
// The output file of dumpset, written so that a failure never destroys
// anything: the data go to a new file of a unique name in the output's
// directory, and only a complete file takes the output's name, replacing an
// earlier file of that name in one step, so a failed export leaves the
// earlier file as it was and no partial file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/file_system.h"
#include "screen/status.h"

namespace vrk {

class ReplacingOutput {
 public:
  ReplacingOutput(FileSystem& files, std::string_view target) : files_(files), target_(target) {}
  ~ReplacingOutput() { abandon(); }
  ReplacingOutput(const ReplacingOutput&) = delete;
  ReplacingOutput& operator=(const ReplacingOutput&) = delete;

  // Creates the new file.  Fails when the output name is a directory or the
  // directory takes no new file.
  [[nodiscard]] Status open();
  // Buffered; a failure stays one.
  [[nodiscard]] Status write(const void* bytes, std::size_t n);
  [[nodiscard]] Status write(std::string_view text) { return write(text.data(), text.size()); }
  // Writes what is buffered, closes the file and gives it the output's name.
  [[nodiscard]] Status commit();
  // Closes and deletes the new file; the output's name keeps what it had.
  void abandon();

 private:
  [[nodiscard]] Status flush();

  FileSystem& files_;
  std::string target_;
  std::string directory_;
  std::string temporary_;
  FileHandle handle_;
  bool failed_ = false;
  std::size_t used_ = 0;
  std::array<std::uint8_t, 65536> buffer_{};
};

}  // namespace vrk
