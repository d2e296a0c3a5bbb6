#pragma once
// The model data file an export reads: opened, its description read and
// checked against the limits of the program's tables, its data records
// read once or twice.  Every failure notes its cause.

#include <optional>
#include <string>
#include <string_view>

#include "modeldata/model_data.h"
#include "base/byte_reader.h"
#include "base/failure_cause.h"
#include "base/file_system.h"

namespace vrk {

class ExportSource {
 public:
  ExportSource(FileSystem& files, FailureCause& cause) : files_(files), cause_(cause) {}
  ~ExportSource();
  ExportSource(const ExportSource&) = delete;
  ExportSource& operator=(const ExportSource&) = delete;

  // Opens the file and reads everything before the data records.  Fails
  // for a missing or unreadable file, a wrong magic, a short head, no
  // coordinate or more than three, or more than max_columns numbers a
  // record.
  [[nodiscard]] Status open(std::string_view name, int max_columns);
  // Back to the first data record.
  [[nodiscard]] Status rewind();
  // The next record; end also for a short last record.
  [[nodiscard]] PointRead next(ModelPoint& point);

  ModelData model;  // the description; no points

 private:
  // The cause of a description that could not be read.
  Status refuse_description(std::uint64_t length);

  FileSystem& files_;
  FailureCause& cause_;
  std::string name_;
  FileHandle handle_;
  std::optional<ByteReader> reader_;
};

}  // namespace vrk
