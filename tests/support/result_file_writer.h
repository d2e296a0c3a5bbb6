#pragma once
// Writers of kriging result files for the tests: the 512-byte header of
// either form from a ResultHeader, and the cell/node records that follow
// it, laid out by the header's presence flags.  A file can be cut short to
// try the readers on truncated data.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "results/result_header.h"

namespace vrk::test {

// A header of `form` that reads as a plain 10 x 8 map of a variable
// (drawing_kind 1): magic of the form, area "Test area", model file
// "TEST.MDL", first and second variables present ("V" ppm, "U" ppm), no
// third, steps 10, origin (0, 0, 0), grid_width/height 80 x 60 for point
// results, class sets of 10 classes 100, 200, ... 1000 (the variances
// 1000, 2000, ...), thresholds 500 0 300 0 0 for block results.
ResultHeader sample_result_header(ResultForm form);

// The 512 bytes of `header` in the layout of header.form, field by field.
std::vector<std::uint8_t> encode_result_header(const ResultHeader& header);

// One record of a result file, all fields; what the header's presence
// flags leave out is not written.
struct ResultRecord {
  std::int16_t col = 1;
  std::int16_t row = 1;
  float first_value = 0;
  float first_variance = 0;
  float second_value = 0;
  float second_variance = 0;
  float third_value = 0;
  std::int8_t flag_1 = 1;   // block results only
  std::int8_t flag_2 = -1;  // block results only; -1: flag_1 decides
};

// A record whose quantities 1 to 5 all hold `value` (so that any
// variable_choice reads it back).
ResultRecord record_at(int col, int row, float value, std::int8_t flag_1 = 1, std::int8_t flag_2 = -1);

// Appends the bytes of one record in the layout of header.form and its
// presence flags.
void append_record(const ResultHeader& header, const ResultRecord& record, std::vector<std::uint8_t>& out);

// A whole file: header, records, then `cut` bytes taken off the end.
std::vector<std::uint8_t> result_file_bytes(const ResultHeader& header, const std::vector<ResultRecord>& records,
                                            std::size_t cut = 0);

// Writes result_file_bytes(...) to `path`.
void write_result_file(const std::string& path, const ResultHeader& header,
                       const std::vector<ResultRecord>& records, std::size_t cut = 0);

// Profile results: one row of `values.size()` stations, station i + 1
// holding values[i] in the quantity of `variable_choice` (the other
// quantities 0) and, in block results, flag_1 = flags[i] (flag_2 = -1);
// `flags` may be empty (all 1).
std::vector<ResultRecord> profile_records(const std::vector<float>& values, int variable_choice,
                                          const std::vector<std::int8_t>& flags = {});

// The results whose sheets drew grid lines without end while a drawing
// position plus a grid step could be the same single-precision position:
// sound headers far out at one unit per mm.  Each is refused as "Drawing
// too large !" with no file.
struct NamedResult {
  const char* name;
  const char* what;
  std::vector<std::uint8_t> bytes;
};
// A 40 x 40 block map at origin_x -5e9; a 40 x 40 point map at origin_y
// -1e10; and the 554-byte block result of the fuzzers: an area name with a
// zero byte, the first variable alone (14-byte records), a 3 x 1 grid of
// steps 100 at (-4.1e9, -4.1e9).
std::vector<NamedResult> far_out_results();

// The path of a file of the bundled sample data (samples/demo: the Walker
// Lake results and their model data file).
std::string sample_file(const std::string& name);

}  // namespace vrk::test
