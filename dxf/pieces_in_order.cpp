#include "dxf/pieces_in_order.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "base/file_system.h"

namespace vrk {
namespace {

// A block of a piece's bytes: its record and its bytes in one piece of
// memory, linked into the lists below, so that no list ever asks for memory
// (a refusal there would end the program).
struct Block {
  Block* next = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;
  std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(this + 1); }
};

// A piece's blocks grow from 64 KB to one large page of 2 MB with their
// record: a small piece holds little memory, a large one hands the writer
// few blocks, and each of those costs one fault of a large page where the
// system gives them, not 512 of small ones.
constexpr std::size_t kFirstBlock = std::size_t{1} << 16;
constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kLargestBlock = kLargePage - sizeof(Block);
// The blocks of the piece being written that may wait for the writer: its
// worker waits beyond them, as the writer is the slower one.
constexpr std::size_t kHeadHeld = std::size_t{8} << 20;
// The writer is woken for the piece it writes once this much of it waits
// (or the piece is done): a wake for every block costs the writer and a
// worker a turn each way, a few thousand times in a drawing of gigabytes.
constexpr std::size_t kWriterBatch = std::size_t{4} << 20;
static_assert(kWriterBatch < kHeadHeld, "the worker of the piece being written waits only for the writer");

// A block of `capacity` bytes, or null.  One of the largest lies on a large
// page of its own.
Block* new_block(std::size_t capacity) {
  void* room = nullptr;
  if (capacity == kLargestBlock) {
    room = std::aligned_alloc(kLargePage, kLargePage);
    if (room != nullptr) hint_large_pages(room, kLargePage);
  } else {
    room = std::malloc(sizeof(Block) + capacity);
  }
  return room == nullptr ? nullptr : new (room) Block{nullptr, 0, capacity};
}

// Blocks in the order given.
class BlockList {
 public:
  BlockList() = default;
  BlockList(const BlockList&) = delete;
  BlockList& operator=(const BlockList&) = delete;
  ~BlockList() {
    while (Block* b = take_first()) std::free(b);
  }
  bool empty() const { return first_ == nullptr; }
  std::size_t size() const { return count_; }
  Block* first() const { return first_; }
  void add(Block* b) {
    b->next = nullptr;
    (last_ != nullptr ? last_->next : first_) = b;
    last_ = b;
    ++count_;
  }
  Block* take_first() {
    Block* b = first_;
    if (b == nullptr) return nullptr;
    first_ = b->next;
    if (first_ == nullptr) last_ = nullptr;
    --count_;
    b->next = nullptr;
    return b;
  }
  void swap(BlockList& other) {
    std::swap(first_, other.first_);
    std::swap(last_, other.last_);
    std::swap(count_, other.count_);
  }

 private:
  Block* first_ = nullptr;
  Block* last_ = nullptr;
  std::size_t count_ = 0;
};

// Blocks written and kept for the next pieces, by their room: a stack for
// each doubling from 64 KB to 1 MB and more, one for the largest.  A piece
// takes the block kept last of the smallest room that is large enough: the
// large ones stay for the pieces that need them, and the one taken is the
// one the writer has just read, still in the processor's cache, so that the
// blocks the workers fill stay few.
class SpareBlocks {
 public:
  SpareBlocks() = default;
  SpareBlocks(const SpareBlocks&) = delete;
  SpareBlocks& operator=(const SpareBlocks&) = delete;
  ~SpareBlocks() {
    for (Block*& top : top_)
      while (Block* b = top) {
        top = b->next;
        std::free(b);
      }
  }
  std::size_t size() const { return count_; }
  void add(Block* b) {
    Block*& top = top_[room_class(b->capacity)];
    b->next = top;
    top = b;
    ++count_;
  }
  // Blocks out of the stacks until at most `keep` are left, linked, the
  // smallest first.
  Block* take_beyond(std::size_t keep) {
    Block* taken = nullptr;
    for (Block*& top : top_)
      while (count_ > keep && top != nullptr) {
        Block* b = top;
        top = b->next;
        b->next = taken;
        taken = b;
        --count_;
      }
    return taken;
  }
  // A block of at least `wanted` bytes of room (at most the largest), or
  // null.
  Block* take(std::size_t wanted) {
    for (std::size_t c = room_class(wanted); c < kClasses; ++c) {
      Block* b = top_[c];
      if (b == nullptr || b->capacity < wanted) continue;
      top_[c] = b->next;
      b->next = nullptr;
      --count_;
      return b;
    }
    return nullptr;
  }

