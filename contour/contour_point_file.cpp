#include "contour/contour_point_file.h"

#include <algorithm>

#include "base/critical_error.h"
#include "base/little_endian.h"

namespace vrk {

ContourPointFile::~ContourPointFile() {
  if (handle_.is_open()) (void)files_.close(handle_);
}

Status ContourPointFile::open() {
  // A program ended by a signal while it traces leaves no "isol.tmp": the
  // name is noted before the file is made, so that no signal falls between.
  note_unfinished_file(signal_place_, name_.c_str());
  if (failed(files_.open(name_, OpenMode::scratch, handle_))) {
    handle_ = FileHandle{};
    note_unfinished_file(signal_place_, nullptr);
    return Status::failed;
  }
  file_length_ = 0;
  rewind();
  return Status::ok;
}

Status ContourPointFile::close_keep() {
  const Status s = files_.close(handle_);
  handle_ = FileHandle{};
  return s;
}

void ContourPointFile::close_and_remove() {
  if (!handle_.is_open()) return;
  (void)files_.close(handle_);
  handle_ = FileHandle{};
  (void)files_.remove(name_);
  note_unfinished_file(signal_place_, nullptr);
}

void ContourPointFile::rewind() {
  used_ = 0;
  points_ = 0;
  written_ = 0;
  at_start_ = true;
}

Status ContourPointFile::spill() {
  if (used_ == 0) return Status::ok;
  if (at_start_) {
    if (failed(files_.seek(handle_, 0))) return Status::failed;
    at_start_ = false;
  }
  if (failed(files_.write(handle_, buffer_.get(), used_))) return Status::failed;
  written_ += used_;
  // A first pass may have spilled further than the contour finally kept
  // reaches: the file is as long as the furthest spill.
  file_length_ = std::max(file_length_, written_);
  used_ = 0;
  return Status::ok;
}

Status ContourPointFile::put(float x, float y) {
  if (used_ + 8 > kBufferPoints * 8 && failed(spill())) return Status::failed;
  put_le_real(buffer_.get() + used_, x);
  put_le_real(buffer_.get() + used_ + 4, y);
  used_ += 8;
  ++points_;
  return Status::ok;
}

Status ContourPointFile::finish() {
  // A contour that never left the buffer is read back from it; the file
  // gets it all the same.
  from_buffer_ = written_ == 0;
  read_end_ = used_;
  if (failed(spill())) return Status::failed;
  if (file_length_ > written_) {
    if (at_start_ && failed(files_.seek(handle_, 0))) return Status::failed;
    if (failed(files_.truncate(handle_))) return Status::failed;
  }
  file_length_ = written_;
  return Status::ok;
}

Status ContourPointFile::start_reading() {
  points_left_ = points_;
  read_at_ = 0;
  if (from_buffer_) return Status::ok;
  read_end_ = 0;
  at_start_ = true;  // the next contour's spill seeks to byte 0 again
  return files_.seek(handle_, 0);
}

Status ContourPointFile::next(float& x, float& y, bool& end) {
  end = false;
  if (points_left_ == 0) {
    end = true;
    return Status::ok;
  }
  if (read_at_ + 8 > read_end_) {
    if (from_buffer_) {
      end = true;
      return Status::ok;
    }
    const std::size_t want = std::min(points_left_, kBufferPoints) * 8;
    std::size_t got = 0;
    if (failed(files_.read(handle_, buffer_.get(), want, got))) return Status::failed;
    read_at_ = 0;
    read_end_ = got - got % 8;
    if (read_end_ == 0) {
      end = true;
      return Status::ok;
    }
  }
  x = decode_f32(buffer_.get() + read_at_);
  y = decode_f32(buffer_.get() + read_at_ + 4);
  read_at_ += 8;
  --points_left_;
  return Status::ok;
}

}  // namespace vrk
