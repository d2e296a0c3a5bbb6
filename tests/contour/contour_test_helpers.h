#pragma once
// Grids of values for the contour tests, and the POLYLINEs of a drawing
// read back vertex by vertex.

#include <cmath>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "tests/support/dxf_groups.h"

namespace vrk::test {

// Node (i, j), from 1, at ((i - 1) * cell, (j - 1) * cell).
struct TestGrid {
  int ncols = 0, nrows = 0;
  float cell = 1;
  std::vector<float> x, y, z;

  TestGrid(int nc, int nr, float cell_size = 1) : ncols(nc), nrows(nr), cell(cell_size) {
    for (int i = 0; i < nc; ++i) x.push_back(static_cast<float>(i) * cell);
    for (int j = 0; j < nr; ++j) y.push_back(static_cast<float>(j) * cell);
    z.assign(static_cast<std::size_t>(nc) * static_cast<std::size_t>(nr), 0.0f);
  }
  float& at(int i, int j) { return z[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(nrows) + (j - 1)]; }
  template <typename F>
  void fill(F f) {
    for (int i = 1; i <= ncols; ++i)
      for (int j = 1; j <= nrows; ++j) at(i, j) = f(x[i - 1], y[j - 1]);
  }
  void hole(int i0, int i1, int j0, int j1) {
    for (int i = i0; i <= i1; ++i)
      for (int j = j0; j <= j1; ++j) at(i, j) = kMissingValue;
  }
};

struct Vertex {
  std::string layer;
  double x = 0, y = 0;
};

struct Polyline {
  std::string layer;
  bool closed = false;
  double width = 0;
  std::vector<Vertex> vertices;
};

// The POLYLINEs among the entities, with the VERTEXes up to their SEQEND.
inline std::vector<Polyline> polylines(const std::vector<DxfEntity>& entities) {
  std::vector<Polyline> out;
  for (std::size_t k = 0; k < entities.size(); ++k) {
    if (entities[k].type != "POLYLINE") continue;
    Polyline p;
    p.layer = entities[k].layer();
    p.closed = entities[k].has(70) && entities[k].integer(70) == 1;
    p.width = entities[k].has(40) ? entities[k].real(40) : 0;
    for (++k; k < entities.size() && entities[k].type == "VERTEX"; ++k)
      p.vertices.push_back({entities[k].layer(), entities[k].real(10), entities[k].real(20)});
    EXPECT_LT(k, entities.size());
    if (k < entities.size()) {
      EXPECT_EQ(entities[k].type, "SEQEND");
    }
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace vrk::test
