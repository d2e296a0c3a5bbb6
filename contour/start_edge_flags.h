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

// The nodes a scan treats together: a block of a fixed count.
inline constexpr std::size_t kFlagBlock = 64;

// flags[j] for j < n: bit 0 set when the edge from col[j] to next[j] (along
// the row) starts a contour of `level`, bit 1 when the one from col[j] to
// col[j + 1] (up the column) does.  An edge starts a contour when both its
// ends have data and one end lies below the level, the other not.  Reads
// col[0 .. n]; the flags never overlap the values.  In the chosen build.
void start_flags(const float* col, const float* next, float level, std::size_t n, std::uint8_t* flags);
// Each build on its own (the AVX2 one only where avx2_available()).
void start_flags_scalar(const float* col, const float* next, float level, std::size_t n, std::uint8_t* flags);
void start_flags_avx2(const float* col, const float* next, float level, std::size_t n, std::uint8_t* flags);

}  // namespace vrk
