#include "contour/contour_levels.h"

#include <algorithm>

namespace vrk {
namespace {

void add(ContourLevelList& list, float value, bool main) {
  if (list.count >= kMaxContourLevels) return;
  list.levels[static_cast<std::size_t>(list.count++)] = ContourLevel{value, static_cast<std::uint8_t>(main ? 1 : 0)};
}

// k x s, not s added k times: the levels of one interval then do not
// drift away from the bounds by rounding.
void add_above(ContourLevelList& list, float bound, float step, int count) {
  if (step == 0) return;
  for (int k = 1; k <= count; ++k) add(list, bound + static_cast<float>(k) * step, false);
}

}  // namespace

ContourLevelList build_contour_levels(const ClassBreaks& breaks, int density) {
  ContourLevelList list;
  const int n = std::min<int>(breaks.count, 10);
  if (n < 2) return list;
  const int f = std::clamp(density, 1, 7);
  const int h = f / 2;
  const float df = static_cast<float>(f);
  auto b = [&](int c) { return breaks.bounds[static_cast<std::size_t>(c - 1)]; };

  const float first_step = (b(2) - b(1)) / df;
  if (first_step != 0)
    for (int k = h; k >= 1; --k) add(list, b(1) - static_cast<float>(k) * first_step, false);
  for (int c = 1; c <= n - 2; ++c) {
    add(list, b(c), true);
    add_above(list, b(c), (b(c + 1) - b(c)) / df, f - 1);
  }
  add(list, b(n - 1), true);
  // Two classes have no interval below the last main level: the one above
  // it gives the step, as it does below.
  const float last_step = n >= 3 ? (b(n - 1) - b(n - 2)) / df : first_step;
  add_above(list, b(n - 1), last_step, h);
  return list;
}

}  // namespace vrk
