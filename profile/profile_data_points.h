#pragma once
// The source data of the model on a profile drawing: every data point of
// the model data file that lies on the profile gets a marker at the top of
// the plot area and its label written upwards beside it (layer FAC2, off
// when the drawing opens); when the drawn quantity is a variable with
// measured values, the values are joined into the source-data line
// (FAC1), cut at the limits of the vertical axis.
//
// A point is on the profile by the kind of the profile:
//   0  along the x axis: x within the profile;
//   5  vertical: x and y within data_band model units of the profile's
//      (origin_x, origin_y), z within the profile;
//   2  along the azimuth from (origin_x, origin_y): no farther than
//      data_band model units from the line, and its distance along the
//      line within the profile;
//   6  as 2, and z no farther than data_band model units from origin_z.
// Every limit is included.  A point whose value of the variable is missing
// keeps its marker; the source-data line is broken there.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/byte_reader.h"
#include "base/file_system.h"
#include "base/fixed_text.h"
#include "base/status.h"
#include "drawing/data_points.h"
#include "dxf/group_writer.h"
#include "results/result_header.h"

namespace vrk {

inline constexpr std::size_t kMaxProfileDataPoints = 10000;

// The three arrays of the overlay.  The export has them before it writes
// anything, so that a lack of memory leaves no drawing behind.
struct ProfileDataPointArrays {
  Memory<float> position;  // mm along the profile
  Memory<float> value;     // variable / vert_units_per_mm; 1.0E-30: none
  Memory<FixedText<8>> label;

  // Status::failed when the memory cannot be had (nothing is kept then).
  [[nodiscard]] Status allocate();
  void release();
  bool usable() const { return position && value && label; }
};

struct ProfilePointPlacement {
  FixedText<13> model_file;
  std::int32_t variable_choice = 0;
  FixedText<20> quantity_name;  // looked up among the model's variables
  DrawingKind drawing_kind = kProfileAlongX;
  float azimuth = 0;
  float data_band = 0;  // model units
  float origin_x = 0, origin_y = 0, origin_z = 0;
  float x0 = 0, x1 = 0;              // grid_left, grid_right
  float map_bottom = 0, map_top = 0;  // MB, MT
  float units_per_mm = 1, vert_units_per_mm = 1;
};

// Reads the data records from the reader's position (the first record) to
// the end of the data or the 10000th taken point, keeps the points on the
// profile and sorts them by position.  variable_index is k of the model
// header (0: no value wanted).  Returns the number of points kept.  A
// record with fewer reals than the kind places by (x; x and y; x, y and z)
// is not placed: no point of such a file is taken.
std::size_t read_profile_data_points(ByteReader& reader, int ncoord, int nvar, int variable_index,
                                     const ProfilePointPlacement& p, ProfileDataPointArrays& points);

// Opens the model data file, reads and draws its points and closes it; the
// arrays are released on every path.  A file that cannot be found is the
// report's warning (missing_model_file); one that is not a model data file
// draws nothing.  A file that cannot be opened or read is read_failed, a
// failed write write_failed, arrays that cannot be had no_memory (see
// draw_from_model_file).
ExportReport draw_profile_data_points(DxfWriter& w, FileSystem& files, const ProfilePointPlacement& p,
                                      ProfileDataPointArrays& points);

// A segment of a line through values from (xp, vp) to (xc, vc), one end
// inside the band MB < y < MT: the end (x, v) (one of the two) where it
// is inside the band, else where the segment meets the limit that end
// lies beyond.  The kriged line of point profiles is cut the same way.
struct DrawingPoint {
  float x = 0, y = 0;
};
DrawingPoint band_end(float x, float v, float xp, float vp, float xc, float vc, float MB, float MT);
inline bool inside_band(float v, float MB, float MT) { return MB < v && v < MT; }

}  // namespace vrk
