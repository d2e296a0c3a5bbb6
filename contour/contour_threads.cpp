// The levels of one drawing on several threads (contour_tracing.h).

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/critical_error.h"
#include "base/file_system_wrapper.h"
#include "contour/contour_tracing.h"
#include "dxf/pieces_in_order.h"

namespace vrk {

// Thread k notes its point file at signal place 1 + k.
static_assert(1 + kMaxTracingThreads <= kUnfinishedFilePlaces);

std::string tracing_point_file(const std::string& first, int thread) {
  if (thread == 0) return first;
  const std::size_t slash = first.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = first.rfind('.');
  const std::size_t at = dot == std::string::npos || dot < base ? first.size() : dot;
  return first.substr(0, at) + std::to_string(thread) + first.substr(at);
}

namespace {

// The file calls of the tracing threads one at a time, for a file system
// that keeps state of its own (the memory one of the tests, the fault
// injector): the calls a point file makes take turns, the others (which
// no point file makes) pass on as they are.
class OneCallAtATime final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;

  Status open(std::string_view name, OpenMode mode, FileHandle& h) override {
    std::lock_guard<std::mutex> hold(lock_);
    return inner_.open(name, mode, h);
  }
  Status read(FileHandle h, void* b, std::size_t n, std::size_t& count) override {
    std::lock_guard<std::mutex> hold(lock_);
    return inner_.read(h, b, n, count);
  }
  Status write(FileHandle h, const void* b, std::size_t n) override {
    std::lock_guard<std::mutex> hold(lock_);
    return inner_.write(h, b, n);
  }
  Status seek(FileHandle h, std::uint64_t offset) override {
    std::lock_guard<std::mutex> hold(lock_);
    return inner_.seek(h, offset);
  }
  Status length(FileHandle h, std::uint64_t& size) override {
    std::lock_guard<std::mutex> hold(lock_);
    return inner_.length(h, size);
  }
  Status truncate(FileHandle h) override {
    std::lock_guard<std::mutex> hold(lock_);
    return inner_.truncate(h);
  }
  Status close(FileHandle h) override {
    std::lock_guard<std::mutex> hold(lock_);
    return inner_.close(h);
  }
  Status remove(std::string_view name) override {
    std::lock_guard<std::mutex> hold(lock_);
    return inner_.remove(name);
  }

 private:
  std::mutex lock_;
};

// The contours a thread finds, counted for the level it traces; the
// calling thread tells them once the level is written.
class LevelCount final : public TracingProgress {
 public:
  std::atomic<int>* count = nullptr;
  void level_begun(int) override {}
  void contour_found(int n) override { count->store(n, std::memory_order_relaxed); }
};

// What one tracing thread keeps from level to level: scratch state only,
// each level begins by clearing the marks and rewinding the points.
struct TracingThread {
  EdgeMarks own_marks;
  EdgeMarks* marks = nullptr;
  Owned<ContourPointFile> points;
  LabelPlacer labels;
  LevelCount progress;
};

}  // namespace

Status trace_levels_on_threads(ContourOutput& out, const ContourGrid& grid, EdgeMarks& marks,
                               const ContourLevelList& levels) {
  OneCallAtATime turns(out.files);
  FileSystem& files = out.files.serves_threads() ? out.files : turns;
  const int wanted = std::min({out.threads, levels.count, kMaxTracingThreads});
  // At most kMaxTracingThreads, in place: no growth that could end the
  // program when memory is short.
  struct Threads {
    Owned<TracingThread> at[kMaxTracingThreads];
    std::size_t count = 0;
    Owned<TracingThread>* begin() { return at; }
    Owned<TracingThread>* end() { return at + count; }
    std::size_t size() const { return count; }
    Owned<TracingThread>& operator[](std::size_t k) { return at[k]; }
    void push_back(Owned<TracingThread> t) { at[count++] = std::move(t); }
  } threads;
  for (int k = 0; k < wanted; ++k) {
    Owned<TracingThread> t = try_make<TracingThread>();
    if (t == nullptr) return failure(ENOMEM);
    if (k == 0) {
      t->marks = &marks;
    } else {
      // Short of memory: the levels go to the threads there are.
      if (failed(t->own_marks.allocate(grid.ncols, grid.nrows))) break;
      t->marks = &t->own_marks;
    }
    threads.push_back(std::move(t));
  }
  auto remove_all = [&] {
    for (auto& t : threads)
      if (t->points != nullptr) t->points->close_and_remove();
  };
  for (std::size_t k = 0; k < threads.size(); ++k) {
    const int n = static_cast<int>(k);
    threads[k]->points = try_make<ContourPointFile>(files, tracing_point_file(out.point_file, n), 1 + n);
    const Status opened = threads[k]->points != nullptr ? threads[k]->points->open() : failure(ENOMEM);
    if (failed(opened)) {
      threads[k]->points.reset();
      remove_all();
      out.point_file_refused = true;
      return opened;
    }
  }
  // Without memory for the block ranges every block is scanned.
  StartEdgeBlocks blocks;
  (void)blocks.build(grid, static_cast<int>(threads.size()), &levels);
  const OwnedArray<std::atomic<int>> found = try_make_array<std::atomic<int>>(static_cast<std::size_t>(levels.count));
  if (found == nullptr) {
    remove_all();
    return failure(ENOMEM);
  }
  for (int l = 0; l < levels.count; ++l) found[static_cast<std::size_t>(l)].store(0, std::memory_order_relaxed);

  auto make = [&](DxfWriter& w, int level, int thread) -> Status {
    TracingThread& t = *threads[static_cast<std::size_t>(thread)];
    t.progress.count = &found[static_cast<std::size_t>(level)];
    ContourOutput o{w, files, &t.progress};
    o.choices = out.choices;
    t.marks->clear();
    return trace_level(o, *t.points, t.labels, grid, *t.marks, blocks, levels.levels[static_cast<std::size_t>(level)]);
  };
  // The count of a level written, then the next level begun.
  auto tell_found = [&](int level) {
    const int n = found[static_cast<std::size_t>(level)].load(std::memory_order_relaxed);
    if (out.progress != nullptr && n > 0) out.progress->contour_found(n);
  };
  auto begun = [&](int level) {
    if (out.progress == nullptr) return;
    if (level > 0) tell_found(level - 1);
    out.progress->level_begun(level + 1);
  };
  // A thread with no level left gives its marks back while the others trace
  // (the first thread's are the caller's).
  auto done = [&](int thread) { threads[static_cast<std::size_t>(thread)]->own_marks.release(); };
  const int count = static_cast<int>(threads.size());
  if (const Status s = write_pieces_in_order(out.dxf, PieceWork{levels.count, count}, make, begun, done); failed(s)) {
    remove_all();
    return s;
  }
  tell_found(levels.count - 1);
  if (failed(threads[0]->points->keep_last())) {
    remove_all();
    return Status::failed;
  }
  // As on one thread, a failure the file system reports only at closing
  // concerns the scratch file alone.
  (void)threads[0]->points->close_keep();
  for (std::size_t k = 1; k < threads.size(); ++k) threads[k]->points->close_and_remove();
  return Status::ok;
}

}  // namespace vrk
