#pragma once
// The nudge of the nodes off the contour levels: a node that equals a level
// exactly is raised, so that no contour runs through a node.  The loop over
// the nodes comes in the baseline x86-64 build and an AVX2 one, which give
// the same values to the bit; the AVX2 one runs where the processor has it
// (node_loops()).

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "contour/contour_levels.h"

namespace vrk {

// The values of a level list, for the question whether a node equals one of
// them: the answer of comparing the floats (0 equal to -0, a value that is
// not a number equal to nothing) from one look at a table of bit patterns
// instead of a comparison with every level.
class LevelValueSet {
 public:
  explicit LevelValueSet(const ContourLevelList& levels);
  bool holds(float z) const {
    const std::uint32_t key = pattern(z);
    for (std::uint32_t at = slot_of(key);; at = (at + 1) % kSlots) {
      if (slot_[at] == key) return true;
      if (slot_[at] == kEmpty) return false;
    }
  }
  // The place (of kSlots) where the look for z begins.
  static std::uint32_t first_place(float z) { return slot_of(pattern(z)); }
  static constexpr std::uint32_t kSlots = 1024;

 private:
  // The AVX2 build looks at the places of eight values at once.
  friend void nudge_values_avx2(float* z, std::size_t n, const LevelValueSet& levels);
  // A sixteenth of the places at most are taken, so that a look mostly
  // ends at the first place, also for all of eight values looked at
  // together (three in five of the eights, against one in ten with a
  // quarter); the table (4 KB) stays in the first-level cache.
  static constexpr int kSlotBits = 10;
  static_assert(kSlots == 1u << kSlotBits && kMaxContourLevels * 16 <= kSlots);
  // The pattern of -0, which pattern() never gives.
  static constexpr std::uint32_t kEmpty = 0x80000000u;
  static constexpr std::uint32_t kSpread = 0x9E3779B1u;
  // The bits of z, with -0 taken as 0.
  static std::uint32_t pattern(float z) {
    std::uint32_t bits;
    std::memcpy(&bits, &z, sizeof bits);
    return z == 0 ? 0 : bits;
  }
  static std::uint32_t slot_of(std::uint32_t key) { return (key * kSpread) >> (32 - kSlotBits); }
  std::uint32_t slot_[kSlots];
};

// Each of z[0 .. n - 1] that has data and equals one of the levels is
// multiplied by 1.00002, once; in the chosen build.
void nudge_values_off_levels(float* z, std::size_t n, const LevelValueSet& levels);
// Each build on its own (the AVX2 one only where avx2_available()).
void nudge_values_scalar(float* z, std::size_t n, const LevelValueSet& levels);
void nudge_values_avx2(float* z, std::size_t n, const LevelValueSet& levels);

}  // namespace vrk
