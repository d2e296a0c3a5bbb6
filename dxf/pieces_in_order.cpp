#include "dxf/pieces_in_order.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "base/file_system.h"

namespace vrk {
namespace {

// A piece's blocks grow from 64 KB to 1 MB: a small piece holds little
// memory, a large one hands the writer few blocks.
constexpr std::size_t kFirstBlock = std::size_t{1} << 16;
constexpr std::size_t kLargestBlock = std::size_t{1} << 20;
// The blocks of the piece being written that may wait for the writer: its
// worker waits beyond them, as the writer is the slower one.
constexpr std::size_t kHeadHeld = 8 * kLargestBlock;

struct Block {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
  std::size_t capacity = 0;
};

// What the threads share, under `lock`.
struct Pieces {
  std::mutex lock;
  // The writer is woken only for the piece it writes and the workers only
  // when one more piece may be taken (or on a failure): a wake of every
  // thread at every block keeps the writer's core in the scheduler.
  std::condition_variable writer_wakes;
  std::condition_variable worker_wakes;
  // A worker of a piece after the one being written waits here while the
  // blocks made and not yet written pass `held_limit` bytes.
  std::condition_variable room_wakes;
  bool writer_waiting = false;
  int room_waiting = 0;
  std::size_t held = 0;
  std::size_t held_limit = 0;
  struct Piece {
    // Made and not yet written.  (A vector, which holds no memory while
    // empty: a drawing may have thousands of pieces not yet begun.)
    std::vector<Block> full;
    std::size_t full_bytes = 0;
    bool done = false;
    Status status = Status::ok;
  };
  std::unique_ptr<Piece[]> piece;
  // Blocks written and kept for the next pieces: memory taken afresh for
  // every block costs a page fault a page, and given back across threads it
  // is trimmed and taken again.  At most `spare_limit` are kept.
  std::vector<Block> spare;
  std::size_t spare_limit = 0;
  int count = 0;
  int next = 0;     // the next piece a worker takes
  int written = 0;  // pieces wholly written
  int ahead = 1;
  bool stop = false;  // a failure: no more pieces, none further made
  const PieceMaker* make = nullptr;
  const OutputTarget* target = nullptr;
  ModelUnits units;  // the drawing's: every piece is drawn at its scale
};

// One piece's bytes into blocks, each handed over when full.  The groups are
// encoded straight into the free end of the block (the sink's room).
class PieceSink final : public ByteSink {
 public:
  PieceSink(Pieces& shared, int piece) : shared_(shared), piece_(piece) {}

  Status write(const void* bytes, std::size_t n) override {
    return fill_room(bytes, n, [this](std::size_t left) { return next_block(left); });
  }

  // The last block, however full, to the writer.
  void finish() { hand_over(); }

 private:
  Status next_block(std::size_t wanted) {
    hand_over();
    const std::size_t size = std::min(kLargestBlock, std::max(next_size_, wanted));
    next_size_ = std::min(kLargestBlock, next_size_ * 2);
    {
      std::unique_lock<std::mutex> hold(shared_.lock);
      Pieces& s = shared_;
      // The piece being written waits only for its own blocks, which the
      // writer is taking: waiting for the later pieces' would never end.
      const Pieces::Piece& mine = s.piece[static_cast<std::size_t>(piece_)];
      auto may_go_on = [&] {
        return s.stop || (piece_ == s.written ? mine.full_bytes < kHeadHeld : s.held < s.held_limit);
      };
      if (!may_go_on()) {
        ++s.room_waiting;
        s.room_wakes.wait(hold, may_go_on);
        --s.room_waiting;
      }
      if (shared_.stop) return Status::failed;
      // The smallest that is large enough, so that the large ones stay
      // for the pieces that need them.
      std::vector<Block>& spare = shared_.spare;
      std::size_t best = spare.size();
      for (std::size_t k = 0; k < spare.size(); ++k)
        if (spare[k].capacity >= size && (best == spare.size() || spare[k].capacity < spare[best].capacity)) best = k;
      if (best < spare.size()) {
        block_ = std::move(spare[best]);
        spare.erase(spare.begin() + static_cast<std::ptrdiff_t>(best));
      }
    }
    if (block_.bytes == nullptr) {
      block_.bytes = try_allocate<std::uint8_t>(size);
      if (block_.bytes == nullptr) return Status::failed;
      block_.capacity = size;
    }
    set_free(block_.bytes.get(), block_.capacity);
    return Status::ok;
  }

  void hand_over() {
    if (block_.bytes == nullptr) return;
    block_.size = block_.capacity - room();
    set_free(nullptr, 0);
    std::lock_guard<std::mutex> hold(shared_.lock);
    if (block_.size > 0) {
      shared_.held += block_.size;
      Pieces::Piece& piece = shared_.piece[static_cast<std::size_t>(piece_)];
      piece.full_bytes += block_.size;
      piece.full.push_back(std::move(block_));
    }
    block_ = Block{};
    if (shared_.writer_waiting && piece_ == shared_.written) shared_.writer_wakes.notify_one();
  }

