// The layers of a block result: a polygon of each block with its values,
// class and condition flag, the classes dissolved by GDAL's polygonizer
// over the grid of classes, the data points.

#include <cmath>
#include <memory>

#include <cpl_error.h>
#include <gdal.h>
#include <gdal_alg.h>

#include "blockmap/block_map.h"
#include "drawing/map_grid.h"
#include "drawing/map_sheet.h"
#include "gis/grid_raster.h"
#include "gis/layers.h"
#include "results/grid_result.h"

namespace vrk {
namespace {

// The kriging variance of the variable of a quantity: 2 for 1 and 2, 4 for
// 3 and 4; the third variable has none (0).
int variance_of(int quantity) { return quantity <= 2 ? 2 : quantity <= 4 ? 4 : 0; }

// What the records give each cell, column by column.
struct BlockCells {
  int ncols = 0, nrows = 0;
  Memory<float> value, variance;
  Memory<std::int8_t> flag;  // -2: no record
  std::size_t at(int col, int row) const {
    return static_cast<std::size_t>(col - 1) * static_cast<std::size_t>(nrows) + static_cast<std::size_t>(row - 1);
  }
};

Status read_cells(LayerJob& job, int quantity, bool with_flags, float* into, BlockCells& cells,
                  CellReadSummary& read) {
  bool damaged = false;
  auto keep = [&](const GridCell& c) {
    if (!std::isfinite(c.value)) damaged = true;
    const std::size_t k = cells.at(c.col, c.row);
    into[k] = c.value;
    if (with_flags) cells.flag[k] = c.flag;
  };
  if (failed(job.files.seek(job.result, kResultHeaderSize)) ||
      failed(read_block_cells(job.files, job.result, job.header, quantity, keep, &read)))
    return job.out.fail("a read error in the records");
  if (damaged) return job.out.fail("damaged result file (a value is not a number)");
  return Status::ok;
}

// The classes dissolved: a raster of the class of each cell (0 where none)
// polygonized, each region of one class a polygon with its holes.
Status write_classes(LayerJob& job, const BlockCells& cells, const ClassBreaks& set, const GridRaster& frame) {
  const GisField fields[] = {{"class", GisFieldType::integer}};
  GisLayer* layer = job.out.add_layer("classes", GisGeometry::polygon, fields);
  if (layer == nullptr) return Status::failed;
  GDALDriverH mem = GDALGetDriverByName("MEM");
  GDALDatasetH ds = mem == nullptr ? nullptr : GDALCreate(mem, "", cells.ncols, cells.nrows, 1, GDT_Int32, nullptr);
  if (ds == nullptr) return job.out.fail("GDAL cannot hold the classes in memory");
  Memory<std::int32_t> row = try_allocate<std::int32_t>(static_cast<std::size_t>(cells.ncols));
  GDALRasterBandH band = GDALGetRasterBand(ds, 1);
  CPLErr e = row == nullptr ? CE_Failure : CE_None;
  for (int y = 0; y < cells.nrows && e == CE_None; ++y) {
    const int r = cells.nrows - y;
    for (int c = 1; c <= cells.ncols; ++c) {
      const std::size_t k = cells.at(c, r);
      row[static_cast<std::size_t>(c - 1)] = cells.flag[k] == -2 ? 0 : classify_value(cells.value[k], set);
    }
    e = GDALRasterIO(band, GF_Write, 0, y, cells.ncols, 1, row.get(), cells.ncols, 1, GDT_Int32, 0, 0);
  }
  double gt[6];
  for (int k = 0; k < 6; ++k) gt[k] = frame.geotransform[k];
  GDALSetGeoTransform(ds, gt);
  GDALSetRasterNoDataValue(band, 0);
  CPLErrorReset();
  const Status s = features_of_algorithm(job, *layer, "classes", "dissolve the classes", [&](void* into) {
    return e == CE_None && GDALPolygonize(band, GDALGetMaskBand(band), static_cast<OGRLayerH>(into), 0, nullptr,
                                          nullptr, nullptr) == CE_None;
  });
  GDALClose(ds);
  return s;
}

}  // namespace

Status write_block_layers(LayerJob& job) {
  const ResultHeader& header = job.header;
  DrawingSettings settings = job.request.settings;
  const int quantity = job.request.map.variable_choice;
  const MapGrid g = map_grid(header, settings, static_cast<float>(header.ncols) * header.col_step,
                             static_cast<float>(header.nrows) * header.row_step);
  const ClassBreaks& set = drawn_class_set(header, quantity);
  BlockCells cells;
  cells.ncols = header.ncols > 0 ? header.ncols : 0;
  cells.nrows = header.nrows > 0 ? header.nrows : 0;
  const std::size_t count = static_cast<std::size_t>(cells.ncols) * static_cast<std::size_t>(cells.nrows);
  cells.value = try_allocate<float>(count + 1);
  cells.variance = try_allocate<float>(count + 1);
  cells.flag = try_allocate<std::int8_t>(count + 1);
  if (cells.value == nullptr || cells.variance == nullptr || cells.flag == nullptr)
    return job.out.fail("not enough memory for the cells");
  for (std::size_t k = 0; k < count; ++k) {
    cells.flag[k] = -2;
    cells.variance[k] = kMissingValue;
  }
  const int variance = variance_of(quantity);
  CellReadSummary read;
  if (failed(read_cells(job, quantity, true, cells.value.get(), cells, read))) return Status::failed;
  note_cut_record(job.report, read);
  const bool has_variance = variance != 0 && (variance == 2 ? header.first_present : header.second_present) != 0;
  if (has_variance && failed(read_cells(job, variance, false, cells.variance.get(), cells, read))) return Status::failed;

  const GisField fields[] = {{"col", GisFieldType::integer},   {"row", GisFieldType::integer},
                             {"value", GisFieldType::real},    {"variance", GisFieldType::real},
                             {"class", GisFieldType::integer}, {"meets_conditions", GisFieldType::integer}};
  GisLayer* layer = job.out.add_layer("cells", GisGeometry::polygon, fields);
  if (layer == nullptr) return Status::failed;
  // The cells in model units: a map's from the origin, a section's from
  // its start (x along it) and origin_z.
  const bool section = header.drawing_kind == kCrossSection;
  const double x0 = section ? 0.0 : static_cast<double>(header.origin_x);
  const double y0 = section ? static_cast<double>(header.origin_z) : static_cast<double>(header.origin_y);
  const double dx = header.col_step, dy = header.row_step;
  std::size_t features = 0;
  for (int c = 1; c <= cells.ncols; ++c) {
    for (int r = 1; r <= cells.nrows; ++r) {
      const std::size_t k = cells.at(c, r);
      if (cells.flag[k] == -2) continue;
      const double left = x0 + (c - 1) * dx, right = x0 + c * dx;
      const double bottom = y0 + (r - 1) * dy, top = y0 + r * dy;
      const double ring[] = {left, bottom, right, bottom, right, top, left, top, left, bottom};
      const GisValue values[] = {GisValue::of(std::int64_t{c}),
                                 GisValue::of(std::int64_t{r}),
                                 quantity_value(cells.value[k]),
                                 has_variance ? quantity_value(cells.variance[k]) : GisValue{},
                                 GisValue::of(std::int64_t{classify_value(cells.value[k], set)}),
                                 GisValue::of(std::int64_t{cells.flag[k] == 1 ? 1 : 0})};
      if (failed(layer->polygon(ring, 5, values))) return Status::failed;
      ++features;
    }
  }
  count_layer(job.report, "cells", features);
  if (count == 0) {
    count_layer(job.report, "classes", 0);
    return write_data_points(job, data_point_placement(header, settings, g));
  }
  GridRaster frame;
  frame.ncols = cells.ncols;
  frame.nrows = cells.nrows;
  frame.geotransform[0] = x0;
  frame.geotransform[1] = dx;
  frame.geotransform[3] = y0 + cells.nrows * dy;
  frame.geotransform[5] = -dy;
  if (failed(write_classes(job, cells, set, frame))) return Status::failed;
  return write_data_points(job, data_point_placement(header, settings, g));
}

}  // namespace vrk
