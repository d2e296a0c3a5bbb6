#pragma once
// The export of block results as hatched maps and cross-sections: every
// grid cell that holds a value is filled with the hatch block of its value
// class (layer HAT when the block meets the conditions, the hidden HAT1
// when not), the borders between cells of different signed classes are
// drawn on DL and the lines inside equal regions on the hidden DLA, and the
// model data points are overlaid.
//
// export_block_map asks the parameters and calls draw_block_map, the
// drawing proper, which is callable directly with the form's answer.

#include <cstdint>

#include "drawing/export.h"
#include "drawing/map_parameters.h"
#include "results/result_header.h"

namespace vrk {

// The class of v in a class-break set of count n: the smallest m in
// 1 .. n - 1 with v < bounds[m - 1], else n.  A count of 0 (or less) gives
// 0, an empty cell; a count above 10 counts as 10, the bounds there are.
std::int16_t classify_value(float v, const ClassBreaks& set);

// Draws the block result whose header has been read and whose records
// follow at the current position of the result input, with the form's
// answer (the settings hold the scales, scale texts and arrow texts), on
// the open and empty output.  Shows the progress window, the warning of a
// missing model data file, and at the end help topic 9 with the completion
// signal.  The cells are drawn on the settings' count of threads, with
// the same bytes for any count.  Status::ok: the drawing is complete.
// Status::failed: a write failed ("Write error !" / "Maybe, disk full" has
// been shown) or the class grid could not be had; the output is to be
// deleted.
[[nodiscard]] Status draw_block_map(ExportContext& c, const MapFormAnswer& answer);

// The whole export: the map form (or, for drawing_kind 4, the
// cross-section form) without the contour density field, then
// draw_block_map.  Status::failed when the form was left with Esc (nothing
// written) or the drawing failed; Status::ok when complete.
[[nodiscard]] Status export_block_map(ExportContext& c);

}  // namespace vrk