 private:
  // 64 KB, 128 KB, ..., 1 MB and more, the largest.
  static constexpr std::size_t kClasses = 6;
  static std::size_t room_class(std::size_t capacity) {
    if (capacity >= kLargestBlock) return kClasses - 1;
    std::size_t c = 0;
    while (c + 2 < kClasses && capacity >= (kFirstBlock << (c + 1))) ++c;
    return c;
  }
  Block* top_[kClasses] = {};
  std::size_t count_ = 0;
};

// What the threads share, under `lock`.
struct Pieces {
  std::mutex lock;
  // The writer is woken only for the piece it writes or for its turn to
  // run: a wake of every thread at every block keeps the writer's core in
  // the scheduler.
  std::condition_variable writer_wakes;
  // A worker of a piece after the one being written waits here while the
  // blocks made and not yet written pass `held_limit` bytes.
  std::condition_variable room_wakes;
  bool writer_waiting = false;
  int room_waiting = 0;
  // The threads running at once, the writer among them, are at most
  // `run_limit` (the workers asked for): a thread waiting on the lock gives
  // its turn up.  The writer, on whose pace the whole drawing waits, wants
  // a turn before its next blocks, and the first worker to reach a block
  // boundary gives it one; the workers wait their turns at `turn_wakes`.
  std::condition_variable turn_wakes;
  int running = 0;
  int run_limit = 1;
  int turn_waiting = 0;
  bool writer_wants = false;
  std::size_t held = 0;
  std::size_t held_limit = 0;
  struct Piece {
    // Made and not yet written.
    BlockList full;
    std::size_t full_bytes = 0;
    bool done = false;
    Status status = Status::ok;
  };
  OwnedArray<Piece> piece;
  // Blocks written and kept for the next pieces: memory taken afresh for
  // every block costs a page fault a page, and given back across threads it
  // is trimmed and taken again.  At most `spare_limit` are kept.
  SpareBlocks spare;
  std::size_t spare_limit = 0;
  int count = 0;
  int next = 0;     // the next piece a worker takes
  int making = 0;   // pieces being made
  int written = 0;  // pieces wholly written
  bool stop = false;  // a failure: no more pieces, none further made
  Status failure = Status::ok;  // the first failure of a piece with a cause
  const PieceMaker* make = nullptr;
  const WorkerDone* done = nullptr;
  const OutputTarget* target = nullptr;
  ModelUnits units;  // the drawing's: every piece is drawn at its scale
};

// The turns to run, under the lock.  A worker gives its turn up to the
// writer that wants one, else to a worker waiting for one.
void give_turn(Pieces& s) {
  --s.running;
  if (s.writer_wants) {
    s.writer_wakes.notify_one();
  } else if (s.turn_waiting > 0) {
    s.turn_wakes.notify_one();
  }
}

// A failure lets every worker run on, to its end.
void take_turn(Pieces& s, std::unique_lock<std::mutex>& hold) {
  auto free = [&] { return s.stop || (s.running < s.run_limit && !s.writer_wants); };
  if (!free()) {
    ++s.turn_waiting;
    s.turn_wakes.wait(hold, free);
    --s.turn_waiting;
  }
  ++s.running;
}

// The writer's turn, before all the workers' that wait.
void take_writer_turn(Pieces& s, std::unique_lock<std::mutex>& hold) {
  if (s.running >= s.run_limit) {
    s.writer_wants = true;
    s.writer_wakes.wait(hold, [&] { return s.running < s.run_limit; });
    s.writer_wants = false;
  }
  ++s.running;
  // Turns given up while the writer waited for one are the workers' again.
  if (s.running < s.run_limit && s.turn_waiting > 0) s.turn_wakes.notify_one();
}

void give_writer_turn(Pieces& s) {
  --s.running;
  if (s.turn_waiting > 0) s.turn_wakes.notify_one();
}

// The spare blocks a worker that finds no piece left keeps for each piece
// still being made: the writer hands more back as it writes.
constexpr std::size_t kSparePerPieceAtTheEnd = 2;

// What a block made and not yet written holds of the memory: all of its
// room and its bookkeeping.
constexpr std::size_t kBlockBookkeeping = 64;
std::size_t held_by(const Block* b) { return b->capacity + kBlockBookkeeping; }

// A block written or emptied, kept for the next pieces (under the lock) or
// given back; only blocks that a piece may take again are kept.
void keep_spare(Pieces& s, Block* b) {
  if (b->capacity >= kFirstBlock && s.spare.size() < s.spare_limit) {
    b->size = 0;
    s.spare.add(b);
  } else {
    std::free(b);
  }
}

// One piece's bytes into blocks, each handed over when full.  The groups are
// encoded straight into the free end of the block (the sink's room).
class PieceSink final : public ByteSink {
 public:
  PieceSink(Pieces& shared, int piece) : shared_(shared), piece_(piece) {}
  PieceSink(const PieceSink&) = delete;
  PieceSink& operator=(const PieceSink&) = delete;
  ~PieceSink() { std::free(block_); }

