#include "contour/column_ranges.h"

#include <pthread.h>

#include <algorithm>
#include <vector>

namespace vrk {
namespace {

struct Range {
  const std::function<void(std::size_t, std::size_t)>* part = nullptr;
  std::size_t begin = 0, end = 0;
};

void* run_range(void* start) {
  const Range& r = *static_cast<Range*>(start);
  (*r.part)(r.begin, r.end);
  return nullptr;
}

}  // namespace

void for_ranges(int threads, std::size_t count, std::size_t smallest,
                const std::function<void(std::size_t, std::size_t)>& part) {
  const std::size_t most = std::max<std::size_t>(1, count / std::max<std::size_t>(smallest, 1));
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(threads, 1)), most);
  if (n <= 1) {
    if (count > 0) part(0, count);
    return;
  }
  std::vector<Range> ranges(n);
  for (std::size_t k = 0; k < n; ++k) ranges[k] = {&part, count * k / n, count * (k + 1) / n};
  std::vector<pthread_t> started(n);
  std::vector<bool> running(n, false);
  for (std::size_t k = 1; k < n; ++k) running[k] = pthread_create(&started[k], nullptr, run_range, &ranges[k]) == 0;
  part(ranges[0].begin, ranges[0].end);
  for (std::size_t k = 1; k < n; ++k) {
    if (running[k]) {
      pthread_join(started[k], nullptr);
    } else {
      part(ranges[k].begin, ranges[k].end);
    }
  }
}

}  // namespace vrk
