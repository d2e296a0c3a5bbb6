#pragma once
// The comparison of two readings of a result's records into a grid of
// node values: the same summary, and the same values to the bit (-0 is
// not 0, a value that is not a number equals its own pattern).

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "results/grid_result.h"

namespace vrk::test {

inline void expect_same_reading(const CellReadSummary& want, const std::vector<float>& want_z,
                                const CellReadSummary& got, const std::vector<float>& got_z,
                                const std::string& what) {
  EXPECT_EQ(want.handed, got.handed) << what;
  EXPECT_EQ(want.rejected, got.rejected) << what;
  EXPECT_EQ(want.cut_record, got.cut_record) << what;
  EXPECT_EQ(want.non_finite, got.non_finite) << what;
  ASSERT_EQ(want_z.size(), got_z.size()) << what;
  std::size_t differ = 0;
  for (std::size_t k = 0; k < want_z.size(); ++k)
    if (std::memcmp(&want_z[k], &got_z[k], sizeof(float)) != 0) ++differ;
  EXPECT_EQ(differ, 0u) << what;
}

}  // namespace vrk::test
