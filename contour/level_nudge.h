#pragma once
// The nudge of the nodes off the contour levels: a node that equals a level
// exactly is raised, so that no contour runs through a node.  The loop over
// the nodes comes in the baseline x86-64 build and an AVX2 one, which give
// the same values to the bit; the AVX2 one runs where the processor has it
// (node_loops()).

#include <cstddef>

#include "contour/contour_levels.h"
#include "results/level_value_set.h"

namespace vrk {

// Each of z[0 .. n - 1] that has data and equals one of the levels is
// multiplied by 1.00002, once; in the chosen build.
void nudge_values_off_levels(float* z, std::size_t n, const LevelValueSet& levels);
// Each build on its own (the AVX2 one only where avx2_available()).
void nudge_values_scalar(float* z, std::size_t n, const LevelValueSet& levels);
void nudge_values_avx2(float* z, std::size_t n, const LevelValueSet& levels);

}  // namespace vrk
