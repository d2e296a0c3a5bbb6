#pragma once
// A loop over every node or column of a grid, cut into ranges that run on
// threads of their own: the work of a drawing's start that looks at each
// node once (the nudge off the levels, the start-edge ranges) goes at the
// pace of all the cores asked for.

#include <cstddef>
#include <functional>

namespace vrk {

// part(begin, end) over [0, count), cut into at most `threads` ranges of
// about equal length and of at least `smallest` items (fewer are not worth
// a thread), the first on the calling thread; a range whose thread cannot
// be started runs on the calling thread after its own.  The ranges touch
// disjoint items, so the result is that of one loop.
void for_ranges(int threads, std::size_t count, std::size_t smallest,
                const std::function<void(std::size_t begin, std::size_t end)>& part);

// Items of a few dozen thousand nodes: the least a thread is started for.
constexpr std::size_t kNodesForAThread = std::size_t{1} << 16;

}  // namespace vrk
