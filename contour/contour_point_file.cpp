#include "contour/contour_point_file.h"

#include <algorithm>

#include "base/critical_error.h"
#include "base/little_endian.h"

namespace vrk {

ContourPointFile::~ContourPointFile() {
  if (handle_.is_open()) (void)files_.close(handle_);
}

Status ContourPointFile::open() {
  if (buffer_ == nullptr || held_ == nullptr) return failure(ENOMEM);
  // A program ended by a signal while it traces leaves no "isol.tmp": the
  // name is noted before the file is made, so that no signal falls between.
  note_unfinished_file(signal_place_, name_.c_str());
  if (const Status s = files_.open(name_, OpenMode::scratch, handle_); failed(s)) {
    handle_ = FileHandle{};
    note_unfinished_file(signal_place_, nullptr);
    return s;
  }
  file_length_ = 0;
  finished_in_buffer_ = false;
  holding_ = false;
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
  // The finished contour is held while the next one fills the buffer.
  hold_finished();
  used_ = 0;
  points_ = 0;
  written_ = 0;
  at_start_ = true;
}

void ContourPointFile::hold_finished() {
  if (!finished_in_buffer_) return;
  std::swap(buffer_, held_);
  held_bytes_ = read_end_;
  holding_ = true;
  finished_in_buffer_ = false;
  from_buffer_ = false;
}

Status ContourPointFile::write_held() {
  // The file as finishing the held contour would have left it.
  if (failed(files_.seek(handle_, 0)) || failed(files_.write(handle_, held_.get(), held_bytes_)))
    return Status::failed;
  file_length_ = std::max<std::uint64_t>(file_length_, held_bytes_);
  if (file_length_ > held_bytes_ && failed(files_.truncate(handle_))) return Status::failed;
  file_length_ = held_bytes_;
  holding_ = false;
  return Status::ok;
}

Status ContourPointFile::spill() {
  if (used_ == 0) return Status::ok;
  if (at_start_) {
    // A contour that overruns the buffer overwrites the one before it in
    // the file: that one goes there first, so that the file holds exactly
    // what it would have held had every contour been written.
    if (holding_ && failed(write_held())) return Status::failed;
    if (const Status why = files_.seek(handle_, 0); failed(why)) return why;
    at_start_ = false;
  }
  if (const Status why = files_.write(handle_, buffer_.get(), used_); failed(why)) return why;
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
  // A contour that never left the buffer is read back from it, and held
  // for the file: most contours are short, and a write, a seek and a cut
  // of the file for each of them cost more than tracing it.
  from_buffer_ = written_ == 0;
  read_end_ = used_;
  if (from_buffer_) {
    finished_in_buffer_ = true;
    return Status::ok;
  }
  if (const Status why = spill(); failed(why)) return why;
  if (file_length_ > written_) {
    if (at_start_ && failed(files_.seek(handle_, 0))) return Status::failed;
    if (const Status why = files_.truncate(handle_); failed(why)) return why;
  }
  file_length_ = written_;
  return Status::ok;
}

Status ContourPointFile::keep_last() {
  hold_finished();
  return holding_ ? write_held() : Status::ok;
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
    if (const Status why = files_.read(handle_, buffer_.get(), want, got); failed(why)) return why;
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
