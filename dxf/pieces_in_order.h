#pragma once
// A drawing made in pieces on several threads and written in the pieces'
// order, so that the file holds the same bytes as if one thread had made
// them one after the other: the contour levels of a map, the column runs of
// a block map.  Each piece is made into memory blocks of its own; the
// calling thread hands the blocks of the first unwritten piece to the
// drawing's sink as soon as they are full, so that writing overlaps the
// making and the memory held is that of the pieces in flight.

#include <cstddef>
#include <functional>

#include "base/status.h"
#include "dxf/group_writer.h"

namespace vrk {

// Makes piece `piece` (from 0) into `w`.  `worker` (from 0, below the
// count of workers) names the thread that runs it, for the scratch state a
// worker keeps from piece to piece.  Status::failed stops the drawing.
using PieceMaker = std::function<Status(DxfWriter& w, int piece, int worker)>;

// Told on the calling thread, in order, as the bytes of each piece begin
// to go to the sink.
using PieceBegun = std::function<void(int piece)>;

// Told on a worker's thread once no piece is left for it to take, so that
// the scratch state it kept from piece to piece goes while the last pieces
// are made and written, not all at the end of the drawing.  A worker that
// never ran is not told.
using WorkerDone = std::function<void(int worker)>;

struct PieceWork {
  int pieces = 0;
  // Threads that make pieces.  1: every piece is made on the calling thread
  // straight into the drawing's sink, one after the other, with no memory
  // blocks at all.  More: at most this many of them and the calling thread,
  // which writes, run at once, so that the threads fit the cores asked for;
  // the writer runs first, a worker giving way to it at its next block.
  int workers = 1;
  // The memory of the blocks made and not yet written (their whole room)
  // that the workers of later pieces may hold: beyond it they wait for the
  // writer, so that a writer slower than the workers (a slow disk) does not
  // gather the drawing in memory.
  // This alone bounds how far the workers run ahead of the piece being
  // written: a drawing of many small pieces keeps every worker busy behind
  // a long one, and one of large pieces holds no more memory.
  // The piece being written goes on as long as fewer than 8 MB of its own
  // wait for the writer, so the memory held is at most this, 8 MB, the
  // blocks the writer is writing and a block in each worker's hands.  0:
  // 64 MB a worker, a piece in flight for each (a contour level of a grid
  // of 4000 x 4000 nodes is about 70 MB of DXF).
  std::size_t held_limit = 0;
};

// Every piece into `w`, in order.  Status::failed when a piece failed, a
// write to the sink failed or the memory for a block could not be had; the
// sink then holds whole pieces before the failed one and perhaps a part of
// it, and no piece after it.  When fewer threads can be started than asked
// for, the ones that started do the work (none: the calling thread does).
[[nodiscard]] Status write_pieces_in_order(DxfWriter& w, const PieceWork& work, const PieceMaker& make,
                                           const PieceBegun& begun = {}, const WorkerDone& done = {});

}  // namespace vrk
