#pragma once
// The layer writers of each kind of result, behind export_gis
// (gis_export.h), and what they share.

#include <cstddef>
#include <memory>
#include <string>

#include "base/file_system.h"
#include "base/status.h"
#include "drawing/data_points.h"
#include "gis/gis_export.h"
#include "gis/gis_output.h"
#include "results/grid_result.h"
#include "results/result_header.h"

namespace vrk {

// x0, y0, x1, y1, ... growing as points come, its memory had through
// try_allocate: a contour of any length, or a failure (no memory).
class PointBuffer {
 public:
  [[nodiscard]] Status add(double x, double y);
  void clear() { used_ = 0; }
  const double* data() const { return xy_.get(); }
  std::size_t points() const { return used_ / 2; }

 private:
  Memory<double> xy_;
  std::size_t used_ = 0, room_ = 0;
};

// The double nearest to the shortest decimal text of a single-precision
// real, so that 0.1f is 0.1 in the layers and not 0.10000000149011612.
double decimal_value(float v);

// A quantity of a record as an attribute: null for the missing value.
GisValue quantity_value(float v);

// What one layer writer is given.
struct LayerJob {
  FileSystem& files;
  FileHandle result;  // positioned right after the header
  const ResultHeader& header;
  const GisRequest& request;
  GisOutput& out;
  GisReport& report;
};

// The number of features of a layer, for the report ("contours 120").
void count_layer(GisReport& report, const char* layer, std::size_t features);
// The warning of a result that ends inside a record (its complete records
// make the layers), as a drawing of it warns; nothing when it does not.
void note_cut_record(GisReport& report, const CellReadSummary& read);

// The features that one of GDAL's algorithms makes (`make`, given a
// memory layer like `layer`, answering whether it succeeded) into
// `layer`, counted in the report under `name`; a failure says that GDAL
// cannot do `what`, in GDAL's words.
template <class Make>
[[nodiscard]] Status features_of_algorithm(LayerJob& job, GisLayer& layer, const char* name, const char* what,
                                           Make&& make) {
  GisMemoryLayer made(layer);
  if (made.handle() == nullptr || !make(made.handle()))
    return job.out.fail(std::string("GDAL cannot ") + what + gis_gdal_message());
  std::size_t count = 0;
  if (failed(made.copy_into(layer, count))) return Status::failed;
  count_layer(job.report, name, count);
  return Status::ok;
}

[[nodiscard]] Status write_point_layers(LayerJob& job);
[[nodiscard]] Status write_block_layers(LayerJob& job);
[[nodiscard]] Status write_profile_layers(LayerJob& job);

// The layer data_points: the points of the model data file that the
// drawing shows (placed as `placement` places them), in model coordinates,
// with their label and every variable (null where missing).  A model data
// file that cannot be found or read leaves the layer out with a warning.
[[nodiscard]] Status write_data_points(LayerJob& job, const DataPointPlacement& placement);

}  // namespace vrk
