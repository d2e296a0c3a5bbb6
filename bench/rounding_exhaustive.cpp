// rounding_exhaustive [d|s] N [THREADS]: every positive finite float
// through both rounding paths, to N decimals (d) or N significant digits
// (s); prints the first disagreements and how many values the fast path
// answered.  Minutes of work: a check to run by hand, not a test.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <bit>

#include "base/decimal_rounding.h"

namespace {

using namespace vrk::rounding_paths;

bool agree(float a, bool decimals, int n, bool& answered) {
  char fast[202], exact[202];
  if (decimals) {
    int count = 0;
    answered = decimals_fast(a, n, fast, count);
    if (!answered) return true;
    const int exact_count = decimals_exact(a, n, exact);
    return count == exact_count && std::memcmp(fast, exact, static_cast<std::size_t>(count)) == 0;
  }
  int e = 0, exact_e = 0;
  answered = significant_fast(a, n, fast, e);
  if (!answered) return true;
  significant_exact(a, n, exact, exact_e);
  return e == exact_e && std::memcmp(fast, exact, static_cast<std::size_t>(n)) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (argv[1][0] != 'd' && argv[1][0] != 's')) {
    std::fprintf(stderr, "usage: rounding_exhaustive d|s N [THREADS]\n");
    return 2;
  }
  const bool decimals = argv[1][0] == 'd';
  const int n = std::atoi(argv[2]);
  const int threads = argc > 3 ? std::atoi(argv[3]) : 4;
  constexpr std::uint32_t kLast = 0x7F7FFFFFu;  // the largest finite float
  std::atomic<std::uint64_t> answered_total{0}, wrong_total{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::uint64_t answered_count = 0, wrong = 0;
      for (std::uint32_t bits = 1 + static_cast<std::uint32_t>(t); bits <= kLast; bits += static_cast<std::uint32_t>(threads)) {
        bool answered = false;
        if (!agree(std::bit_cast<float>(bits), decimals, n, answered) && ++wrong <= 5)
          std::printf("disagree: bits %08x\n", bits);
        answered_count += answered ? 1 : 0;
      }
      answered_total += answered_count;
      wrong_total += wrong;
    });
  }
  for (auto& w : workers) w.join();
  std::printf("%s %d: %llu of %u values by the fast path, %llu disagreements\n", decimals ? "decimals" : "digits", n,
              static_cast<unsigned long long>(answered_total.load()), kLast,
              static_cast<unsigned long long>(wrong_total.load()));
  return wrong_total.load() == 0 ? 0 : 1;
}
