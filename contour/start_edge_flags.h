#pragma once
// The start-edge flags of a run of nodes of a column: which edges from
// each node a contour of a level may start at.  Two builds of the loop, the
// baseline x86-64 one and an AVX2 one, give the same flags; the AVX2 one
// runs when the processor has AVX2, chosen once.

#include <cstddef>
#include <cstdint>

namespace vrk {

// The builds of the loops that look at every node of a contour export.
enum class NodeLoops { scalar, avx2 };

// Whether the processor runs AVX2 code.
bool avx2_available();
// The build the loops use: AVX2 where the processor has it, unless the
// environment sets VRK_SCALAR=1 (read once, at the first call).
NodeLoops node_loops();
// From now on the loops use `loops` (AVX2 only where available), whatever
// the environment says; the tests compare both builds this way.
void choose_node_loops(NodeLoops loops);

// The most nodes one call of start_flags looks at: the bits of a word.
inline constexpr std::size_t kFlagBlock = 64;

// The start edges from the nodes col[0 .. n - 1] (n at most kFlagBlock) as
// bits: bit t of `along` set when the edge from col[t] to next[t] (along
// the row) starts a contour of a level, bit t of `up` when the one from
// col[t] to col[t + 1] (up the column) does; the bits from n on are 0.
struct StartEdgeFlags {
  std::uint64_t along = 0, up = 0;
};

// An edge starts a contour when both its ends have data and one end lies
// below the level, the other not.  Reads col[0 .. n] and next[0 .. n - 1].
// In the chosen build.
StartEdgeFlags start_flags(const float* col, const float* next, float level, std::size_t n);
// Each build on its own (the AVX2 one only where avx2_available()).
StartEdgeFlags start_flags_scalar(const float* col, const float* next, float level, std::size_t n);
StartEdgeFlags start_flags_avx2(const float* col, const float* next, float level, std::size_t n);

}  // namespace vrk
