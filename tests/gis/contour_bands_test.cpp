// The bands between contour levels over the tracer's triangles, on small
// grids of values chosen to meet the levels exactly and to leave nodes
// without data: every band a valid multipolygon by OGR, and every point of
// a triangle with data in the one band of its value, found by an
// interpolation of the test's own.
#include <gtest/gtest.h>

#include <ogr_geometry.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/number_text.h"
#include "gis/contour_bands.h"

#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() { return "deadlock:libgdal.so\n"; }
#endif

namespace vrk::test {
namespace {

struct Band {
  float lower = 0, upper = 0;
  std::unique_ptr<OGRMultiPolygon> area;
  bool ccw_outers = true;
};

class CollectedBands final : public BandPolygons {
 public:
  Status band(float lower, float upper, const double* xy, std::span<const BandRing> rings) override {
    Band b;
    b.lower = lower;
    b.upper = upper;
    b.area = std::make_unique<OGRMultiPolygon>();
    OGRPolygon* polygon = nullptr;
    for (const BandRing& r : rings) {
      auto ring = std::make_unique<OGRLinearRing>();
      for (std::size_t k = r.first; k < r.first + r.count; ++k) ring->addPoint(xy[2 * k], xy[2 * k + 1]);
      if (r.outer) {
        b.ccw_outers = b.ccw_outers && !ring->isClockwise();
        if (polygon != nullptr) b.area->addGeometryDirectly(polygon);
        polygon = new OGRPolygon();
      } else {
        b.ccw_outers = b.ccw_outers && ring->isClockwise();
      }
      polygon->addRingDirectly(ring.release());
    }
    if (polygon != nullptr) b.area->addGeometryDirectly(polygon);
    bands.push_back(std::move(b));
    return Status::ok;
  }
  std::vector<Band> bands;
};

// The value at (x, y) inside triangle (a, b, c) of the test's grid.
struct Corner {
  double x, y;
  float z;
};

TEST(ContourBands, EveryPointOfDataLiesInTheBandOfItsValue) {
  // No node on a level (the export nudges them off), but centres on one:
  // the mean of 0, 0, 0 and 40 is 10.
  const float picks[] = {0, 40, 80, 15, 25, 5, 35, 60, kMissingValue};
  ContourLevelList levels;
  for (float v : {10.0f, 20.0f, 30.0f}) levels.levels[static_cast<std::size_t>(levels.count++)] = {v, 1};
  int points_checked = 0, centres_on_levels = 0;
  for (unsigned seed = 1; seed <= 150; ++seed) {
    std::mt19937 random(seed);
    const int nc = 3 + static_cast<int>(random() % 8), nr = 3 + static_cast<int>(random() % 8);
    std::vector<float> x(static_cast<std::size_t>(nc)), y(static_cast<std::size_t>(nr)),
        z(static_cast<std::size_t>(nc * nr));
    for (int i = 0; i < nc; ++i) x[static_cast<std::size_t>(i)] = static_cast<float>(i) * 1.5f;
    for (int j = 0; j < nr; ++j) y[static_cast<std::size_t>(j)] = static_cast<float>(j);
    for (float& v : z) {
      const unsigned r = random() % 12;
      // Mostly the values of the levels and between, some any value.
      v = r < 9 ? picks[r] : static_cast<float>(random() % 4000) / 100.0f + 0.005f;
    }
    const ContourGrid grid{nc, nr, x.data(), y.data(), z.data()};
    CollectedBands out;
    ASSERT_EQ(make_contour_bands(grid, levels, out), Status::ok) << seed;
    for (const Band& b : out.bands) {
      EXPECT_TRUE(b.area->IsValid()) << "seed " << seed << " band " << b.lower;
      EXPECT_TRUE(b.ccw_outers) << "seed " << seed << " band " << b.lower;
      EXPECT_LT(b.lower, b.upper);
    }
    auto at = [&](int i, int j) { return z[static_cast<std::size_t>((i - 1) * nr + (j - 1))]; };
    for (int i = 1; i < nc; ++i) {
      for (int j = 1; j < nr; ++j) {
        const Corner sw{x[i - 1], y[j - 1], at(i, j)}, se{x[i], y[j - 1], at(i + 1, j)},
            ne{x[i], y[j], at(i + 1, j + 1)}, nw{x[i - 1], y[j], at(i, j + 1)};
        float sum = 0;
        int count = 0;
        for (float v : {sw.z, se.z, ne.z, nw.z})
          if (v != kMissingValue) sum += v, ++count;
        if (count < 3) continue;
        const Corner c{(sw.x + ne.x) / 2, (sw.y + ne.y) / 2, sum / static_cast<float>(count)};
        centres_on_levels += c.z == 10 || c.z == 20 || c.z == 30 ? 1 : 0;
        const Corner tri[4][2] = {{sw, se}, {se, ne}, {ne, nw}, {nw, sw}};
        for (const auto& t : tri) {
          if (t[0].z == kMissingValue || t[1].z == kMissingValue) continue;
          for (int s = 0; s < 3; ++s) {
            // A point strictly inside the triangle.
            double u = 0.1 + 0.8 * (random() % 1000) / 1000.0, v = 0.1 + 0.8 * (random() % 1000) / 1000.0;
            if (u + v > 0.9) u = 0.9 - u * 0.5, v = 0.9 - v * 0.5;
            if (u + v > 0.9) continue;
            const double w = 1 - u - v;
            const double px = w * t[0].x + u * t[1].x + v * c.x, py = w * t[0].y + u * t[1].y + v * c.y;
            const double pz = w * t[0].z + u * t[1].z + v * c.z;
            bool near_level = false;
            for (float l : {10.0f, 20.0f, 30.0f}) near_level = near_level || std::fabs(pz - l) < 1e-3;
            if (near_level) continue;
            const OGRPoint p(px, py);
            int in = 0;
            for (const Band& b : out.bands) {
              if (!b.area->Contains(&p)) continue;
              ++in;
              EXPECT_TRUE(b.lower <= pz && pz < b.upper) << "seed " << seed << " at " << px << " " << py;
            }
            EXPECT_EQ(in, pz >= 10 && pz < 30 ? 1 : 0) << "seed " << seed << " at " << px << " " << py << " z " << pz;
            ++points_checked;
          }
        }
      }
    }
  }
  EXPECT_GT(points_checked, 3000);
  EXPECT_GT(centres_on_levels, 20);
}

}  // namespace
}  // namespace vrk::test
