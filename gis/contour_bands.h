#pragma once
// The filled bands between consecutive contour levels, over the same
// triangles the contours are traced on: each cell split by its centre
// (the mean of its corners with data, when at least three have it) into
// four triangles, the values linear in each.  A triangle with a corner or
// centre without data is no part of any band, so the areas of missing
// data are left out as the contours go round them.
//
// A band's boundary is made of the pieces of its two contours inside the
// triangles and of the edges of the data area (the grid's border, the
// edge towards missing data) where the value lies in the band; each piece
// is laid with the band on its left, so that the pieces join into outer
// rings turning counter-clockwise and holes turning clockwise.  Every
// point of a boundary is found from the edge and level it lies on, the
// same for both triangles that share the edge, so the rings close exactly.
// Where two parts of a band touch at one point (a vertex at the edge of
// the data, or a centre on a level), the rings are cut there, so that none
// passes a point twice and each band is a valid multipolygon.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "base/status.h"
#include "contour/contour_tracing.h"
#include "gis/gis_output.h"

namespace vrk {

// One polygon ring of a band in the band's point list, outer rings
// before their holes.
using BandRing = GisRing;

// Where the bands go, one call a band with every polygon of it.
class BandPolygons {
 public:
  // `xy` x0, y0, x1, y1 .. in the grid's coordinates.
  [[nodiscard]] virtual Status band(float lower, float upper, const double* xy, std::span<const BandRing> rings) = 0;

 protected:
  ~BandPolygons() = default;
};

// The bands between each two consecutive levels of `levels` once sorted
// (the same level twice makes no band), lowest first; a band without area
// is not handed on.  Status::failed when the memory cannot be had or `out`
// fails.
[[nodiscard]] Status make_contour_bands(const ContourGrid& grid, const ContourLevelList& levels, BandPolygons& out);

}  // namespace vrk