  Status write(const void* bytes, std::size_t n) override {
    return fill_room(bytes, n, [this](std::size_t left) { return next_block(left); });
  }

  // The last block, however full, to the writer; one mostly empty goes as a
  // copy of its bytes alone, so that a small piece made far ahead holds
  // little more than its bytes.
  void finish() { hand_over(true); }
  // The memory for a block that could not be had, whatever the piece's
  // maker made of the refused write.
  Status refusal() const { return refused_; }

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
      if (!may_go_on() || s.writer_wants) {
        give_turn(s);
        ++s.room_waiting;
        s.room_wakes.wait(hold, may_go_on);
        --s.room_waiting;
        take_turn(s, hold);
      }
      if (shared_.stop) return Status::failed;
      block_ = shared_.spare.take(size);
    }
    if (block_ == nullptr) {
      block_ = new_block(size);
      if (block_ == nullptr) return refused_ = failure(ENOMEM);
    }
    set_free(block_->bytes(), block_->capacity);
    return Status::ok;
  }

  void hand_over(bool last = false) {
    if (block_ == nullptr) return;
    block_->size = block_->capacity - room();
    set_free(nullptr, 0);
    Block* emptied = nullptr;
    if (last && block_->size > 0 && block_->size < block_->capacity / 4) {
      // Without memory for the copy the block goes as it is.
      if (Block* tight = new_block(block_->size); tight != nullptr) {
        std::memcpy(tight->bytes(), block_->bytes(), block_->size);
        tight->size = block_->size;
        emptied = block_;
        block_ = tight;
      }
    }
    std::lock_guard<std::mutex> hold(shared_.lock);
    if (emptied != nullptr) keep_spare(shared_, emptied);
    if (block_->size > 0) {
      shared_.held += held_by(block_);
      Pieces::Piece& piece = shared_.piece[static_cast<std::size_t>(piece_)];
      piece.full_bytes += block_->size;
      piece.full.add(block_);
    } else {
      keep_spare(shared_, block_);
    }
    block_ = nullptr;
    if (shared_.writer_waiting && piece_ == shared_.written &&
        shared_.piece[static_cast<std::size_t>(piece_)].full_bytes >= kWriterBatch)
      shared_.writer_wakes.notify_one();
  }

  Pieces& shared_;
  int piece_;
  Block* block_ = nullptr;  // being filled
  std::size_t next_size_ = kFirstBlock;
  Status refused_ = Status::ok;
};

struct WorkerStart {
  Pieces* shared = nullptr;
  int worker = 0;
};

