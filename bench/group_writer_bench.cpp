// Groups per second and bytes per second of the DXF group writer: ASCII
// reals (the bulk of every drawing), ASCII texts and binary groups, into
// memory and into a file through the buffered file sink.

#include <benchmark/benchmark.h>

#include <string>

#include "dxf/group_writer.h"

namespace vrk {
namespace {

// Counts what passes on to the file sink.
class CountingFileSink final : public ByteSink {
 public:
  explicit CountingFileSink(FileSink& inner) : inner_(inner) {}
  Status write(const void* bytes, std::size_t n) override {
    total += n;
    return inner_.write(bytes, n);
  }
  std::size_t total = 0;

 private:
  FileSink& inner_;
};

enum class Kind { ascii_real, ascii_text, binary_real, binary_text };

Status put_one(DxfWriter& w, Kind kind, std::int64_t i) {
  switch (kind) {
    case Kind::ascii_real:
    case Kind::binary_real:
      // Drawing coordinates of every magnitude the sheets use.
      return dxf_put_real(w, 10 + static_cast<int>(i & 1) * 10, static_cast<float>(i % 100000) * 0.37f - 500.0f);
    case Kind::ascii_text:
    case Kind::binary_text:
      return dxf_put_string(w, 8, (i & 1) ? "FAC1" : "\x8f\xe0\xae\xe4\xa8\xab\xec 12");
  }
  return Status::failed;
}

bool is_binary(Kind k) { return k == Kind::binary_real || k == Kind::binary_text; }

template <Kind kind>
void BM_GroupsIntoMemory(benchmark::State& state) {
  MemorySink sink;
  OutputTarget target{is_binary(kind), true};
  DxfWriter w{sink, target};
  std::int64_t i = 0;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    if (failed(put_one(w, kind, i++))) state.SkipWithError("write failed");
    // Keeps the memory in the cache's reach: start again every 64 K groups.
    if ((i & 0xFFFF) == 0) {
      bytes += sink.bytes().size();
      sink.clear();
    }
  }
  bytes += sink.bytes().size();
  state.SetItemsProcessed(i);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

template <Kind kind>
void BM_GroupsIntoFile(benchmark::State& state) {
  PosixFileSystem files;
  std::string name;
  FileHandle handle;
  if (failed(files.create_unique("", name, handle))) {
    state.SkipWithError("no scratch file");
    return;
  }
  std::int64_t i = 0;
  std::uint64_t bytes = 0;
  {
    FileSink file(files, handle);
    CountingFileSink sink(file);
    OutputTarget target{is_binary(kind), true};
    DxfWriter w{sink, target};
    for (auto _ : state) {
      if (failed(put_one(w, kind, i++))) state.SkipWithError("write failed");
      // Keeps the scratch file small: start it again every 64 MB.
      if ((i & 0x1FFFFF) == 0) {
        if (failed(file.flush()) || failed(files.seek(handle, 0))) state.SkipWithError("flush failed");
      }
    }
    if (failed(file.flush())) state.SkipWithError("flush failed");
    bytes = sink.total;
  }
  (void)files.close(handle);
  (void)files.remove(name);
  state.SetItemsProcessed(i);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

BENCHMARK_TEMPLATE(BM_GroupsIntoMemory, Kind::ascii_real);
BENCHMARK_TEMPLATE(BM_GroupsIntoMemory, Kind::ascii_text);
BENCHMARK_TEMPLATE(BM_GroupsIntoMemory, Kind::binary_real);
BENCHMARK_TEMPLATE(BM_GroupsIntoMemory, Kind::binary_text);
BENCHMARK_TEMPLATE(BM_GroupsIntoFile, Kind::ascii_real);
BENCHMARK_TEMPLATE(BM_GroupsIntoFile, Kind::ascii_text);
BENCHMARK_TEMPLATE(BM_GroupsIntoFile, Kind::binary_real);
BENCHMARK_TEMPLATE(BM_GroupsIntoFile, Kind::binary_text);

}  // namespace
}  // namespace vrk

BENCHMARK_MAIN();