  Pieces& shared_;
  int piece_;
  Block block_;
  std::size_t next_size_ = kFirstBlock;
};

struct WorkerStart {
  Pieces* shared = nullptr;
  int worker = 0;
};

void make_pieces(Pieces& s, int worker) {
  for (;;) {
    int p;
    {
      std::unique_lock<std::mutex> hold(s.lock);
      s.worker_wakes.wait(hold, [&] { return s.stop || s.next >= s.count || s.next <= s.written + s.ahead; });
      if (s.stop || s.next >= s.count) return;
      p = s.next++;
    }
    PieceSink sink(s, p);
    DxfWriter w{sink, *s.target, s.units};
    const Status made = (*s.make)(w, p, worker);
    sink.finish();
    std::lock_guard<std::mutex> hold(s.lock);
    Pieces::Piece& piece = s.piece[static_cast<std::size_t>(p)];
    piece.done = true;
    piece.status = made;
    if (failed(made)) {
      s.stop = true;
      s.worker_wakes.notify_all();
      s.writer_wakes.notify_all();
      s.room_wakes.notify_all();
    } else if (s.writer_waiting && p == s.written) {
      s.writer_wakes.notify_one();
    }
  }
}

void* run_worker(void* start) {
  const WorkerStart& w = *static_cast<WorkerStart*>(start);
  make_pieces(*w.shared, w.worker);
  return nullptr;
}

// The pieces' blocks to the sink in order, as they come.
Status write_in_order(DxfWriter& w, Pieces& s, const PieceBegun& begun) {
  for (int p = 0; p < s.count; ++p) {
    if (begun) begun(p);
    Pieces::Piece& piece = s.piece[static_cast<std::size_t>(p)];
    for (;;) {
      std::vector<Block> blocks;
      bool done;
      Status made;
      {
        std::unique_lock<std::mutex> hold(s.lock);
        s.writer_waiting = true;
        s.writer_wakes.wait(hold, [&] { return !piece.full.empty() || piece.done || s.stop; });
        s.writer_waiting = false;
        blocks.swap(piece.full);
        piece.full_bytes = 0;
        if (s.room_waiting > 0 && !blocks.empty()) s.room_wakes.notify_all();
        done = piece.done;
        made = piece.status;
        if (s.stop && !done && blocks.empty()) return Status::failed;
      }
      for (const Block& b : blocks) {
        if (failed(w.sink.write(b.bytes.get(), b.size))) return Status::failed;
      }
      {
        std::lock_guard<std::mutex> hold(s.lock);
        for (Block& b : blocks) {
          s.held -= b.size;
          if (s.spare.size() < s.spare_limit) s.spare.push_back(std::move(b));
        }
        if (s.room_waiting > 0 && s.held < s.held_limit) s.room_wakes.notify_all();
      }
      if (done) {
        // The piece's last blocks were handed over before it was marked
        // done, so the swap above took them all.
        if (failed(made)) return Status::failed;
        break;
      }
    }
    std::lock_guard<std::mutex> hold(s.lock);
    s.written = p + 1;
    // One more piece may be taken, and the next piece's worker goes on.
    s.worker_wakes.notify_one();
    if (s.room_waiting > 0) s.room_wakes.notify_all();
  }
  return Status::ok;
}

Status one_by_one(DxfWriter& w, const PieceWork& work, const PieceMaker& make, const PieceBegun& begun) {
  for (int p = 0; p < work.pieces; ++p) {
    if (begun) begun(p);
    if (failed(make(w, p, 0))) return Status::failed;
  }
  return Status::ok;
}

}  // namespace

Status write_pieces_in_order(DxfWriter& w, const PieceWork& work, const PieceMaker& make, const PieceBegun& begun) {
  if (work.pieces <= 0) return Status::ok;
  const int workers = std::min(work.workers, work.pieces);
  if (workers <= 1) return one_by_one(w, work, make, begun);

  Pieces s;
  s.piece = std::make_unique<Pieces::Piece[]>(static_cast<std::size_t>(work.pieces));
  s.count = work.pieces;
  s.ahead = work.ahead > 0 ? work.ahead : workers;
  s.held_limit = work.held_limit > 0 ? work.held_limit : static_cast<std::size_t>(workers) * (std::size_t{64} << 20);
  // Every block that may be held, so that the blocks are taken once and
  // used again rather than given back and taken afresh (a page fault a page).
  s.spare_limit = s.held_limit / kLargestBlock + static_cast<std::size_t>(workers + s.ahead) + kHeadHeld / kLargestBlock;
  s.make = &make;
  s.target = &w.target;
  s.units = w.units;
  std::vector<WorkerStart> starts(static_cast<std::size_t>(workers));
  std::vector<pthread_t> threads;
  threads.reserve(static_cast<std::size_t>(workers));
  for (int k = 0; k < workers; ++k) {
    starts[static_cast<std::size_t>(k)] = {&s, k};
    pthread_t t;
    if (pthread_create(&t, nullptr, run_worker, &starts[static_cast<std::size_t>(k)]) != 0) break;
    threads.push_back(t);
  }
  if (threads.empty()) return one_by_one(w, work, make, begun);

  const Status written = write_in_order(w, s, begun);
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (failed(written)) s.stop = true;
    s.worker_wakes.notify_all();
    s.room_wakes.notify_all();
  }
  for (pthread_t t : threads) pthread_join(t, nullptr);
  return written;
}

}  // namespace vrk