void make_pieces(Pieces& s, int worker) {
  std::unique_lock<std::mutex> hold(s.lock);
  take_turn(s, hold);
  for (;;) {
    if (s.writer_wants) {
      give_turn(s);
      take_turn(s, hold);
    }
    if (s.stop || s.next >= s.count) break;
    const int p = s.next++;
    ++s.making;
    hold.unlock();
    Status made;
    {
      PieceSink sink(s, p);
      DxfWriter w{sink, *s.target, s.units};
      const Status maker = (*s.make)(w, p, worker);
      made = first_failure(maker, sink.refusal());
      sink.finish();
    }
    hold.lock();
    --s.making;
    Pieces::Piece& piece = s.piece[static_cast<std::size_t>(p)];
    piece.done = true;
    piece.status = made;
    if (failed(made)) {
      // A piece stopped by another's failure fails without a cause of its
      // own: the one with the cause is kept, whichever ends first.
      s.failure = first_failure(s.failure, made);
      s.stop = true;
      s.writer_wakes.notify_all();
      s.room_wakes.notify_all();
      s.turn_wakes.notify_all();
    } else if (s.writer_waiting && p == s.written) {
      s.writer_wakes.notify_one();
    }
  }
  // The spare blocks beyond a few for each piece still being made go back
  // on this thread, in its turn, while those pieces are made: given back at
  // the end they would keep the drawing waiting.
  Block* surplus = s.spare.take_beyond(static_cast<std::size_t>(s.making) * kSparePerPieceAtTheEnd);
  hold.unlock();
  while (Block* b = surplus) {
    surplus = b->next;
    std::free(b);
  }
  if (*s.done) (*s.done)(worker);
  hold.lock();
  give_turn(s);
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
      BlockList blocks;
      bool done;
      Status made;
      {
        std::unique_lock<std::mutex> hold(s.lock);
        s.writer_waiting = true;
        s.writer_wakes.wait(hold, [&] { return piece.full_bytes >= kWriterBatch || piece.done || s.stop; });
        s.writer_waiting = false;
        blocks.swap(piece.full);
        piece.full_bytes = 0;
        if (s.room_waiting > 0 && !blocks.empty()) s.room_wakes.notify_all();
        done = piece.done;
        made = failed(piece.status) ? first_failure(piece.status, s.failure) : piece.status;
        if (s.stop && !done && blocks.empty()) return failed(s.failure) ? s.failure : Status::failed;
        if (!blocks.empty()) take_writer_turn(s, hold);
      }
      Status put = Status::ok;
      for (Block* b = blocks.first(); b != nullptr && !failed(put); b = b->next) put = w.sink.write(b->bytes(), b->size);
      {
        std::lock_guard<std::mutex> hold(s.lock);
        if (!blocks.empty()) give_writer_turn(s);
        while (Block* b = blocks.take_first()) {
          s.held -= held_by(b);
          keep_spare(s, b);
        }
        if (s.room_waiting > 0 && s.held < s.held_limit) s.room_wakes.notify_all();
      }
      if (failed(put)) return put;
      if (done) {
        // The piece's last blocks were handed over before it was marked
        // done, so the swap above took them all.
        if (failed(made)) return made;
        break;
      }
    }
    std::lock_guard<std::mutex> hold(s.lock);
    s.written = p + 1;
    // The next piece's worker goes on.
    if (s.room_waiting > 0) s.room_wakes.notify_all();
  }
  return Status::ok;
}

Status one_by_one(DxfWriter& w, const PieceWork& work, const PieceMaker& make, const PieceBegun& begun,
                  const WorkerDone& done) {
  Status made = Status::ok;
  for (int p = 0; p < work.pieces && !failed(made); ++p) {
    if (begun) begun(p);
    made = make(w, p, 0);
  }
  if (done) done(0);
  return made;
}

}  // namespace

Status write_pieces_in_order(DxfWriter& w, const PieceWork& work, const PieceMaker& make, const PieceBegun& begun,
                             const WorkerDone& done) {
  if (work.pieces <= 0) return Status::ok;
  const int workers = std::min(work.workers, work.pieces);
  if (workers <= 1) return one_by_one(w, work, make, begun, done);

  Pieces s;
  s.piece = try_make_array<Pieces::Piece>(static_cast<std::size_t>(work.pieces));
  if (s.piece == nullptr) return failure(ENOMEM);
  s.count = work.pieces;
  s.run_limit = workers;
  s.held_limit = work.held_limit > 0 ? work.held_limit : static_cast<std::size_t>(workers) * (std::size_t{64} << 20);
  // Every block that may be held, so that the blocks are taken once and
  // used again rather than given back and taken afresh (a page fault a page).
  s.spare_limit = s.held_limit / kLargestBlock + 2 * static_cast<std::size_t>(workers) + kHeadHeld / kLargestBlock;
  s.make = &make;
  s.done = &done;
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
  if (threads.empty()) return one_by_one(w, work, make, begun, done);

  const Status written = write_in_order(w, s, begun);
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (failed(written)) s.stop = true;
    s.room_wakes.notify_all();
    s.turn_wakes.notify_all();
  }
  for (pthread_t t : threads) pthread_join(t, nullptr);
  // Every piece has ended: the failure with a cause, if one had one.
  return failed(written) ? first_failure(written, s.failure) : written;
}

}  // namespace vrk
