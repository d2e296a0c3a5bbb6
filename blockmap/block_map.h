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

#include "drawing/drawing_settings.h"
#include "dxf/group_writer.h"
#include "base/file_system.h"
#include "base/fixed_text.h"
#include "screen/screen.h"
#include "results/result_header.h"

namespace vrk {

// What the parameter form answered.
struct MapChoice {
  // 1 first variable, 2 its variance, 3 second variable, 4 its variance,
  // 5 third variable; 0 the form was left with Esc.
  std::int32_t variable_choice = 0;
  FixedText<60> title;
  FixedText<60> subtitle;
};

// The grid on the sheet, mm of drawing.  Cell (i, j), from 1, covers x from
// (i - 1) * cell_width + grid_left to i * cell_width + grid_left and y
// likewise from grid_bottom.
struct BlockGridGeometry {
  float cell_width = 0, cell_height = 0;
  float grid_left = 0, grid_right = 0;
  float grid_bottom = 0, grid_top = 0;  // y0, y1
};

// The geometry of a block result at the scales of `settings`.  A map is
// drawn at one scale: vert_units_per_mm is set to units_per_mm.  A
// cross-section starts at x = 0 and its rows at origin_z.  Stores
// grid_left and grid_right in `settings`.
BlockGridGeometry block_grid_geometry(const ResultHeader& header, DrawingSettings& settings);

// The class of v in a class-break set of count n: the smallest m in
// 1 .. n - 1 with v < bounds[m - 1], else n.  A count of 0 (or less) gives
// 0, an empty cell; a count above 10 counts as 10, the bounds there are.
std::int16_t classify_value(float v, const ClassBreaks& set);

// Draws the block result whose header has been read and whose records
// follow at the current position of `result`, with the parameters the
// form gave (settings holds the scales, scale texts and arrow texts), on
// the open and empty output.  Shows the progress window, the warning of a
// missing model data file, and at the end help topic 9 with the completion
// signal.  Status::ok: the drawing is complete.  Status::failed: a write
// failed ("Write error !" / "Maybe, disk full" has been shown) or the class
// grid could not be had; the output is to be deleted.
Status draw_block_map(DxfWriter& w, FileSystem& files, Screen& screen, const ResultHeader& header, FileHandle result,
                      const MapChoice& choice, DrawingSettings& settings);

// The parameter form of a map (ask_map_parameters) or, for drawing_kind 4,
// of a cross-section (ask_section_parameters), with the inputs the header
// gives and no contour density request.  Fills the form's fields of
// `settings`.
class MapParameterForm {
 public:
  virtual ~MapParameterForm() = default;
  virtual MapChoice ask(const ResultHeader& header, DrawingSettings& settings) = 0;
};

// The whole export: the form, then draw_block_map.  Status::failed when the
// form was left with Esc (nothing written) or the drawing failed; Status::ok
// when complete.
Status export_block_map(DxfWriter& w, FileSystem& files, Screen& screen, const ResultHeader& header, FileHandle result,
                        DrawingSettings& settings, MapParameterForm& form);

}  // namespace vrk
