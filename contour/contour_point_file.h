#pragma once
// The scratch file "isol.tmp" in the current directory, through which the
// points of the contour being traced stream: they are not kept in memory,
// and come back from the file when the POLYLINE is written.  Its layout:
// docs/formats.md, "Contour scratch file".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "base/file_system.h"
#include "base/status.h"

namespace vrk {

// The file the points of a contour stream through.
inline constexpr char kContourPointFile[] = "isol.tmp";

// "isol.tmp" for one drawing: points (x, y) as two little-endian reals
// each, written through a buffer (a long contour spills into the file in
// large pieces).  A contour is rewritten from the start of the file; after
// it is finished the file ends right after its last point.
class ContourPointFile {
 public:
  // `name`: where the file is made, "isol.tmp" in the current directory
  // unless the export keeps its scratch file elsewhere.
  // `signal_place`: where the file is noted for removal when the program is
  // ended by a signal (critical_error.h); each tracing thread has its own.
  explicit ContourPointFile(FileSystem& files, std::string name = kContourPointFile, int signal_place = 1)
      : files_(files), name_(std::move(name)), signal_place_(signal_place) {}
  ~ContourPointFile();
  ContourPointFile(const ContourPointFile&) = delete;
  ContourPointFile& operator=(const ContourPointFile&) = delete;

  // Opened without following a symbolic link; ENOMEM when its buffers
  // could not be had.
  [[nodiscard]] Status open();
  // Closes the file and keeps it; after a failure, closes and removes it.
  [[nodiscard]] Status close_keep();
  void close_and_remove();

  void rewind();
  [[nodiscard]] Status put(float x, float y);
  // The contour complete: read back from here on.  A contour that fits the
  // buffer stays in memory; the file gets it only when a later contour
  // overruns the buffer, or from keep_last().
  [[nodiscard]] Status finish();
  // The last finished contour into the file, the file cut after its last
  // point: what is left of the tracing once the drawing is complete.
  [[nodiscard]] Status keep_last();
  std::size_t points() const { return points_; }
  // Reading the contour back, from its first point: next gives 0 with a
  // point, 0 with `end` set at the end, 1 on a read error.
  [[nodiscard]] Status start_reading();
  [[nodiscard]] Status next(float& x, float& y, bool& end);

 private:
  [[nodiscard]] Status spill();
  void hold_finished();
  [[nodiscard]] Status write_held();

  static constexpr std::size_t kBufferPoints = 8192;
  FileSystem& files_;
  std::string name_;
  int signal_place_;
  FileHandle handle_;
  // Both buffers, or ENOMEM from open().
  Memory<std::uint8_t> buffer_ = try_allocate<std::uint8_t>(kBufferPoints * 8);
  std::size_t used_ = 0;          // bytes in the buffer
  std::size_t points_ = 0;        // points of the contour so far
  std::uint64_t written_ = 0;     // bytes of the contour in the file
  std::uint64_t file_length_ = 0;  // bytes in the file
  bool at_start_ = true;          // the next spill goes to byte 0
  // The last finished contour when it never reached the file: still in
  // `buffer_` while it is read back, then in `held_` (the buffers swap).
  bool finished_in_buffer_ = false;
  Memory<std::uint8_t> held_ = try_allocate<std::uint8_t>(kBufferPoints * 8);
  std::size_t held_bytes_ = 0;
  bool holding_ = false;
  // Reading back.
  bool from_buffer_ = false;
  std::size_t read_at_ = 0, read_end_ = 0;
  std::size_t points_left_ = 0;
};

}  // namespace vrk
