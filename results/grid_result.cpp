#include "results/grid_result.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "base/byte_reader.h"
#include "base/little_endian.h"

namespace vrk {

// With everything present a block record takes 4 + 8 + 8 + 4 + 2 = 26 bytes; a point record with
// the first variable alone takes 12.
CellRecordLayout cell_record_layout(const ResultHeader& header, ResultForm form) {
  CellRecordLayout l;
  l.first = header.first_present != 0;
  l.second = header.second_present != 0;
  l.third = header.third_present != 0;
  l.flags = form == ResultForm::block_result;
  l.size = 4 + (l.first ? 8 : 0) + (l.second ? 8 : 0) + (l.third ? 4 : 0) + (l.flags ? 2 : 0);
  return l;
}

Status read_cell_records(FileSystem& files, FileHandle handle, const ResultHeader& header, ResultForm form,
                         int variable_choice, CellRange range, CellSink sink, CellReadSummary* summary) {
  const CellRecordLayout layout = cell_record_layout(header, form);
  ByteReader in(files, handle);
  CellReadSummary counts;
  Status status = Status::ok;
  for (;;) {
    const std::uint8_t* p = nullptr;
    std::size_t got = 0;
    if (const Status fetched = in.fetch(layout.size, p, got); failed(fetched)) {
      status = fetched;
      break;
    }
    if (got < layout.size) {
      counts.cut_record = got > 0;
      break;
    }
    GridCell cell;
    cell.col = decode_i16(p);
    cell.row = decode_i16(p + 2);
    p += 4;
    // The quantities in the order of variable_choice; those not in the file
    // are 0.0.
    float q[6] = {0, 0, 0, 0, 0, 0};
    if (layout.first) {
      q[1] = decode_f32(p);
      q[2] = decode_f32(p + 4);
      p += 8;
    }
    if (layout.second) {
      q[3] = decode_f32(p);
      q[4] = decode_f32(p + 4);
      p += 8;
    }
    if (layout.third) {
      q[5] = decode_f32(p);
      p += 4;
    }
    cell.value = variable_choice >= 1 && variable_choice <= 5 ? q[variable_choice] : 0.0f;
    if (layout.flags) {
      std::int8_t flag_1 = decode_i8(p);
      std::int8_t flag_2 = decode_i8(p + 1);
      cell.flag = flag_2 == -1 ? flag_1 : flag_2;
    }
    bool inside = cell.col >= 1 && cell.col <= range.max_col &&
                  (range.max_row <= 0 || (cell.row >= 1 && cell.row <= range.max_row));
    if (!inside) {
      ++counts.rejected;
      continue;
    }
    ++counts.handed;
    if (!std::isfinite(cell.value)) ++counts.non_finite;
    sink(cell);
  }
  if (summary != nullptr) *summary = counts;
  return status;
}

namespace {

Status read_grid(FileSystem& files, FileHandle handle, const ResultHeader& header, ResultForm form,
                 int variable_choice, CellSink sink, CellReadSummary* summary) {
  CellRange range{header.ncols, header.nrows};
  // To read_cell_records a max_row of 0 means that rows are not checked, so max_col is set to 0 to
  // reject every record instead.
  if (range.max_row <= 0) range.max_col = 0;  // a grid without rows holds no cell
  return read_cell_records(files, handle, header, form, variable_choice, range, sink, summary);
}

}  // namespace

Status read_block_cells(FileSystem& files, FileHandle handle, const ResultHeader& header, int variable_choice,
                        CellSink sink, CellReadSummary* summary) {
  return read_grid(files, handle, header, ResultForm::block_result, variable_choice, sink, summary);
}

Status read_point_cells(FileSystem& files, FileHandle handle, const ResultHeader& header, int variable_choice,
                        CellSink sink, CellReadSummary* summary) {
  return read_grid(files, handle, header, ResultForm::point_result, variable_choice, sink, summary);
}

namespace {

// Where the chosen quantity lies in a record of `layout`, or -1 where the
// record holds none (its value is then 0.0): the order of read_cell_records.
int value_offset(const CellRecordLayout& layout, int variable_choice) {
  int at = 4;
  int offsets[6] = {-1, -1, -1, -1, -1, -1};
  if (layout.first) {
    offsets[1] = at;
    offsets[2] = at + 4;
    at += 8;
  }
  if (layout.second) {
    offsets[3] = at;
    offsets[4] = at + 4;
    at += 8;
  }
  if (layout.third) offsets[5] = at;
  return variable_choice >= 1 && variable_choice <= 5 ? offsets[variable_choice] : -1;
}

constexpr std::size_t kValueBlock = std::size_t{1} << 20;

// What decoding a run of records needs to know.
struct ValueDecoder {
  std::size_t size = 0;  // of a record
  int offset = -1;       // of the chosen quantity, see value_offset
  int max_col = 0, max_row = 0;
  NodeValues out;
};

// The lowest and highest node a range of the records stored, in the order
// of the rows (row after row) and in that of the columns.
struct StoredNodes {
  std::uint64_t low_by_rows = UINT64_MAX, high_by_rows = 0;
  std::uint64_t low_by_cols = UINT64_MAX, high_by_cols = 0;
  bool any() const { return low_by_rows <= high_by_rows; }
};

// Decodes the whole records of [p, p + bytes) into d.out, counting into
// `counts`.  Shared: other threads store into the grid at the same time
// (relaxed atomic stores, which are plain stores on x86-64), and `nodes`
// learns the nodes stored.
template <bool kShared>
void decode_values(const std::uint8_t* p, std::size_t bytes, const ValueDecoder& d, CellReadSummary& counts,
                   StoredNodes* nodes) {
  float* const z = d.out.z;
  const std::size_t nrows = static_cast<std::size_t>(d.out.nrows), ncols = static_cast<std::size_t>(d.out.ncols);
  const StoredValueChange& c = d.out.change;
  for (const std::uint8_t* const end = p + bytes; p < end; p += d.size) {
    const int col = decode_i16(p), row = decode_i16(p + 2);
    if (col < 1 || col > d.max_col || row < 1 || row > d.max_row) {
      ++counts.rejected;
      continue;
    }
    float value = d.offset < 0 ? 0.0f : decode_f32(p + d.offset);
    ++counts.handed;
    if (!std::isfinite(value)) ++counts.non_finite;
    if (col > d.out.ncols || row > d.out.nrows) continue;
    const std::size_t at = static_cast<std::size_t>(col - 1) * nrows + static_cast<std::size_t>(row - 1);
    if constexpr (kShared) {
      const std::uint64_t by_rows = static_cast<std::size_t>(row - 1) * ncols + static_cast<std::size_t>(col - 1);
      nodes->low_by_rows = std::min<std::uint64_t>(nodes->low_by_rows, by_rows);
      nodes->high_by_rows = std::max<std::uint64_t>(nodes->high_by_rows, by_rows);
      nodes->low_by_cols = std::min<std::uint64_t>(nodes->low_by_cols, at);
      nodes->high_by_cols = std::max<std::uint64_t>(nodes->high_by_cols, at);
    }
    if (c.applies(col, row, value)) {
      // Through a copy, so that the value of every other node stays in a
      // register.
      float changed = value;
      c.change(changed, c.context);
      value = changed;
    }
    if constexpr (kShared)
      std::atomic_ref<float>(z[at]).store(value, std::memory_order_relaxed);
    else
      z[at] = value;
  }
}

// One thread's reading: the records from the current position to the end,
// through the blocks of `buffer`.
Status read_values_serially(FileSystem& files, FileHandle handle, const ValueDecoder& d, std::uint8_t* buffer,
                            CellReadSummary& counts) {
  std::size_t held = 0;  // bytes of a record cut by the end of the block, at the front
  for (;;) {
    std::size_t got = 0;
    if (const Status s = files.read(handle, buffer + held, kValueBlock - held, got); failed(s)) return s;
    if (got == 0) {
      counts.cut_record = held > 0;
      return Status::ok;
    }
    held += got;
    const std::size_t whole = held - held % d.size;
    decode_values<false>(buffer, whole, d, counts, nullptr);
    held -= whole;
    if (held > 0) std::memmove(buffer, buffer + whole, held);
  }
}

// The reading on several threads: the records cut into one range of the
// file a thread, each read in order by its thread, so that the threads
// store into bands of the grid far apart (rows or columns, as the file
// runs) instead of into the same lines of the memory.  One read at a
// time: the file system has no read at an offset, so a thread's turn is a
// seek and a read.
constexpr int kMaxReadingThreads = 64;

struct ReadingRange {
  std::uint64_t begin = 0, end = 0;  // of the file; the last range reads to the end of the file
  bool last = false;
  bool read = false;      // by its thread
  bool shorter = false;   // the file ended before `end`
  bool cut = false;       // the last range: the file ended inside a record
  StoredNodes nodes;
  CellReadSummary counts;
  Status status = Status::ok;
};

struct SharedReading {
  SharedReading(FileSystem& f, FileHandle h, const ValueDecoder& decoder) : files(f), handle(h), d(decoder) {}
  FileSystem& files;
  FileHandle handle;
  const ValueDecoder& d;
  std::mutex turn;  // over the calls of files
};

// Reads and stores range `r` through `buffer` (kValueBlock bytes).
void read_range(SharedReading& s, ReadingRange& r, std::uint8_t* buffer) {
  const std::size_t size = s.d.size;
  const std::size_t block = kValueBlock / size * size;
  std::uint64_t at = r.begin;
  for (;;) {
    const std::size_t want = r.last ? block : static_cast<std::size_t>(std::min<std::uint64_t>(block, r.end - at));
    if (want == 0) return;
    std::size_t got = 0;
    {
      std::lock_guard<std::mutex> hold(s.turn);
      if (const Status sought = s.files.seek(s.handle, at); failed(sought)) {
        r.status = sought;
        return;
      }
      // The file system may bring less than asked before its end.
      while (got < want) {
        std::size_t n = 0;
        if (const Status read = s.files.read(s.handle, buffer + got, want - got, n); failed(read)) {
          r.status = read;
          break;
        }
        if (n == 0) break;
        got += n;
      }
    }
    // A failed read leaves the whole records before it, as on one thread.
    decode_values<true>(buffer, got - got % size, s.d, r.counts, &r.nodes);
    at += got;
    if (failed(r.status)) return;
    if (got < want) {
      if (r.last)
        r.cut = got % size != 0;
      else
        r.shorter = true;
      return;
    }
  }
}

struct RangeThread {
  SharedReading* shared = nullptr;
  ReadingRange* range = nullptr;
};

void* run_range_thread(void* start) {
  const RangeThread& t = *static_cast<RangeThread*>(start);
  // Without a block of its own the thread leaves its range to the calling
  // thread.
  if (Memory<std::uint8_t> block = try_allocate<std::uint8_t>(kValueBlock); block != nullptr) {
    read_range(*t.shared, *t.range, block.get());
    t.range->read = true;
  }
  return nullptr;
}

// Whether no two ranges can have stored the same node: the nodes of each
// range with any lie wholly above those of the range before, by rows or by
// columns.
bool ranges_apart(const ReadingRange* ranges, int count) {
  bool by_rows = true, by_cols = true;
  const StoredNodes* last = nullptr;
  for (int k = 0; k < count; ++k) {
    const StoredNodes& n = ranges[k].nodes;
    if (!n.any()) continue;
    if (last != nullptr) {
      by_rows = by_rows && last->high_by_rows < n.low_by_rows;
      by_cols = by_cols && last->high_by_cols < n.low_by_cols;
    }
    last = &n;
  }
  return by_rows || by_cols;
}

// The reading on `threads` threads, the calling one reading into `buffer`
// (kValueBlock bytes).  False when it could not be set out (the length of
// the file, fewer than two ranges worth a thread) and nothing was read.
bool read_values_on_threads(FileSystem& files, FileHandle handle, const ValueDecoder& d, int threads,
                            std::uint8_t* buffer, CellReadSummary& counts, Status& status) {
  std::uint64_t length = 0;
  if (failed(files.length(handle, length)) || length <= kResultHeaderSize) return false;
  const std::uint64_t records = (length - kResultHeaderSize) / d.size;
  // A block each at least: fewer records are not worth a thread.
  const std::uint64_t most = records / (kValueBlock / d.size);
  const int n = static_cast<int>(std::min<std::uint64_t>({static_cast<std::uint64_t>(threads),
                                                          kMaxReadingThreads, most}));
  if (n < 2) return false;
  SharedReading shared(files, handle, d);
  ReadingRange ranges[kMaxReadingThreads];
  for (int k = 0; k < n; ++k) {
    ranges[k].begin = kResultHeaderSize + records * static_cast<std::uint64_t>(k) / n * d.size;
    ranges[k].end = kResultHeaderSize + records * static_cast<std::uint64_t>(k + 1) / n * d.size;
    ranges[k].last = k == n - 1;
  }
  RangeThread starts[kMaxReadingThreads];
  pthread_t started[kMaxReadingThreads];
  bool running[kMaxReadingThreads] = {};
  for (int k = 1; k < n; ++k) {
    starts[k] = {&shared, &ranges[k]};
    running[k] = pthread_create(&started[k], nullptr, run_range_thread, &starts[k]) == 0;
  }
  read_range(shared, ranges[0], buffer);
  for (int k = 1; k < n; ++k) {
    if (running[k]) pthread_join(started[k], nullptr);
    if (!ranges[k].read) read_range(shared, ranges[k], buffer);
  }
  counts = CellReadSummary{};
  status = Status::ok;
  bool shorter = false;
  for (int k = 0; k < n; ++k) {
    const ReadingRange& r = ranges[k];
    counts.handed += r.counts.handed;
    counts.rejected += r.counts.rejected;
    counts.non_finite += r.counts.non_finite;
    counts.cut_record = counts.cut_record || r.cut;
    shorter = shorter || r.shorter;
    if (failed(r.status) && !failed(status)) status = r.status;
  }
  // A failed reading is one whatever the grid holds.
  if (failed(status) || (!shorter && ranges_apart(ranges, n))) return true;
  // Two ranges may have met at a node, or the file changed under the
  // reading: the records once more, in order.
  counts = CellReadSummary{};
  status = files.seek(handle, kResultHeaderSize);
  if (!failed(status)) status = read_values_serially(files, handle, d, buffer, counts);
  return true;
}

}  // namespace

Status read_point_values(FileSystem& files, FileHandle handle, const ResultHeader& header, int variable_choice,
                         NodeValues out, CellReadSummary* summary, int threads) {
  Memory<std::uint8_t> block = try_allocate<std::uint8_t>(kValueBlock);
  if (block == nullptr) {
    auto keep = [&](const GridCell& cell) {
      if (cell.col > out.ncols || cell.row > out.nrows) return;
      float value = cell.value;
      if (out.change.applies(cell.col, cell.row, value)) out.change.change(value, out.change.context);
      out.z[static_cast<std::size_t>(cell.col - 1) * static_cast<std::size_t>(out.nrows) +
            static_cast<std::size_t>(cell.row - 1)] = value;
    };
    return read_point_cells(files, handle, header, variable_choice, keep, summary);
  }
  const CellRecordLayout layout = cell_record_layout(header, ResultForm::point_result);
  ValueDecoder d;
  d.size = layout.size;
  d.offset = value_offset(layout, variable_choice);
  d.max_col = header.nrows > 0 ? header.ncols : 0;
  d.max_row = header.nrows;
  d.out = out;
  CellReadSummary counts;
  Status status = Status::ok;
  if (threads <= 1 || !read_values_on_threads(files, handle, d, threads, block.get(), counts, status))
    status = read_values_serially(files, handle, d, block.get(), counts);
  if (summary != nullptr) *summary = counts;
  return status;
}

}  // namespace vrk
