// Time and memory of the block map drawing of a large grid: a block result
// of n x n cells (first variable, ten classes) whose values form a smooth
// field with class regions of a few dozen cells across, some blocks not
// meeting the conditions and a corner without cells, overlaid with a few
// hundred data points.
//
// The drawing goes into a sink that only counts (what the writer costs
// without any copy of the bytes), into the memory sink (the whole drawing
// kept) and into a real file through the buffered file sink.  The reading
// and classification of the records is measured on its own.  The drawing
// into a file, and into the counting sink, is also made on 1, 2, 4 and 8
// threads (real time, and the processor time of all of them).
//
// Peak memory, two ways.  The heap: this program counts every byte of
// operator new that is live; heap_peak_MB is the highest count during the
// drawings above the count before them, heap_beyond_grid_MB what is left of
// it after the class grid (one byte a cell).  The resident set: its
// high-water mark (VmHWM) is reset before the drawings and read after them;
// rss_peak_MB is that mark above the resident set before (pages the heap
// held already do not show here).  What is beyond the grid must not grow
// with the grid; the memory sink of course holds the drawing itself.
//
//   block_map_bench --write-result=DIR [--side=N] [--write-classes]
// writes the result file BIG.KRG (and its model data file TEST.MDL) into
// DIR for timing whole exports, and ends.  --write-classes adds the signed
// class of every cell of the first variable, read back from BIG.KRG and
// classified as the drawing does it (0 where there is no cell), as a raw
// grid of little-endian 16-bit integers DIR/BIG.cls from the top row down,
// with its ENVI header DIR/BIG.hdr: the same cells for another program.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <malloc.h>

#include "base/little_endian.h"
#include "blockmap/block_map.h"
#include "drawing/map_sheet.h"
#include "dxf/file_sink.h"
#include "dxf/memory_sink.h"
#include "results/grid_result.h"
#include "screen/scripted_console.h"
#include "tests/support/model_file_writer.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"

// Live bytes of operator new, and their highest count since the last reset;
// atomic, as the drawing's threads allocate their memory blocks too.
namespace heap {
std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};
constexpr std::size_t kHeader = alignof(std::max_align_t);

// Kept out of line: inlined into the replaced operators the compiler would
// see malloc and free paired with new and delete.
[[gnu::noinline]] void* take(std::size_t n) {
  auto* base = static_cast<unsigned char*>(std::malloc(n + kHeader));
  if (base == nullptr) return nullptr;
  *reinterpret_cast<std::size_t*>(base) = n;
  const std::size_t now = live.fetch_add(n) + n;
  std::size_t seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  return base + kHeader;
}
[[gnu::noinline]] void give(void* p) {
  if (p == nullptr) return;
  auto* base = static_cast<unsigned char*>(p) - kHeader;
  live.fetch_sub(*reinterpret_cast<std::size_t*>(base));
  std::free(base);
}
}  // namespace heap

