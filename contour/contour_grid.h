#pragma once
// The grid of values a contour map is traced on.

namespace vrk {

// The grid being contoured, borrowed: node (i, j), from 1, lies at
// (x[i-1], y[j-1]) and holds z[(i-1) * nrows + (j-1)] (column by column, so
// that the start-edge scan runs along memory); kMissingValue marks a node
// without data.
struct ContourGrid {
  int ncols = 0, nrows = 0;
  const float* x = nullptr;
  const float* y = nullptr;
  const float* z = nullptr;
};

}  // namespace vrk
