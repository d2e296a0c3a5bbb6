#pragma once
// The values of a contour map's level list, for the question whether a
// node equals one of them: the answer of comparing the floats (0 equal to
// -0, a value that is not a number equal to nothing) from one look at a
// table of bit patterns instead of a comparison with every level.  The
// reading of a point result asks it of each value it stores
// (StoredValueChange), the nudge off the levels of each node.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vrk {

class LevelValueSet {
 public:
  // From a list of `levels.count` levels, levels.levels[l].value each (a
  // ContourLevelList).
  template <typename Levels>
  explicit LevelValueSet(const Levels& levels) {
    for (std::uint32_t& s : slot_) s = kEmpty;
    for (int l = 0; l < levels.count; ++l) add(levels.levels[static_cast<std::size_t>(l)].value);
  }
  bool holds(float z) const {
    const std::uint32_t key = pattern(z);
    for (std::uint32_t at = slot_of(key);; at = (at + 1) % kSlots) {
      if (slot_[at] == key) return true;
      if (slot_[at] == kEmpty) return false;
    }
  }
  // The place (of kSlots) where the look for z begins.
  static std::uint32_t first_place(float z) { return slot_of(pattern(z)); }

  // A sixteenth of the places at most are taken (the levels' list holds
  // 64 at most), so that a look mostly ends at the first place, also for
  // all of eight values looked at together (three in five of the eights,
  // against one in ten with a quarter); the table (4 KB) stays in the
  // first-level cache.
  static constexpr int kSlotBits = 10;
  static constexpr std::uint32_t kSlots = 1u << kSlotBits;
  // The pattern of -0, which pattern() never gives.
  static constexpr std::uint32_t kEmpty = 0x80000000u;
  static constexpr std::uint32_t kSpread = 0x9E3779B1u;
  // The table, for a loop that looks at several values at once.
  const std::uint32_t* places() const { return slot_; }

 private:
  void add(float v) {
    // Not a number: equal to no node.
    if (v != v) return;
    const std::uint32_t key = pattern(v);
    std::uint32_t at = slot_of(key);
    while (slot_[at] != kEmpty && slot_[at] != key) at = (at + 1) % kSlots;
    slot_[at] = key;
  }
  // The bits of z, with -0 taken as 0.
  static std::uint32_t pattern(float z) {
    std::uint32_t bits;
    std::memcpy(&bits, &z, sizeof bits);
    return z == 0 ? 0 : bits;
  }
  static std::uint32_t slot_of(std::uint32_t key) { return (key * kSpread) >> (32 - kSlotBits); }
  std::uint32_t slot_[kSlots];
};

}  // namespace vrk
