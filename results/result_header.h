#pragma once
// The 512-byte header that begins every kriging result file ("*.kr*"): its
// form (block or point kriging, from the magic), the names and units of
// what was modelled, the drawing it is, the grid geometry, the five
// class-break sets of the legend and, for block results, the condition
// thresholds.  The records that follow it are read by the exports from the
// same open file.  The layout, field by field: docs/formats.md, "Kriging
// result file".

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/file_system.h"
#include "base/fixed_text.h"
#include "base/status.h"

namespace vrk {

inline constexpr std::size_t kResultHeaderSize = 512;

enum class ResultForm : std::uint8_t {
  block_result,  // magic "V3KG": block kriging, one record per grid cell
  point_result,  // magic "V3KP": point kriging, one record per grid node
};

// The form a file's first four bytes name, or nothing when they are not
// the magic of a result file.
std::optional<ResultForm> result_form_from_magic(const std::uint8_t* first_four);
// Reads the first four bytes of the file at its current position (0).
// Status::failed when the file cannot be read or is shorter than four bytes;
// `form` empty when it is not a result file.
[[nodiscard]] Status read_result_form(FileSystem& files, FileHandle handle, std::optional<ResultForm>& form);

// Which drawing a result is.  Any 16-bit value can stand in a file; values
// outside those below select no export.
using DrawingKind = std::int16_t;
inline constexpr DrawingKind kProfileAlongX = 0;          // along the x axis
inline constexpr DrawingKind kMapOfVariable = 1;
inline constexpr DrawingKind kProfileAlongAzimuth = 2;    // from the origin along the azimuth
inline constexpr DrawingKind kMapOfLevel = 3;
inline constexpr DrawingKind kCrossSection = 4;           // vertical cross-section
inline constexpr DrawingKind kVerticalProfile = 5;        // vertical, at (origin_x, origin_y)
inline constexpr DrawingKind kProfileAtLevel = 6;         // as 2, at the level origin_z

inline constexpr bool is_profile_kind(DrawingKind k) { return k == 0 || k == 2 || k == 5 || k == 6; }
inline constexpr bool is_map_kind(DrawingKind k) { return k == 1 || k == 3 || k == 4; }

// One set of class breaks: the class count and the upper bounds of the
// classes.  The five sets of a header belong to the five quantities
// (first variable, its variance, second variable, its variance, third
// variable), in that order.
struct ClassBreaks {
  std::int16_t count = 0;
  std::array<float, 10> bounds{};
};

inline constexpr int kQuantityCount = 5;

struct ResultHeader {
  ResultForm form = ResultForm::block_result;

  // Common block, bytes 0 to 189.
  FixedText<4> magic;
  FixedText<20> area_name;
  FixedText<13> model_file;  // the model data file whose points are overlaid
  FixedText<13> aux_file;
  FixedText<4> coord_units;
  FixedText<10> horizontal_axis_name;
  FixedText<10> vertical_axis_name;
  FixedText<10> first_name;
  FixedText<4> first_units;
  FixedText<10> second_name;
  FixedText<4> second_units;
  FixedText<10> aux_name;
  FixedText<20> third_name;
  std::int16_t aux_int_1 = 0;
  // Nonzero: every record carries that quantity (the file holds them in
  // the order third, first, second).
  std::int16_t third_present = 0;
  std::int16_t first_present = 0;
  std::int16_t second_present = 0;
  std::int16_t aux_int_2 = 0;
  FixedText<44> aux_text;
  std::int16_t aux_int_3 = 0;
  DrawingKind drawing_kind = 0;

  // Form block, bytes 190 to 511.  Fields a form does not have stay 0.
  float col_step = 0;
  float row_step = 0;
  float aux_real = 0;  // block results only
  float azimuth = 0;
  float data_band = 0;
  float origin_x = 0;
  float origin_y = 0;
  float origin_z = 0;
  float grid_width = 0;   // point results only
  float grid_height = 0;  // point results only
  std::int16_t ncols = 0;
  std::int16_t nrows = 0;
  std::array<ClassBreaks, kQuantityCount> class_sets{};
  std::array<float, kQuantityCount> thresholds{};  // block results only
  std::array<float, 3> reserved{};
};

// The quantity a drawing form offers first (1 to 5, the order of the
// class-break sets): the third variable when the records carry it, else
// the second, else the first.
std::int32_t first_variable_choice(const ResultHeader& header);
// The quantity after `current` when F5 is pressed in a drawing form: a
// variable, then its variance, then the next variable the records carry;
// the third variable has no variance.
std::int32_t next_variable_choice(std::int32_t current, const ResultHeader& header);

// Reads the 512 bytes of the header, the file positioned at byte 0, with
// the layout of `form` (found from the magic before; the magic is not
// tested again).  Leaves the file at byte 512.  Status::failed when a read fails
// or the file ends before byte 512; `header` is then not to be used.
[[nodiscard]] Status read_result_header(FileSystem& files, FileHandle handle, ResultForm form, ResultHeader& header);

}  // namespace vrk
