#pragma once
// The kriged profile as the two profile exports hold it: a result of one
// row of ncols stations along a line, the chosen quantity of each station
// in millimetres of drawing, and the drawing's extent along the line and
// on the vertical axis.  Block results give one value per interval of the
// line, point results one per node.

#include <cstdint>
#include <memory>

#include "base/file_system.h"
#include "base/fixed_text.h"
#include "base/status.h"
#include "results/result_header.h"

namespace vrk {

struct ProfileResult {
  std::int16_t station_count = 0;  // N = ncols
  float station_step = 0;          // col_step / units_per_mm
  float profile_start = 0;         // becomes grid_left of the drawing settings
  float profile_end = 0;           // becomes grid_right
  float axis_bottom = 0;           // first bound of the quantity's class set / vert_units_per_mm
  float axis_top = 0;              // second bound / vert_units_per_mm
  // N elements each; station col (1..N) is at index col - 1.
  // station_value: the quantity / vert_units_per_mm, 1.0E-30 where no record
  // came.  station_flag: -1 where no record came; otherwise the effective
  // condition flag (block results) or 1 (point results).  station_x: point
  // results only, x of each node on the drawing (1.0E-30 where no record).
  Memory<float> station_value;
  Memory<std::int8_t> station_flag;
  Memory<float> station_x;
  // Records whose value is not a number or infinite: a damaged file.
  std::uint64_t non_finite_values = 0;
  // The file ended inside a record (dropped), after records_read complete
  // ones.
  bool cut_record = false;
  std::uint64_t records_read = 0;
};

// x on the drawing where the profile starts: origin_x (drawing_kind 0) or
// origin_z (5) in drawing units, 0 for the profiles along an azimuth (2, 6).
float profile_start_of(const ResultHeader& header, float units_per_mm);

// The name by which the profile exports look the quantity up among the
// variables of the model data file: the variable's name, or for the
// variances (choices 2 and 4) its 10-character name followed by
// "-variance ".
FixedText<20> profile_quantity_name(const ResultHeader& header, int variable_choice);
// The units shown with the vertical scale: those of the first or second
// variable (choices 1, 3), blanks otherwise.
FixedText<4> profile_quantity_units(const ResultHeader& header, int variable_choice);

// Takes the geometry from the header, allocates the station arrays and
// reads the records from the file's current position (right after the
// header) to its end.  Records whose col lies outside 1..N are dropped; a
// later record for a station replaces an earlier one.  Status::failed when the
// arrays cannot be had or the file system reports a read error.
[[nodiscard]] Status read_profile_result(FileSystem& files, FileHandle handle, const ResultHeader& header,
                                         int variable_choice, float units_per_mm, float vert_units_per_mm,
                                         ProfileResult& profile);

}  // namespace vrk
