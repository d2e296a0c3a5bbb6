#include "dumpset/export_source.h"

#include "dumpset/dumpset.h"

namespace vrk {

ExportSource::~ExportSource() {
  reader_.reset();
  if (handle_.is_open()) (void)files_.close(handle_);
}

Status ExportSource::open(std::string_view name, int max_columns) {
  if (files_.open(name, OpenMode::read, handle_) != kOk) {
    handle_ = FileHandle{};
    return kFailed;
  }
  reader_.emplace(files_, handle_);
  if (read_model_description(*reader_, model) != kOk) return kFailed;
  const int ncoord = model.header.ncoord;
  if (ncoord < 1 || ncoord > kMaxCoordinates) return kFailed;
  if (ncoord + model.header.nvar > max_columns) return kFailed;
  return kOk;
}

Status ExportSource::rewind() {
  reader_.reset();
  if (files_.seek(handle_, model_data_offset(model.header.ncoord, model.header.nvar)) != kOk) return kFailed;
  reader_.emplace(files_, handle_);
  return kOk;
}

}  // namespace vrk
