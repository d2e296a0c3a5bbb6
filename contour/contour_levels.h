#pragma once
// The levels a contour map is drawn at: the boundaries between the classes
// of the legend (main contours, drawn wide and labelled) and evenly spaced
// levels between them (additional contours), more of them the higher the
// density the user asked for.

#include <array>
#include <cstdint>

#include "results/result_header.h"

namespace vrk {

inline constexpr int kMaxContourLevels = 63;

struct ContourLevel {
  float value = 0;
  std::uint8_t main = 0;  // 1 main, 0 additional
};

struct ContourLevelList {
  std::array<ContourLevel, kMaxContourLevels> levels{};
  int count = 0;
};

// The level list of a class-break set at density 1..7 (a density outside
// is taken as the nearest of them), rising where the bounds rise.  With
// n classes (at most 10 count) the main levels are the bounds 1 .. n-1; a
// bound B gets the additional levels B + k x s with the step s of its
// interval (bound to next bound, divided by the density); h = density / 2
// of them go below the first main level and above the last one, with the
// step of the interval next to them.  A step of 0 gives no additional
// levels.  Two classes: the one main level with h levels either side at
// the step of its two bounds.  One class or none: no levels.
ContourLevelList build_contour_levels(const ClassBreaks& breaks, int density);

}  // namespace vrk
