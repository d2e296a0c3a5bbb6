#pragma once
// The sheet of a profile drawing, everything that does not depend on the
// profile's values: the grid of the plot area with its labels, the frame,
// title and sub-title, the two scale inscriptions, the legend (in the block
// form with the kriging conditions), the footer and the directing arrow.
// Geometry, scales, the scale text and the arrow texts come from the
// DrawingSettings of the export (begin_profile_drawing laid the sheet out;
// grid_left and grid_right are the ends of the profile).

#include <array>
#include <cstdint>

#include "drawing/drawing_settings.h"
#include "dxf/group_writer.h"
#include "base/fixed_text.h"
#include "results/result_header.h"

namespace vrk {

struct ProfileSheetInputs {
  ResultForm form = ResultForm::block_result;  // block: bars legend and conditions
  FixedText<4> coord_units;
  FixedText<4> quantity_units;  // blank: the vertical inscription says "units"
  std::int32_t measured_data = 0;  // 1: the source-data line is in the legend
  FixedText<60> title;
  FixedText<60> subtitle;
  // Block form only: the conditions.
  std::int16_t first_present = 0, second_present = 0, third_present = 0;
  FixedText<10> first_name, second_name;
  FixedText<20> third_name;
  FixedText<4> first_units, second_units;
  std::array<float, kQuantityCount> thresholds{};
};

// The inputs of a result drawn as variable_choice with the form's titles.
ProfileSheetInputs profile_sheet_inputs(const ResultHeader& header, std::int32_t variable_choice,
                                        const FixedText<60>& title, const FixedText<60>& subtitle);

// Status::failed at the first failed write; nothing more is drawn.
[[nodiscard]] Status draw_profile_sheet(DxfWriter& w, const DrawingSettings& settings, const ProfileSheetInputs& in);

}  // namespace vrk