namespace vrk {
namespace {

constexpr const char* kResultName = "BIG.KRG";

// The block result of side x side cells; values 0 .. 1100 over the classes
// 100, 200, ... 1000 of the sample header.
ResultHeader big_header(int side) {
  ResultHeader h = test::sample_result_header(ResultForm::block_result);
  h.ncols = static_cast<std::int16_t>(side);
  h.nrows = static_cast<std::int16_t>(side);
  return h;
}

// The field in cell units, so that grids of any size have regions of the
// same size and borders in proportion to their cells.
float field_value(int col, int row) {
  const double x = col, y = row;
  const double v = 550.0 + 380.0 * std::sin(x / 47.0) * std::cos(y / 61.0) + 170.0 * std::sin((x + 2.0 * y) / 29.0);
  return static_cast<float>(v);
}

// Writes the result file record by record (the records of a million cells
// are never all in memory, which would spoil the peak of the drawings).
Status write_big_result(const std::string& path, int side) {
  const ResultHeader h = big_header(side);
  std::ofstream out(path, std::ios::binary);
  std::vector<std::uint8_t> bytes = test::encode_result_header(h);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  for (int row = 1; row <= side; ++row) {
    bytes.clear();
    for (int col = 1; col <= side; ++col) {
      // The upper right corner lies outside the modelled area: no records.
      if (col + row > side * 7 / 4) continue;
      // Far from the data the conditions are not met.
      const std::int8_t flag = std::cos(col / 83.0) * std::cos(row / 71.0) < -0.3 ? 0 : 1;
      test::append_record(h, test::record_at(col, row, field_value(col, row), flag), bytes);
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  return failed_if(!out);
}

// A few hundred data points spread over the area (x, y and one variable).
Status write_model_file(const std::string& path, int side) {
  test::ModelFileLayout layout;
  layout.coordinates = {{"X", 10, 0, 10.0f * side}, {"Y", 10, 0, 10.0f * side}};
  layout.variables = {{"V", "ppm"}};
  for (int k = 0; k < 400; ++k) {
    const float x = static_cast<float>((k * 7919) % 1000) / 1000.0f * 10.0f * side;
    const float y = static_cast<float>((k * 104729) % 997) / 997.0f * 10.0f * side;
    layout.points.push_back({"P" + std::to_string(k + 1), {x, y, field_value(static_cast<int>(x / 10), static_cast<int>(y / 10))}});
  }
  std::vector<unsigned char> bytes = test::model_file_bytes(layout);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return failed_if(!out);
}

// One scratch directory for the whole run, a result file per grid size,
// written once; the drawings run from there (the model data file is found
// in the current directory).
class Inputs {
 public:
  static Inputs& get() {
    static Inputs inputs;
    return inputs;
  }
  bool ready(int side) {
    if (!entered_) {
      entered_ = std::filesystem::exists(dir_.path()) && chdir(dir_.path().c_str()) == 0 &&
                 !failed(write_model_file("TEST.MDL", 1000));
      if (!entered_) return false;
    }
    auto [it, fresh] = written_.try_emplace(side, false);
    if (fresh) it->second = !failed(write_big_result(result_name(side), side));
    return it->second;
  }
  static std::string result_name(int side) { return std::to_string(side) + kResultName; }

 private:
  test::ScratchDir dir_;
  bool entered_ = false;
  std::map<int, bool> written_;
};

// A line of /proc/self/status in kB ("VmHWM", "VmRSS"); -1 when unknown.
long status_kb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
  return -1;
}

// Starts the high-water mark of the resident set again from the present
// resident set.
bool reset_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

class PeakMeter {
 public:
  PeakMeter()
      : trimmed_(malloc_trim(0) >= 0),
        resettable_(reset_peak()),
        rss_before_kb_(resettable_ ? status_kb("VmRSS") : status_kb("VmHWM")),
        heap_before_(heap::live) {
    heap::peak.store(heap::live.load());
  }
  // Peaks above the start, MB.
  double rss_peak_mb() const { return static_cast<double>(status_kb("VmHWM") - rss_before_kb_) / 1024.0; }
  double heap_peak_mb() const { return static_cast<double>(heap::peak - heap_before_) / (1024.0 * 1024.0); }

 private:
  bool trimmed_;
  bool resettable_;
  long rss_before_kb_;
  std::size_t heap_before_;
};

// Counts the bytes and keeps none: the writer's work without a copy.
class CountingSink final : public ByteSink {
 public:
  Status write(const void*, std::size_t n) override {
    total += n;
    return Status::ok;
  }
  std::uint64_t total = 0;
};

// Counts what passes on to another sink.
class Tally final : public ByteSink {
 public:
  explicit Tally(ByteSink& inner) : inner_(inner) {}
  Status write(const void* bytes, std::size_t n) override {
    total += n;
    return inner_.write(bytes, n);
  }
  std::uint64_t total = 0;

 private:
  ByteSink& inner_;
};

enum class Into { counter, memory, file };

// One drawing of the side x side result into `sink`.  Status::failed on
// any failure.
Status draw_once(FileSystem& files, int side, ByteSink& sink, bool binary, int threads = 1) {
  FileHandle result;
  if (failed(files.open(Inputs::result_name(side), OpenMode::read, result))) return Status::failed;
  if (failed(files.seek(result, kResultHeaderSize))) {
    (void)files.close(result);
    return Status::failed;
  }
  ScriptedConsole console;
  Screen screen(console);
  OutputTarget target{binary, false};
  DxfWriter w{sink, target};
  DrawingSettings settings;
  settings.units_per_mm = 10;
  settings.scale_text.assign("  Scale 1 : 10000");
  settings.arrow_text_1.assign("North");
  settings.threads = threads;
  const ResultHeader header = big_header(side);
  const MapFormAnswer choice{1, FixedText<60>("Big area. Map of V."), FixedText<60>()};
  ExportContext c{files, w, settings, header, result};
  const Status outcome = draw_block_map(c, choice).status;
  if (failed(files.close(result))) return Status::failed;
  return outcome;
}

void report(benchmark::State& state, int side, std::uint64_t bytes_per_drawing, const PeakMeter& meter) {
  const double grid_mb = static_cast<double>(side) * side / (1024.0 * 1024.0);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes_per_drawing) * state.iterations());
  state.counters["dxf_MB"] = static_cast<double>(bytes_per_drawing) / 1e6;
  state.counters["heap_peak_MB"] = meter.heap_peak_mb();
  state.counters["heap_beyond_grid_MB"] = meter.heap_peak_mb() - grid_mb;
  state.counters["rss_peak_MB"] = meter.rss_peak_mb();
}

// One drawing into the file BIG.DXF through the buffered file sink.
Status draw_into_file(FileSystem& files, int side, bool binary, int threads, std::uint64_t& bytes) {
  FileHandle out;
  Status drawn = files.open("BIG.DXF", OpenMode::create, out);
  if (failed(drawn)) return drawn;
  FileSink file(files, out);
  Tally sink(file);
  drawn = draw_once(files, side, sink, binary, threads);
  if (!failed(drawn)) drawn = file.flush();
  bytes = sink.total;
  if (failed(files.close(out))) drawn = Status::failed;
  return drawn;
}

template <Into into, bool binary>
void BM_BlockMap(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  if (!Inputs::get().ready(side)) {
    state.SkipWithError("no result file");
    return;
  }
  PosixFileSystem files;
  std::uint64_t bytes = 0;
  MemorySink memory;
  const PeakMeter meter;
  for (auto _ : state) {
    Status drawn = Status::failed;
    if constexpr (into == Into::counter) {
      CountingSink sink;
      drawn = draw_once(files, side, sink, binary);
      bytes = sink.total;
    } else if constexpr (into == Into::memory) {
      memory.clear();
      drawn = draw_once(files, side, memory, binary);
      bytes = memory.bytes().size();
    } else {
      drawn = draw_into_file(files, side, binary, 1, bytes);
    }
    if (failed(drawn)) {
      state.SkipWithError("drawing failed");
      return;
    }
  }
  report(state, side, bytes, meter);
  if constexpr (into == Into::file) (void)files.remove("BIG.DXF");
}

// The drawing into a file (or the counting sink: the drawing without the
// kernel's part) made on range(1) threads: the cells' pieces on all of
// them, the rest on the calling thread.
template <Into into, bool binary>
void BM_BlockMapOnThreads(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  if (!Inputs::get().ready(side)) {
    state.SkipWithError("no result file");
    return;
  }
  PosixFileSystem files;
  std::uint64_t bytes = 0;
  const PeakMeter meter;
  for (auto _ : state) {
    Status drawn = Status::failed;
    if constexpr (into == Into::counter) {
      CountingSink sink;
      drawn = draw_once(files, side, sink, binary, threads);
      bytes = sink.total;
    } else {
      drawn = draw_into_file(files, side, binary, threads, bytes);
    }
    if (failed(drawn)) {
      state.SkipWithError("drawing failed");
      return;
    }
  }
  report(state, side, bytes, meter);
  if constexpr (into == Into::file) (void)files.remove("BIG.DXF");
}

// The reading of the records with the classification, as the drawing does
// it, into a class grid of its own: what the drawing spends before it
// writes the cells.
void BM_ReadAndClassify(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  if (!Inputs::get().ready(side)) {
    state.SkipWithError("no result file");
    return;
  }
  PosixFileSystem files;
  const ResultHeader header = big_header(side);
  const ClassBreaks& set = header.class_sets[1];
  std::vector<std::int8_t> grid(static_cast<std::size_t>(side) * side);
  for (auto _ : state) {
    FileHandle result;
    if (failed(files.open(Inputs::result_name(side), OpenMode::read, result)) ||
        failed(files.seek(result, kResultHeaderSize))) {
      state.SkipWithError("open");
      return;
    }
    auto classify = [&](const GridCell& c) {
      const std::int16_t k = classify_value(c.value, set);
      grid[static_cast<std::size_t>(c.col - 1) * side + static_cast<std::size_t>(c.row - 1)] =
          static_cast<std::int8_t>(c.flag == 1 ? k : -k);
    };
    if (failed(read_block_cells(files, result, header, 1, classify))) state.SkipWithError("read");
    (void)files.close(result);
    benchmark::DoNotOptimize(grid.data());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}

BENCHMARK(BM_ReadAndClassify)->Arg(500)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BlockMap, Into::counter, false)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BlockMap, Into::memory, false)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BlockMap, Into::file, false)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BlockMap, Into::counter, true)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BlockMap, Into::file, true)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BlockMapOnThreads, Into::file, false)
    ->ArgsProduct({{1000, 3000}, {1, 2, 4, 8}})
    ->ArgNames({"side", "threads"})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BlockMapOnThreads, Into::file, true)
    ->ArgsProduct({{1000}, {1, 4}})
    ->ArgNames({"side", "threads"})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BlockMapOnThreads, Into::counter, false)
    ->ArgsProduct({{1000, 3000}, {1, 4, 8}})
    ->ArgNames({"side", "threads"})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The signed classes of the result file at `result` (variable 1, as the
// drawing reads and classifies them) into `raw` and its ENVI header `hdr`.
Status write_classes(const std::string& result, const std::string& raw, const std::string& hdr, int side) {
  PosixFileSystem files;
  const ResultHeader header = big_header(side);
  const ClassBreaks& set = drawn_class_set(header, 1);
  std::vector<std::int16_t> grid(static_cast<std::size_t>(side) * side, 0);
  FileHandle in;
  if (failed(files.open(result, OpenMode::read, in))) return Status::failed;
  // Row 1 of the result is the bottom one; the raster runs from the top.
  auto classify = [&](const GridCell& c) {
    const std::int16_t k = classify_value(c.value, set);
    grid[static_cast<std::size_t>(side - c.row) * side + static_cast<std::size_t>(c.col - 1)] =
        static_cast<std::int16_t>(c.flag == 1 ? k : -k);
  };
  const Status read = failed(files.seek(in, kResultHeaderSize))
                          ? Status::failed
                          : read_block_cells(files, in, header, 1, classify);
  if (failed(files.close(in)) || failed(read)) return Status::failed;
  std::vector<std::uint8_t> bytes(grid.size() * 2);
  for (std::size_t i = 0; i < grid.size(); ++i) put_le16(&bytes[2 * i], static_cast<std::uint16_t>(grid[i]));
  std::ofstream out(raw, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::ofstream head(hdr);
  head << "ENVI\nsamples = " << side << "\nlines = " << side
       << "\nbands = 1\nheader offset = 0\nfile type = ENVI Standard\ndata type = 2\ninterleave = bsq\nbyte order = 0\n";
  return failed_if(!out || !head);
}

// --write-result=DIR [--side=N] [--write-classes]: the inputs of a whole
// export, for timing the program.
Status write_inputs(const std::string& dir, int side, bool classes) {
  const std::string result = dir + "/" + kResultName;
  if (failed(write_big_result(result, side)) || failed(write_model_file(dir + "/TEST.MDL", side))) {
    std::fprintf(stderr, "cannot write %s\n", result.c_str());
    return Status::failed;
  }
  std::printf("%s: block result of %d x %d cells, model data file TEST.MDL\n", result.c_str(), side, side);
  if (!classes) return Status::ok;
  if (failed(write_classes(result, dir + "/BIG.cls", dir + "/BIG.hdr", side))) {
    std::fprintf(stderr, "cannot write %s/BIG.cls\n", dir.c_str());
    return Status::failed;
  }
  std::printf("%s/BIG.cls: the signed classes as 16-bit integers, ENVI header BIG.hdr\n", dir.c_str());
  return Status::ok;
}

}  // namespace
}  // namespace vrk

// Every allocation of the program passes the count.
void* operator new(std::size_t n) {
  void* p = heap::take(n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return heap::take(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return heap::take(n); }
void operator delete(void* p) noexcept { heap::give(p); }
void operator delete[](void* p) noexcept { heap::give(p); }
void operator delete(void* p, std::size_t) noexcept { heap::give(p); }
void operator delete[](void* p, std::size_t) noexcept { heap::give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { heap::give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { heap::give(p); }

int main(int argc, char** argv) {
  std::string dir;
  int side = 1000;
  bool classes = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--write-result=", 15) == 0) dir = argv[i] + 15;
    if (std::strncmp(argv[i], "--side=", 7) == 0) side = std::atoi(argv[i] + 7);
    if (std::strcmp(argv[i], "--write-classes") == 0) classes = true;
  }
  if (!dir.empty()) return vrk::status_code(vrk::write_inputs(dir, side, classes));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
