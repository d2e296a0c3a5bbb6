// The hint of large pages for large arrays: a refusal of the system, or a
// region without a whole large page, changes nothing.

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdint>

#include "base/status.h"

namespace vrk {
namespace {

TEST(LargePages, ArraysOfSomeMegabytesHoldTheirValues) {
  // Above and below the size that asks for large pages, and one that ends
  // inside its last large page.
  for (std::size_t bytes : {kLargePageHintFrom - 1, kLargePageHintFrom, std::size_t{9} << 20 | 12345}) {
    Memory<std::uint8_t> a = try_allocate<std::uint8_t>(bytes);
    ASSERT_NE(a, nullptr);
    std::size_t nonzero = 0;
    for (std::size_t k = 0; k < bytes; ++k) nonzero += a[k] != 0;
    EXPECT_EQ(nonzero, 0u) << bytes;
    a[bytes - 1] = 7;
    EXPECT_EQ(a[bytes - 1], 7);
  }
}

TEST(LargePages, ARefusedHintIsNoFailure) {
  // A region the system has not mapped (madvise refuses it), one too short
  // for a whole large page, one read-only, and nothing at all.
  void* unmapped = mmap(nullptr, std::size_t{8} << 20, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(unmapped, MAP_FAILED);
  ASSERT_EQ(munmap(unmapped, std::size_t{8} << 20), 0);
  hint_large_pages(unmapped, std::size_t{8} << 20);
  static std::uint8_t small[4096];
  hint_large_pages(small, sizeof small);
  void* read_only = mmap(nullptr, std::size_t{6} << 20, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(read_only, MAP_FAILED);
  hint_large_pages(read_only, std::size_t{6} << 20);
  EXPECT_EQ(static_cast<const std::uint8_t*>(read_only)[std::size_t{3} << 20], 0);
  EXPECT_EQ(munmap(read_only, std::size_t{6} << 20), 0);
  hint_large_pages(nullptr, 0);
  small[0] = 1;
  EXPECT_EQ(small[0], 1);
}

}  // namespace
}  // namespace vrk
