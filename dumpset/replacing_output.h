#pragma once
// The output file of dumpset, written so that a failure never destroys
// anything: the data go to a new file of a unique name in the directory of
// the file the output's name leads to (through its symbolic links), and only
// a complete file, on the disk, takes that file's place in one step, with
// its permissions.  A failed export leaves the earlier file as it was and no
// partial file.  Every failure notes its cause.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/failure_cause.h"
#include "base/file_system.h"
#include "base/status.h"

namespace vrk {

class ReplacingOutput {
 public:
  ReplacingOutput(FileSystem& files, std::string_view target, FailureCause& cause)
      : files_(files), target_(target), cause_(cause) {}
  ~ReplacingOutput() { abandon(); }
  ReplacingOutput(const ReplacingOutput&) = delete;
  ReplacingOutput& operator=(const ReplacingOutput&) = delete;

  // Creates the new file.  Fails when the output's name leads to no place
  // for a file (a directory, a FIFO or device, a dangling link), to the
  // file `source` (by any name), or when the directory takes no new file.
  [[nodiscard]] Status open(std::string_view source);
  // Buffered; a failure stays one.
  [[nodiscard]] Status write(const void* bytes, std::size_t n);
  [[nodiscard]] Status write(std::string_view text) { return write(text.data(), text.size()); }
  // Writes what is buffered, syncs and closes the file, gives it the place
  // of the output and syncs the directory.  A failure of that last sync
  // leaves the complete output in place and is still a failure: the disk
  // reported an error.
  [[nodiscard]] Status commit();
  // Closes and deletes the new file; the output's name keeps what it had.
  void abandon();

 private:
  [[nodiscard]] Status flush();
  [[nodiscard]] Status fail_writing(Status failure) { return cause_.fail(failure, "writing " + target_); }

  FileSystem& files_;
  std::string target_;     // as the user named it
  FailureCause& cause_;
  std::string path_;       // the file it leads to
  std::string directory_;  // of path_
  std::string temporary_;
  bool replacing_ = false;  // path_ is an earlier file
  FileHandle handle_;
  bool failed_ = false;
  std::size_t used_ = 0;
  std::array<std::uint8_t, 65536> buffer_{};
};

}  // namespace vrk
