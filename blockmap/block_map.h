#pragma once
// The export of block results as hatched maps and cross-sections: every
// grid cell that holds a value is filled with the hatch block of its value
// class (layer HAT when the block meets the conditions, the hidden HAT1
// when not), the borders between cells of different signed classes are
// drawn on DL and the lines inside equal regions on the hidden DLA, and the
// model data points are overlaid.
//
// The question is the map form (the cross-section form for drawing kind 4)
// without the contour density field; draw_block_map is the drawing.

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
// the open and empty output; the report names help topic 9 for the
// finished drawing.  The cells are drawn on the settings' count of
// threads, with the same bytes for any count.  A failed report (a write or
// read failed, the class grid could not be had, ...) leaves an output to
// be deleted.
[[nodiscard]] ExportReport draw_block_map(ExportContext& c, const MapFormAnswer& answer);

}  // namespace vrk
