#pragma once
// A grid result as a raster: one band per quantity its records carry (the
// first variable and its variance, the second and its variance, the
// third), one pixel per cell of a block result or per node of a point
// result, the top row the grid's last (north up).  A pixel without a
// record, or whose record holds the missing value, is nodata.
//
// The geotransform is the drawing's placement: a block result's cell (1, 1)
// has its lower left corner at the origin; a point result's node (1, 1)
// lies half a step left of and below it, as the contour drawing places
// its nodes.  A cross-section's raster stands in its own plane: x the
// distance along the section from its start, y the elevation.  The header's
// azimuth is that of a section's line; maps are not turned by it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "gis/gis_output.h"
#include "results/grid_result.h"
#include "results/result_header.h"

namespace vrk {

// The nodata value of every band: the lowest single-precision real, which
// no kriged value takes.
inline constexpr float kRasterNoData = -3.4028234663852886e38f;

struct GridRaster {
  int ncols = 0, nrows = 0;
  double geotransform[6] = {0, 1, 0, 0, 0, -1};
  // The quantities of the bands, as variable_choice numbers them (1..5).
  std::vector<int> quantities;
  // Band b, pixel (x, y) from the top left: values[(b * nrows + y) * ncols + x].
  Memory<float> values;
  float at(std::size_t band, int col, int row) const {
    return values[(band * static_cast<std::size_t>(nrows) + static_cast<std::size_t>(nrows - row)) *
                      static_cast<std::size_t>(ncols) +
                  static_cast<std::size_t>(col - 1)];
  }
};

// The band name of a quantity: "value" of the first variable, "variance"
// of it, then "second_value", "second_variance", "third_value".
std::string quantity_band_name(int quantity);

// Reads every quantity present (each a pass over the records after the
// header, from byte 512), what the records held in `read` (that of the
// first pass).  Status::failed with `cause` on a read error, a value that
// is not a number, or no memory.
[[nodiscard]] Status read_grid_raster(FileSystem& files, FileHandle result, const ResultHeader& header,
                                      GridRaster& raster, std::string& cause, CellReadSummary& records);

// The raster as an in-memory GDAL dataset (GDALDatasetH) of the bands
// `bands` (indexes into raster.quantities), for GDAL's algorithms; null
// when GDAL cannot make it.  Closed with GDALClose.
void* memory_dataset(const GridRaster& raster, const std::vector<std::size_t>& bands, void* srs);

// The GeoTIFF of the raster into `out` (opened for gtiff).
[[nodiscard]] Status write_grid_tiff(GisOutput& out, const GridRaster& raster, const ResultHeader& header);

}  // namespace vrk
