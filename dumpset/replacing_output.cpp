#include "dumpset/replacing_output.h"

#include <cstring>

#include "base/critical_error.h"

namespace vrk {

Status ReplacingOutput::open(std::string_view source) {
  if (target_.ends_with('/')) return cause_.fail("cannot write " + target_ + ": Is a directory");
  // Written through a symbolic link, the output replaces the file the link
  // leads to; the link stays.
  if (const Status s = files_.resolve(target_, path_); failed(s)) return cause_.fail(s, "cannot write " + target_);
  auto slash = path_.rfind('/');
  directory_ = slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
  replacing_ = files_.exists(path_);
  if (replacing_) {
    // Only a regular file may be replaced: not a directory, a FIFO or a
    // device of that name.
    FileHandle probe;
    if (const Status s = files_.open(path_, OpenMode::read, probe); failed(s))
      return cause_.fail(s, "cannot write " + target_);
    (void)files_.close(probe);
    // The files compared as the kernel knows them: a link, a second name
    // or a path through ".." is the source all the same.
    FileIdentity source_id, earlier_id;
    Status looked = files_.identity(source, source_id);
    if (!failed(looked)) looked = files_.identity(path_, earlier_id);
    if (failed(looked)) return cause_.fail(looked, "cannot write " + target_);
    if (source_id == earlier_id)
      return cause_.fail("cannot write " + target_ + ": it is the source file " + std::string(source));
  }
  if (const Status s = files_.create_unique(directory_, temporary_, handle_); failed(s)) {
    temporary_.clear();
    return cause_.fail(s, "cannot create a new file in " +
                                   (directory_.empty() ? std::string("the current directory") : directory_));
  }
  // A program ended by a signal takes its unfinished file away.
  note_unfinished_file(0, temporary_.c_str());
  return Status::ok;
}

Status ReplacingOutput::flush() {
  if (failed_ || !handle_.is_open()) return Status::failed;
  if (used_ > 0) {
    if (const Status s = files_.write(handle_, buffer_.data(), used_); failed(s)) {
      failed_ = true;
      (void)fail_writing(s);
    }
  }
  used_ = 0;
  return failed_ ? Status::failed : Status::ok;
}

Status ReplacingOutput::write(const void* bytes, std::size_t n) {
  if (failed_ || !handle_.is_open()) return Status::failed;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  while (n > 0) {
    if (used_ == buffer_.size() && failed(flush())) return Status::failed;
    std::size_t take = std::min(n, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, p, take);
    used_ += take;
    p += take;
    n -= take;
  }
  return Status::ok;
}

Status ReplacingOutput::commit() {
  Status s = flush();
  // The file a user replaces keeps who may read and write it, and whose it is.
  if (!failed(s) && replacing_) {
    if (const Status m = files_.copy_mode(path_, handle_); failed(m))
      s = cause_.fail(m, "cannot give the new " + target_ + " the permissions of the earlier one");
  }
  // On the disk before it takes the name: a power loss never leaves the
  // name to a short or empty file.
  if (!failed(s)) {
    if (const Status synced = files_.sync(handle_); failed(synced)) s = fail_writing(synced);
  }
  FileHandle h = handle_;
  handle_ = FileHandle{};
  if (const Status closed = files_.close(h); failed(closed) && !failed(s)) s = fail_writing(closed);
  // One replacing rename: the name holds the earlier file until it holds
  // the complete new one.  Where no earlier file was seen the rename may not
  // replace one: a file that a failing look missed is never written over
  // without its permissions, or when it is the source.
  if (!failed(s)) {
    if (const Status named = replacing_ ? files_.replace(temporary_, path_) : files_.rename(temporary_, path_);
        failed(named))
      s = cause_.fail(named, "cannot give the new file the name " + target_);
  }
  if (failed(s)) {
    abandon();
    return Status::failed;
  }
  temporary_.clear();
  forget_unfinished_files();
  if (const Status synced = files_.sync_directory(directory_); failed(synced)) {
    return cause_.fail(synced, target_ + " is written, but its directory could not be synced");
  }
  return Status::ok;
}

void ReplacingOutput::abandon() {
  if (handle_.is_open()) {
    (void)files_.close(handle_);
    handle_ = FileHandle{};
  }
  if (!temporary_.empty()) {
    (void)files_.remove(temporary_);
    temporary_.clear();
    forget_unfinished_files();
  }
  failed_ = true;
}

}  // namespace vrk
