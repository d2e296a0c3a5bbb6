#include "dumpset/export_source.h"

#include "dumpset/dumpset.h"

namespace vrk {

ExportSource::~ExportSource() {
  // The reader works on the handle, so it goes before the handle is closed.
  reader_.reset();
  if (handle_.is_open()) (void)files_.close(handle_);
}

Status ExportSource::open(std::string_view name, int max_columns) {
  name_ = name;
  if (const Status s = files_.open(name, OpenMode::read, handle_); failed(s)) {
    handle_ = FileHandle{};
    return cause_.fail(s, "cannot open " + name_);
  }
  std::uint64_t length = 0;
  if (const Status s = files_.length(handle_, length); failed(s)) return cause_.fail(s, "reading " + name_);
  reader_.emplace(files_, handle_);
  if (failed(read_model_description(*reader_, model))) return refuse_description(length);
  const int ncoord = model.header.ncoord;
  if (ncoord < 1 || ncoord > kMaxCoordinates) {
    return cause_.fail(name_ + " has " + std::to_string(ncoord) + " coordinates; dumpset takes 1 to 3");
  }
  if (ncoord + model.header.nvar > max_columns) {
    return cause_.fail(name_ + " has " + std::to_string(ncoord + model.header.nvar) +
                       " coordinates and variables; this operation takes at most " + std::to_string(max_columns));
  }
  return Status::ok;
}

Status ExportSource::refuse_description(std::uint64_t length) {
  if (reader_->failed()) return cause_.fail(reader_->error(), "reading " + name_);
  const std::string not_model = name_ + " is not a VRK 3.0 model data file";
  if (length == 0) return cause_.fail(not_model + " (it is empty)");
  if (!(model.header.magic == kModelMagic)) return cause_.fail(not_model + " (it does not begin with V3MD)");
  if (model.header.ncoord < 0 || model.header.nvar < 0) {
    return cause_.fail(not_model + " (a count below zero in its header)");
  }
  return cause_.fail(not_model + " (it ends inside its header)");
}

Status ExportSource::rewind() {
  reader_.reset();
  if (const Status s = files_.seek(handle_, model_data_offset(model.header.ncoord, model.header.nvar)); failed(s)) {
    return cause_.fail(s, "reading " + name_);
  }
  reader_.emplace(files_, handle_);
  return Status::ok;
}

PointRead ExportSource::next(ModelPoint& point) {
  PointRead r = read_model_point(*reader_, model.header.ncoord, model.header.nvar, point);
  if (r == PointRead::failed) (void)cause_.fail(reader_->error(), "reading " + name_);
  return r;
}

}  // namespace vrk
