#include "gis/grid_raster.h"

#include <cmath>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include "base/number_text.h"
#include "results/grid_result.h"

namespace vrk {
namespace {

void place_grid(const ResultHeader& h, GridRaster& r) {
  const double dx = h.col_step, dy = h.row_step;
  const bool section = h.drawing_kind == kCrossSection;
  const double x0 = section ? 0.0 : static_cast<double>(h.origin_x);
  const double y0 = section ? static_cast<double>(h.origin_z) : static_cast<double>(h.origin_y);
  // The centre of a point result's first pixel is its node, half a step
  // before the frame's corner: the pixel's corner a whole step before it.
  const double back = h.form == ResultForm::point_result ? 1.0 : 0.0;
  r.geotransform[0] = x0 - back * dx;
  r.geotransform[1] = dx;
  r.geotransform[2] = 0;
  r.geotransform[3] = y0 - back * dy + static_cast<double>(h.nrows) * dy;
  r.geotransform[4] = 0;
  r.geotransform[5] = -dy;
}

}  // namespace

std::string quantity_band_name(int quantity) {
  switch (quantity) {
    case 1: return "value";
    case 2: return "variance";
    case 3: return "second_value";
    case 4: return "second_variance";
    case 5: return "third_value";
    default: break;
  }
  return "quantity";
}

Status read_grid_raster(FileSystem& files, FileHandle result, const ResultHeader& header, GridRaster& raster,
                        std::string& cause, CellReadSummary& records) {
  raster.ncols = header.ncols;
  raster.nrows = header.nrows;
  if (raster.ncols < 1 || raster.nrows < 1) {
    cause = "the grid has no cells";
    return Status::failed;
  }
  place_grid(header, raster);
  raster.quantities.clear();
  if (header.first_present != 0) raster.quantities.insert(raster.quantities.end(), {1, 2});
  if (header.second_present != 0) raster.quantities.insert(raster.quantities.end(), {3, 4});
  if (header.third_present != 0) raster.quantities.push_back(5);
  const std::size_t pixels = static_cast<std::size_t>(raster.ncols) * static_cast<std::size_t>(raster.nrows);
  raster.values = try_allocate<float>(pixels * raster.quantities.size() + 1);
  if (raster.values == nullptr) {
    cause = "not enough memory for the grid";
    return Status::failed;
  }
  for (std::size_t b = 0; b < raster.quantities.size(); ++b) {
    float* band = raster.values.get() + b * pixels;
    for (std::size_t k = 0; k < pixels; ++k) band[k] = kRasterNoData;
    bool damaged = false;
    auto keep = [&](const GridCell& cell) {
      if (!std::isfinite(cell.value)) damaged = true;
      if (cell.value == kMissingValue || !std::isfinite(cell.value)) return;
      band[static_cast<std::size_t>(raster.nrows - cell.row) * static_cast<std::size_t>(raster.ncols) +
           static_cast<std::size_t>(cell.col - 1)] = cell.value;
    };
    const Status read = failed(files.seek(result, kResultHeaderSize))
                            ? Status::failed
                            : read_cell_records(files, result, header, header.form, raster.quantities[b],
                                                CellRange{raster.ncols, raster.nrows}, keep,
                                                b == 0 ? &records : nullptr);
    if (failed(read)) {
      cause = "a read error in the records";
      return Status::failed;
    }
    if (damaged) {
      cause = "damaged result file (a value is not a number)";
      return Status::failed;
    }
  }
  return Status::ok;
}

void* memory_dataset(const GridRaster& raster, const std::vector<std::size_t>& bands, void* srs) {
  GDALDriverH mem = GDALGetDriverByName("MEM");
  if (mem == nullptr) return nullptr;
  GDALDatasetH ds = GDALCreate(mem, "", raster.ncols, raster.nrows, 0, GDT_Float32, nullptr);
  if (ds == nullptr) return nullptr;
  const std::size_t pixels = static_cast<std::size_t>(raster.ncols) * static_cast<std::size_t>(raster.nrows);
  for (std::size_t b : bands) {
    // The band borrows the values: the raster outlives the dataset.
    char** options = nullptr;
    // CPLPrintPointer ends no text of its own.
    char pointer[64] = {};
    CPLPrintPointer(pointer, raster.values.get() + b * pixels, sizeof pointer - 1);
    options = CSLSetNameValue(options, "DATAPOINTER", pointer);
    const CPLErr e = GDALAddBand(ds, GDT_Float32, options);
    CSLDestroy(options);
    if (e != CE_None) {
      GDALClose(ds);
      return nullptr;
    }
    GDALSetRasterNoDataValue(GDALGetRasterBand(ds, GDALGetRasterCount(ds)), kRasterNoData);
  }
  double gt[6];
  for (int k = 0; k < 6; ++k) gt[k] = raster.geotransform[k];
  GDALSetGeoTransform(ds, gt);
  if (srs != nullptr) GDALSetSpatialRef(ds, static_cast<OGRSpatialReferenceH>(srs));
  return ds;
}

Status write_grid_tiff(GisOutput& out, const GridRaster& raster, const ResultHeader& header) {
  std::vector<std::size_t> all;
  for (std::size_t b = 0; b < raster.quantities.size(); ++b) all.push_back(b);
  if (all.empty()) return out.fail("the result holds no quantity");
  GDALDatasetH mem = static_cast<GDALDatasetH>(memory_dataset(raster, all, out.srs()));
  if (mem == nullptr) return out.fail("GDAL cannot hold the grid in memory");
  for (std::size_t b = 0; b < all.size(); ++b)
    GDALSetDescription(GDALGetRasterBand(mem, static_cast<int>(b) + 1),
                       quantity_band_name(raster.quantities[b]).c_str());
  if (header.drawing_kind == kCrossSection) {
    // The section's plane: where it starts and which way it runs.
    const std::string az = std::to_string(header.azimuth), sx = std::to_string(header.origin_x),
                      sy = std::to_string(header.origin_y);
    GDALSetMetadataItem(mem, "SECTION_AZIMUTH", az.c_str(), nullptr);
    GDALSetMetadataItem(mem, "SECTION_START_X", sx.c_str(), nullptr);
    GDALSetMetadataItem(mem, "SECTION_START_Y", sy.c_str(), nullptr);
  }
  const std::string file = out.scratch() + "/grid.tif";
  char** options = nullptr;
  options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
  options = CSLSetNameValue(options, "TILED", "YES");
  CPLErrorReset();
  GDALDatasetH tif = GDALCreateCopy(GDALGetDriverByName("GTiff"), file.c_str(), mem, FALSE, options, nullptr, nullptr);
  CSLDestroy(options);
  GDALClose(mem);
  if (tif == nullptr) return out.fail(std::string("GDAL cannot write the GeoTIFF: ") + CPLGetLastErrorMsg());
  CPLErrorReset();
  GDALClose(tif);
  if (CPLGetLastErrorType() == CE_Failure)
    return out.fail(std::string("GDAL cannot complete the GeoTIFF: ") + CPLGetLastErrorMsg());
  out.take_file(file);
  return Status::ok;
}

}  // namespace vrk
