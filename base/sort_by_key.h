#pragma once
// The toolkit's heap sort: keys ascending, any number of companion arrays
// reordered with them.  Not stable: equal keys end where the heap leaves
// them, and lists of equal names keep that order from run to run.

#include <cstddef>
#include <utility>

namespace vrk {

// keys: n reals; companions: arrays of n elements each (reals, integers,
// fixed texts ...).
template <typename... Companions>
void sort_by_key(std::size_t n, float* keys, Companions*... companions) {
  if (n < 2) return;
  // Positions count from 1, as the heap does.
  auto swap_at = [&](std::size_t a, std::size_t b) {
    using std::swap;
    swap(keys[a - 1], keys[b - 1]);
    (swap(companions[a - 1], companions[b - 1]), ...);
  };
  auto key = [&](std::size_t i) { return keys[i - 1]; };
  for (std::size_t i = 2; i <= n; ++i) {
    std::size_t j = i;
    while (j != 1) {
      std::size_t p = j / 2;
      if (!(key(j) > key(p))) break;
      swap_at(p, j);
      j = p;
    }
  }
  for (std::size_t m = n; m >= 2; --m) {
    swap_at(1, m);
    std::size_t j = 1;
    for (;;) {
      std::size_t c = 2 * j;
      if (c > m - 1) break;
      if (c + 1 <= m - 1 && key(c) < key(c + 1)) ++c;
      if (!(key(j) < key(c))) break;
      swap_at(j, c);
      j = c;
    }
  }
}

}  // namespace vrk
