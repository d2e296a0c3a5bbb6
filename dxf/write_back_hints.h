#pragma once
// The write-back hints of the file sink, from a thread of its own
// (dxf/file_sink.h).

#include <cstdint>

#include "base/large_file_writer.h"
#include "dxf/sink_thread.h"

namespace vrk {

struct WrittenRange {
  std::uint64_t offset, length;
};

// The hints given from a thread, in the order asked.
class WriteBackHints final : public SinkThread<WrittenRange> {
 public:
  WriteBackHints(LargeFileWriter& large, FileHandle handle) : large_(large), handle_(handle) {}
  ~WriteBackHints() { stop(); }
  bool start() { return start_thread(); }

 private:
  void work(const WrittenRange& r) override { large_.start_writing_back(handle_, r.offset, r.length); }

  LargeFileWriter& large_;
  FileHandle handle_;
};

}  // namespace vrk
