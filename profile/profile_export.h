#pragma once
// The two profile exports.  A block result is drawn as one short bar per
// interval of the profile line (layer DL where the block met the kriging
// conditions, DLA, off when the drawing opens, where it did not) with a
// connector between each two neighbouring bars; a point result as one
// banded line from node to node on DL, broken at nodes without a record
// and cut at the limits of the vertical axis.  Around the profile: the
// profile sheet and the model's data points.
//
// The question of both is the profile form; these are the drawings.

#include "profile/profile_parameters.h"
#include "drawing/export.h"

namespace vrk {

// The drawing of a block result whose records follow at the result's
// current position, with the form's answer (variable_choice 1..5).  The
// scales, the scale text and the arrow texts are kept in context.settings
// with the sheet and plot rectangles and grid_left, grid_right.  The report
// names help topic 7 for the finished drawing; a failed one (a write or
// read failed, the memory for the profile could not be had, ...) leaves an
// output to be deleted.
[[nodiscard]] ExportReport draw_block_profile(ExportContext& context, const ProfileParameters& parameters);
// The same for a point result, with help topic 8.  The drawing settings of
// the program are left as they were: the export keeps its own.
[[nodiscard]] ExportReport draw_point_profile(ExportContext& context, const ProfileParameters& parameters);

}  // namespace vrk
