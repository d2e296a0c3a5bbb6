#include "dxf/memory_sink.h"
#include "dxf/pieces_in_order.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dxf/byte_sink.h"
#include "tests/support/status_printer.h"

namespace vrk {
namespace {

// Piece p: a text naming it, then a count of reals that varies from none to
// enough for several of the largest blocks (every 7th piece), so that both
// tiny pieces and pieces spanning blocks meet the writer.
std::size_t reals_of(int p) { return p % 7 == 3 ? 50000 + static_cast<std::size_t>(p) : static_cast<std::size_t>(p % 5) * 37; }

Status make_piece(DxfWriter& w, int p) {
  if (failed(dxf_put_string(w, 999, "piece " + std::to_string(p)))) return Status::failed;
  for (std::size_t k = 0; k < reals_of(p); ++k)
    if (failed(dxf_put_real(w, 10, static_cast<float>(p) + static_cast<float>(k) * 0.125f))) return Status::failed;
  return Status::ok;
}

std::vector<std::uint8_t> one_thread_bytes(const OutputTarget& target, int pieces) {
  MemorySink sink;
  DxfWriter w{sink, target};
  for (int p = 0; p < pieces; ++p) EXPECT_EQ(make_piece(w, p), Status::ok);
  return sink.bytes();
}

bool is_prefix(const std::vector<std::uint8_t>& part, const std::vector<std::uint8_t>& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

TEST(PiecesInOrder, SameBytesAsOneThreadForAnyCountOfWorkers) {
  struct Case {
    int pieces, workers;
    std::size_t held_limit;
    bool binary;
  };
  // A held limit below a block makes every worker of a later piece wait
  // for the writer at each block.
  for (const Case c : {Case{40, 2, 0, false}, Case{40, 3, 1000, true}, Case{40, 8, 0, false}, Case{40, 8, 300000, true},
                       Case{3, 8, 0, false}, Case{1, 4, 0, false}, Case{200, 5, 1, false}}) {
    SCOPED_TRACE(testing::Message() << c.pieces << " pieces, " << c.workers << " workers, held " << c.held_limit);
    OutputTarget target;
    target.binary_dxf = c.binary;
    MemorySink sink;
    DxfWriter w{sink, target};
    std::vector<int> begun;
    std::atomic<int> wrong_worker{0};
    const std::thread::id caller = std::this_thread::get_id();
    bool begun_elsewhere = false;
    const Status s = write_pieces_in_order(
        w, PieceWork{c.pieces, c.workers, c.held_limit},
        [&](DxfWriter& pw, int p, int worker) {
          if (worker < 0 || worker >= c.workers) ++wrong_worker;
          return make_piece(pw, p);
        },
        [&](int p) {
          if (std::this_thread::get_id() != caller) begun_elsewhere = true;
          begun.push_back(p);
        });
    EXPECT_EQ(s, Status::ok);
    EXPECT_EQ(sink.bytes(), one_thread_bytes(target, c.pieces));
    std::vector<int> in_order(static_cast<std::size_t>(c.pieces));
    for (int p = 0; p < c.pieces; ++p) in_order[static_cast<std::size_t>(p)] = p;
    EXPECT_EQ(begun, in_order);
    EXPECT_FALSE(begun_elsewhere);
    EXPECT_EQ(wrong_worker.load(), 0);
  }
}

// Blocks written are handed to later pieces: a piece of a few groups that
// gets a block a large piece filled holds only its own bytes, and a large
// piece that gets one keeps growing in blocks after it.
TEST(PiecesInOrder, BlocksUsedAgainHoldOnlyTheirNewPiece) {
  // Every third piece about 3 MB of reals, the others a text each.
  auto reals = [](int p) { return p % 3 == 0 ? std::size_t{150000} + static_cast<std::size_t>(p) : std::size_t{0}; };
  auto make = [&](DxfWriter& w, int p) {
    if (failed(dxf_put_string(w, 999, "piece " + std::to_string(p)))) return Status::failed;
    for (std::size_t k = 0; k < reals(p); ++k)
      if (failed(dxf_put_real(w, 20, static_cast<float>(k % 1000) + 0.5f))) return Status::failed;
    return Status::ok;
  };
  OutputTarget target;
  MemorySink one;
  DxfWriter w1{one, target};
  for (int p = 0; p < 30; ++p) ASSERT_EQ(make(w1, p), Status::ok);
  for (const int workers : {2, 4}) {
    MemorySink sink;
    DxfWriter w{sink, target};
    ASSERT_EQ(write_pieces_in_order(w, PieceWork{30, workers, 100000}, [&](DxfWriter& pw, int p, int) { return make(pw, p); }),
              Status::ok);
    EXPECT_TRUE(sink.bytes() == one.bytes()) << workers << " workers";
  }
}

// Each piece is a run of one byte of its own, of a length that ends its
// blocks anywhere: exactly at a block, one past, a last block copied to its
// size (kept and taken again later), pieces of several blocks beside pieces
// of one byte or none.  Any byte of an earlier piece left in a block used
// again, or a block handed on with the room it had instead of the bytes it
// holds, shows as a wrong byte or a wrong length.
TEST(PiecesInOrder, BlocksUsedAgainNeverCarryBytesOfAnEarlierPiece) {
  constexpr std::size_t kKB = 1024, kMB = kKB * kKB;
  const std::size_t lengths[] = {1,        64 * kKB,      64 * kKB + 1,      3 * kMB + 5, 200 * kKB, kMB - 1, 70 * kKB,
                                 9 * kMB + 123, 0,        192 * kKB + 7, 5, 2 * kMB,     333 * kKB};
  constexpr int kPieces = 60;
  auto length = [&](int p) { return lengths[static_cast<std::size_t>(p) % std::size(lengths)]; };
  auto fill = [](int p) { return static_cast<char>(p * 37 + 1); };
  std::vector<std::uint8_t> expected;
  for (int p = 0; p < kPieces; ++p) expected.insert(expected.end(), length(p), static_cast<std::uint8_t>(fill(p)));
  struct Case {
    int workers;
    std::size_t held_limit, write_size;
  };
  for (const Case c : {Case{2, 0, 4096}, Case{4, 0, 1000}, Case{4, kMB, 777}, Case{8, 1, 100000}, Case{3, 0, 5 * kMB}}) {
    SCOPED_TRACE(testing::Message() << c.workers << " workers, held " << c.held_limit << ", writes of " << c.write_size);
    OutputTarget target;
    MemorySink sink;
    DxfWriter w{sink, target};
    ASSERT_EQ(write_pieces_in_order(w, PieceWork{kPieces, c.workers, c.held_limit},
                                    [&](DxfWriter& pw, int p, int) {
                                      const std::string run(c.write_size, fill(p));
                                      for (std::size_t left = length(p); left > 0;) {
                                        const std::size_t n = std::min(left, run.size());
                                        if (failed(pw.sink.write(run.data(), n))) return Status::failed;
                                        left -= n;
                                      }
                                      return Status::ok;
                                    }),
              Status::ok);
    ASSERT_EQ(sink.bytes().size(), expected.size());
    const auto wrong = std::mismatch(sink.bytes().begin(), sink.bytes().end(), expected.begin());
    EXPECT_TRUE(wrong.first == sink.bytes().end()) << "first wrong byte at " << (wrong.first - sink.bytes().begin());
  }
}

TEST(PiecesInOrder, OneWorkerWritesStraightIntoTheSink) {
  OutputTarget target;
  MemorySink sink;
  DxfWriter w{sink, target};
  std::vector<int> workers;
  ASSERT_EQ(write_pieces_in_order(w, PieceWork{10, 1},
                                  [&](DxfWriter& pw, int p, int worker) {
                                    EXPECT_EQ(&pw.sink, &sink);
                                    workers.push_back(worker);
                                    return make_piece(pw, p);
                                  }),
            Status::ok);
  EXPECT_EQ(workers, std::vector<int>(10, 0));
  EXPECT_EQ(sink.bytes(), one_thread_bytes(target, 10));
}

TEST(PiecesInOrder, AFailedPieceFailsTheDrawingAndNothingAfterItIsWritten) {
  OutputTarget target;
  const std::vector<std::uint8_t> whole = one_thread_bytes(target, 60);
  for (const int failing : {0, 3, 17, 59}) {
    for (const int workers : {1, 4}) {
      SCOPED_TRACE(testing::Message() << "piece " << failing << " fails, " << workers << " workers");
      MemorySink sink;
      DxfWriter w{sink, target};
      const Status s = write_pieces_in_order(w, PieceWork{60, workers}, [&](DxfWriter& pw, int p, int) {
        if (p == failing) return Status::failed;
        return make_piece(pw, p);
      });
      EXPECT_EQ(s, Status::failed);
      EXPECT_TRUE(is_prefix(sink.bytes(), whole));
      const std::vector<std::uint8_t> before = one_thread_bytes(target, failing);
      EXPECT_LE(sink.bytes().size(), before.size());
    }
  }
}

TEST(PiecesInOrder, ARefusedWriteStopsTheWorkersAndNothingMoreIsWritten) {
  OutputTarget target;
  const std::vector<std::uint8_t> whole = one_thread_bytes(target, 50);
  for (const std::uint64_t budget : {std::uint64_t{0}, std::uint64_t{5000}, std::uint64_t{whole.size() / 2},
                                     std::uint64_t{whole.size() - 1}}) {
    SCOPED_TRACE(testing::Message() << "budget " << budget);
    MemorySink sink;
    sink.fail_after(budget);
    DxfWriter w{sink, target};
    EXPECT_EQ(write_pieces_in_order(w, PieceWork{50, 6}, [](DxfWriter& pw, int p, int) { return make_piece(pw, p); }),
              Status::failed);
    EXPECT_TRUE(is_prefix(sink.bytes(), whole));
    EXPECT_LE(sink.bytes().size(), budget);
    EXPECT_EQ(sink.writes_after_refusal(), 0u);
  }
}

// The heap in use, the small blocks and the large ones.
std::size_t heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// A drawing of a great many pieces holds memory for the pieces in flight,
// and for the others no more than their bookkeeping (a few dozen bytes).
TEST(PiecesInOrder, PiecesNotYetBegunHoldNoMemoryOfTheirOwn) {
  constexpr int kPieces = 20000;
  OutputTarget target;
  MemorySink sink;
  DxfWriter w{sink, target};
  const std::size_t before = heap_in_use();
  std::atomic<std::size_t> midway{0};
  EXPECT_EQ(write_pieces_in_order(w, PieceWork{kPieces, 4},
                                  [&](DxfWriter& pw, int p, int) {
                                    if (p == kPieces / 2) midway = heap_in_use();
                                    return dxf_put_string(pw, 999, "p");
                                  }),
            Status::ok);
  // The sink holds 6 bytes a piece by then; the blocks of the pieces in
  // flight take a few of 64 KB.
  // (Under a sanitizer's own heap the count may not move at all.)
  const std::size_t grown = midway.load() > before ? midway.load() - before : 0;
  EXPECT_LT(grown, std::size_t{64} * kPieces + (std::size_t{4} << 20));
}

// Takes its bytes slowly (each byte looked at many times), as a slow disk
// does, and counts them.
class SlowCountingSink final : public ByteSink {
 public:
  Status write(const void* bytes, std::size_t n) override {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::uint32_t sum = 0;
    for (int round = 0; round < 8; ++round)
      for (std::size_t k = 0; k < n; ++k) sum = sum * 31 + p[k];
    checksum_ += sum;
    taken += n;
    return Status::ok;
  }
  std::atomic<std::uint64_t> taken{0};

 private:
  std::uint32_t checksum_ = 0;
};

TEST(PiecesInOrder, WorkersAheadOfASlowWriterHoldNoMoreThanTheLimit) {
  constexpr std::size_t kMB = std::size_t{1} << 20;
  constexpr std::size_t kLimit = 4 * kMB;
  struct Case {
    const char* what;
    int pieces;
    std::size_t first_bytes, other_bytes;
  };
  for (const Case c : {Case{"many pieces ahead", 24, 2 * kMB, 2 * kMB}, Case{"one long piece first", 2, 40 * kMB, kMB}}) {
    SCOPED_TRACE(c.what);
    OutputTarget target;
    SlowCountingSink sink;
    DxfWriter w{sink, target};
    std::atomic<std::uint64_t> made{0};
    std::atomic<std::uint64_t> most_held{0};
    const std::string line(1000, 'x');
    PieceWork work{c.pieces, 4, kLimit};
    ASSERT_EQ(write_pieces_in_order(w, work,
                                    [&](DxfWriter& pw, int p, int) {
                                      const std::size_t bytes = p == 0 ? c.first_bytes : c.other_bytes;
                                      for (std::size_t k = 0; k < bytes / 1000; ++k) {
                                        if (failed(pw.sink.write(line.data(), line.size()))) return Status::failed;
                                        const std::uint64_t ahead = (made += line.size()) - sink.taken.load();
                                        std::uint64_t seen = most_held.load();
                                        while (ahead > seen && !most_held.compare_exchange_weak(seen, ahead)) {
                                        }
                                      }
                                      return Status::ok;
                                    }),
              Status::ok);
    EXPECT_EQ(sink.taken.load(), made.load());
    // The limit, 8 MB of the piece being written, the 8 MB the writer may
    // have taken and not yet finished, and a block of 2 MB in each worker's
    // hands.
    EXPECT_LE(most_held.load(), kLimit + 8 * kMB + 8 * kMB + 4 * 2 * kMB);
  }
}

// Counts the threads inside a stretch of work that a thread does only while
// it holds a turn to run: the writer inside the sink's write, a worker
// between its writes.
class RunningCount {
 public:
  void enter() {
    const int now = ++inside_;
    int seen = most_.load();
    while (now > seen && !most_.compare_exchange_weak(seen, now)) {
    }
  }
  void leave() { --inside_; }
  int most() const { return most_.load(); }

 private:
  std::atomic<int> inside_{0};
  std::atomic<int> most_{0};
};

class RunningSink final : public ByteSink {
 public:
  explicit RunningSink(RunningCount& count) : count_(count) {}
  Status write(const void* bytes, std::size_t n) override {
    count_.enter();
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t k = 0; k < n; ++k) sum_ = sum_ * 31 + p[k];
    taken += n;
    count_.leave();
    return Status::ok;
  }
  std::uint64_t taken = 0;

 private:
  RunningCount& count_;
  std::uint32_t sum_ = 0;
};

// The writer is one of the threads asked for: never more of the workers
// and the writer run at once, whether the writer or the workers are the
// slower.
TEST(PiecesInOrder, NoMoreThreadsRunThanWorkersAskedFor) {
  for (const int workers : {2, 3, 4}) {
    for (const std::size_t line_bytes : {std::size_t{200}, std::size_t{20000}}) {
      SCOPED_TRACE(testing::Message() << workers << " workers, lines of " << line_bytes);
      OutputTarget target;
      RunningCount count;
      RunningSink sink(count);
      DxfWriter w{sink, target};
      const std::string line(line_bytes, 'x');
      std::atomic<std::uint64_t> made{0};
      ASSERT_EQ(write_pieces_in_order(w, PieceWork{40, workers},
                                      [&](DxfWriter& pw, int p, int) {
                                        for (int k = 0; k < 400 + 37 * p; ++k) {
                                          count.enter();
                                          std::uint32_t spin = 0;
                                          for (std::size_t i = 0; i < line_bytes; ++i) spin = spin * 7 + line[i];
                                          count.leave();
                                          if (failed(pw.sink.write(line.data(), line.size() - spin % 2)))
                                            return Status::failed;
                                          made += line.size() - spin % 2;
                                        }
                                        return Status::ok;
                                      }),
                Status::ok);
      EXPECT_EQ(sink.taken, made.load());
      EXPECT_LE(count.most(), workers);
    }
  }
}

// Each worker that ran is told once, on its own thread, after the last
// piece it made: whether the drawing succeeds or a piece fails, on one
// worker (the calling thread) or several.
TEST(PiecesInOrder, EveryWorkerIsToldOnceAfterItsLastPiece) {
  struct Case {
    int pieces, workers, failing;
  };
  for (const Case c : {Case{40, 4, -1}, Case{3, 8, -1}, Case{40, 1, -1}, Case{60, 4, 17}, Case{60, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.pieces << " pieces, " << c.workers << " workers, piece " << c.failing << " fails");
    OutputTarget target;
    MemorySink sink;
    DxfWriter w{sink, target};
    struct Seen {
      std::thread::id thread;
      int pieces = 0;
      int told = 0;
      bool piece_after_told = false, told_elsewhere = false;
    };
    std::mutex lock;
    std::vector<Seen> seen(static_cast<std::size_t>(c.workers));
    const Status s = write_pieces_in_order(
        w, PieceWork{c.pieces, c.workers},
        [&](DxfWriter& pw, int p, int worker) {
          {
            std::lock_guard<std::mutex> hold(lock);
            Seen& mine = seen[static_cast<std::size_t>(worker)];
            if (mine.pieces++ == 0) mine.thread = std::this_thread::get_id();
            if (mine.told > 0) mine.piece_after_told = true;
          }
          return p == c.failing ? Status::failed : make_piece(pw, p);
        },
        {},
        [&](int worker) {
          std::lock_guard<std::mutex> hold(lock);
          Seen& mine = seen[static_cast<std::size_t>(worker)];
          ++mine.told;
          if (mine.pieces > 0 && mine.thread != std::this_thread::get_id()) mine.told_elsewhere = true;
        });
    EXPECT_EQ(s, c.failing < 0 ? Status::ok : Status::failed);
    if (c.failing < 0) {
      EXPECT_EQ(sink.bytes(), one_thread_bytes(target, c.pieces));
    }
    for (std::size_t k = 0; k < seen.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "worker " << k);
      if (seen[k].pieces > 0) {
        EXPECT_EQ(seen[k].told, 1);
      }
      EXPECT_LE(seen[k].told, 1);
      EXPECT_FALSE(seen[k].piece_after_told);
      EXPECT_FALSE(seen[k].told_elsewhere);
    }
  }
}

TEST(PiecesInOrder, NoPiecesWriteNothing) {
  OutputTarget target;
  MemorySink sink;
  DxfWriter w{sink, target};
  bool called = false;
  EXPECT_EQ(write_pieces_in_order(w, PieceWork{0, 4}, [&](DxfWriter&, int, int) {
              called = true;
              return Status::ok;
            }),
            Status::ok);
  EXPECT_FALSE(called);
  EXPECT_TRUE(sink.bytes().empty());
}

}  // namespace
}  // namespace vrk
