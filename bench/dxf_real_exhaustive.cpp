// dxf_real_exhaustive [THREADS]: every one of the 2^32 bit patterns of a
// float through the DXF real (both the 15 characters and the value line)
// and through the formatter it replaced; prints the first disagreements and
// their count.  A check to run by hand, not a test.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <bit>

#include "base/dxf_real_text.h"
#include "base/number_text.h"
#include "tests/support/dxf_real_reference.h"

namespace {

bool agree(std::uint32_t bits) {
  const float v = std::bit_cast<float>(bits);
  char want[15], text[15], line[17];
  vrk::reference_dxf_real(v, want);
  vrk::format_dxf_real(v, text);
  vrk::format_dxf_real_line(v, line);
  return std::memcmp(want, text, 15) == 0 && std::memcmp(want, line, 15) == 0 && line[15] == '\r' &&
         line[16] == '\n';
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : 4;
  if (threads < 1) {
    std::fprintf(stderr, "usage: dxf_real_exhaustive [THREADS]\n");
    return 2;
  }
  std::atomic<std::uint64_t> wrong_total{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::uint64_t wrong = 0;
      for (std::uint64_t b = static_cast<std::uint64_t>(t); b <= 0xFFFFFFFFu; b += static_cast<std::uint64_t>(threads)) {
        const auto bits = static_cast<std::uint32_t>(b);
        if (!agree(bits) && ++wrong <= 5) std::printf("disagree: bits %08x\n", bits);
      }
      wrong_total += wrong;
    });
  }
  for (auto& w : workers) w.join();
  std::printf("all 4294967296 bit patterns: %llu disagreements\n",
              static_cast<unsigned long long>(wrong_total.load()));
  return wrong_total.load() == 0 ? 0 : 1;
}
