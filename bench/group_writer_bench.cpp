// Groups per second and bytes per second of the DXF group writer: ASCII
// reals (the bulk of every drawing), ASCII texts and binary groups, into
// memory and into a file through the buffered file sink: once behind a
// sink that hands every group over as one write call and once straight
// into the file sink's buffer, as the exports write.

#include <benchmark/benchmark.h>

#include <string>

#include "dxf/file_sink.h"
#include "dxf/group_writer.h"
#include "dxf/memory_sink.h"

namespace vrk {
namespace {

// Passes every group on to the file sink as one write call.
class ForwardingSink final : public ByteSink {
 public:
  explicit ForwardingSink(FileSink& inner) : inner_(inner) {}
  Status write(const void* bytes, std::size_t n) override { return inner_.write(bytes, n); }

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

// Into a scratch file through the file sink: behind the counting sink
// (every group one write call), or straight into the file sink, as the
// exports write, the groups encoded in the sink's own buffer.  The bytes
// are the file's length at every restart.
template <Kind kind, bool straight>
void groups_into_file(benchmark::State& state) {
  PosixFileSystem files;
  std::string name;
  FileHandle handle;
  if (failed(files.create_unique("", name, handle))) {
    state.SkipWithError("no scratch file");
    return;
  }
  std::int64_t i = 0;
  std::uint64_t bytes = 0;
  const auto restart = [&](FileSink& file) {
    std::uint64_t size = 0;
    if (failed(file.flush()) || failed(files.length(handle, size)) || failed(files.seek(handle, 0)) ||
        failed(files.truncate(handle))) {
      state.SkipWithError("flush failed");
    }
    bytes += size;
  };
  {
    FileSink file(files, handle);
    ForwardingSink counting(file);
    ByteSink& sink = straight ? static_cast<ByteSink&>(file) : counting;
    OutputTarget target{is_binary(kind), true};
    DxfWriter w{sink, target};
    for (auto _ : state) {
      if (failed(put_one(w, kind, i++))) state.SkipWithError("write failed");
      // Keeps the scratch file small: start it again every 2 M groups.
      if ((i & 0x1FFFFF) == 0) restart(file);
    }
    restart(file);
  }
  (void)files.close(handle);
  (void)files.remove(name);
  state.SetItemsProcessed(i);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

template <Kind kind>
void BM_GroupsIntoFile(benchmark::State& state) {
  groups_into_file<kind, false>(state);
}
template <Kind kind>
void BM_GroupsIntoFileSink(benchmark::State& state) {
  groups_into_file<kind, true>(state);
}

BENCHMARK_TEMPLATE(BM_GroupsIntoMemory, Kind::ascii_real);
BENCHMARK_TEMPLATE(BM_GroupsIntoMemory, Kind::ascii_text);
BENCHMARK_TEMPLATE(BM_GroupsIntoMemory, Kind::binary_real);
BENCHMARK_TEMPLATE(BM_GroupsIntoMemory, Kind::binary_text);
BENCHMARK_TEMPLATE(BM_GroupsIntoFile, Kind::ascii_real);
BENCHMARK_TEMPLATE(BM_GroupsIntoFile, Kind::ascii_text);
BENCHMARK_TEMPLATE(BM_GroupsIntoFile, Kind::binary_real);
BENCHMARK_TEMPLATE(BM_GroupsIntoFile, Kind::binary_text);
BENCHMARK_TEMPLATE(BM_GroupsIntoFileSink, Kind::ascii_real);
BENCHMARK_TEMPLATE(BM_GroupsIntoFileSink, Kind::ascii_text);

}  // namespace
}  // namespace vrk

BENCHMARK_MAIN();
