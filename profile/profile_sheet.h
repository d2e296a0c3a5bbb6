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
#include "drawing/map_sheet.h"
#include "dxf/group_writer.h"
#include "base/fixed_text.h"
#include "results/result_header.h"

namespace vrk {

// The heading (the conditions are drawn for the block form only) and what
// the profile sheet shows of the drawn quantity.
struct ProfileSheetInputs : SheetHeading {
  ResultForm form = ResultForm::block_result;  // block: bars legend and conditions
  FixedText<4> quantity_units;  // blank: the vertical inscription says "units"
  std::int32_t measured_data = 0;  // 1: the source-data line is in the legend
};

// The inputs of a result drawn as variable_choice with the form's titles.
ProfileSheetInputs profile_sheet_inputs(const ResultHeader& header, std::int32_t variable_choice,
                                        const FixedText<60>& title, const FixedText<60>& subtitle);

// Status::failed at the first failed write; nothing more is drawn.
[[nodiscard]] Status draw_profile_sheet(DxfWriter& w, const DrawingSettings& settings, const ProfileSheetInputs& in);

}  // namespace vrk
