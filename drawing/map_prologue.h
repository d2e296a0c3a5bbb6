#pragma once
// The common start of every map and cross-section drawing: the sheet laid
// out around the map area, the HEADER section with the drawing limits, the
// TABLES section (line types, layers, text style), the BLOCKS section (the
// twenty hatch blocks when asked for, and the data-point symbol PROBA), the
// opening of ENTITIES and the sheet border (docs/formats.md, "Sections, in
// this order" and "Blocks").  After it the caller draws its entities and
// ends the file with write_drawing_end.
//
// Block maps pass hatch_flag 1 and the size of one grid cell on the sheet,
// so that one INSERT of HAS01..HAS10 at a cell's lower left corner fills
// the cell; contour maps pass hatch_flag 0 and get only PROBA.

#include <cstdint>
#include <string_view>

#include "drawing/drawing_settings.h"
#include "dxf/group_writer.h"

namespace vrk {

// The pattern length of the map line types DASHED31 .. DOT1, mm.
inline constexpr float kMapPatternLength = 4.25f;

// Cell of the legend hatch blocks HAS101..HAS110, mm.
inline constexpr float kLegendSwatchWidth = 15.0f;
inline constexpr float kLegendSwatchHeight = 8.0f;

// Lays the sheet out around the map area (mm of drawing), writes
// everything up to the opening of ENTITIES and draws the sheet border on
// BOR.  Sets the four sheet and the four map fields of `settings` (also when
// a write fails).  Status::failed at the first failed write, without the
// border.
[[nodiscard]] Status begin_map_drawing(DxfWriter& w, DrawingSettings& settings, std::int32_t hatch_flag,
                                       float cell_width, float cell_height, float map_left, float map_bottom,
                                       float map_right, float map_top);

// The file start, HEADER, TABLES and BLOCKS (hatch blocks only when
// hatch_flag is 1) and 0 SECTION, 2 ENTITIES.
[[nodiscard]] Status write_map_prologue(DxfWriter& w, std::int32_t hatch_flag, float left, float bottom, float right,
                                        float top, float cell_width, float cell_height);

// The file start, HEADER with the limits, TABLES, and 0 SECTION, 2 BLOCKS.
[[nodiscard]] Status write_map_header_and_tables(DxfWriter& w, float left, float bottom, float right, float top,
                                                 float pattern_length);

// The seven lines of one hatch cell parallel to its diagonal from the lower
// left to the upper right corner, alternating kinds A and B (A, B, A, B, B,
// A, B), each drawn with its line type and colour on `layer`.
[[nodiscard]] Status hatch_cell_lines(DxfWriter& w, float x0, float y0, float x1, float y1, float dx, float dy,
                                      std::string_view layer, std::string_view type_a, std::string_view type_b,
                                      std::int32_t colour_a, std::int32_t colour_b);

// Name of the hatch block of value class k (1..10) at the cell size
// ("HAS01".."HAS10") and at the legend size ("HAS101".."HAS110").
std::string_view cell_hatch_block(int k);
std::string_view legend_hatch_block(int k);

}  // namespace vrk
