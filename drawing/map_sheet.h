#pragma once
// The sheet of a map or cross-section drawing, everything but what the
// export draws inside the grid: the coordinate grid with its ticks and
// labels, the map border, title and sub-title, the 100 mm scale bar, the
// scale inscriptions, the legend column (class swatches, the data-point
// symbol, the conditions, two notes), the signature line and the directing
// arrows.  Positions are mm of drawing; the sheet and map rectangles, the
// grid edges, the scales and the arrow texts come from DrawingSettings
// (begin_map_drawing and the export set them).
//
// Block maps draw the whole sheet with draw_map_sheet.  Contour maps draw
// the same sheet with their own legend rows: draw_sheet_frame, their legend,
// then draw_sheet_signature_and_arrows.

#include <array>
#include <cstdint>

#include "drawing/drawing_settings.h"
#include "drawing/map_grid.h"
#include "dxf/group_writer.h"
#include "base/fixed_text.h"
#include "results/result_header.h"

namespace vrk {

// What every sheet (map, cross-section, profile) shows of the result
// header: the coordinate units, the titles the form gave, and the names,
// units, presence and thresholds of the variables for the conditions.
struct SheetHeading {
  FixedText<4> coord_units;
  FixedText<60> title;
  FixedText<60> subtitle;
  FixedText<10> first_name;
  FixedText<10> second_name;
  FixedText<20> third_name;
  FixedText<4> first_units;
  FixedText<4> second_units;
  std::int16_t first_present = 0;
  std::int16_t second_present = 0;
  std::int16_t third_present = 0;
  std::array<float, kQuantityCount> thresholds{};
};

// The heading of a result drawn with the form's titles.
SheetHeading sheet_heading(const ResultHeader& header, const FixedText<60>& title, const FixedText<60>& subtitle);

// What the map sheet shows of the result and of the drawn quantity.
struct MapSheetInputs : SheetHeading {
  FixedText<4> quantity_units;  // blank for variances and the third variable
  FixedText<20> quantity_name;
  std::int32_t variable_choice = 1;  // 1..5, the drawn quantity
  DrawingKind drawing_kind = kMapOfVariable;  // kCrossSection: section sheet
  std::array<ClassBreaks, kQuantityCount> class_sets{};
};

// The drawn quantity of variable_choice 1..5: its units (blank except for
// the first and second variable), its name (a variance is the variable's
// full 10-character name followed by "-variance" and a blank) and its
// class-break set (index choice - 1 of class_sets).
struct DrawnQuantity {
  FixedText<4> units;
  FixedText<20> name;
  int class_set = 0;
};
DrawnQuantity drawn_quantity(const ResultHeader& header, std::int32_t variable_choice);
// The class-break set of the drawn quantity.
const ClassBreaks& drawn_class_set(const ResultHeader& header, std::int32_t variable_choice);

// The sheet inputs of a result drawn with the dialog's choice and titles.
MapSheetInputs map_sheet_inputs(const ResultHeader& header, std::int32_t variable_choice,
                                const FixedText<60>& title, const FixedText<60>& subtitle);

// Caption of the quantity over the legend: the name, for the first and
// second variable ", units" when the units are not blank, then " :".  The
// field is wide enough for the longest caption (a variance or the
// 20-character third name keeps its colon).
inline constexpr std::size_t kCaptionWidth = 32;
FixedText<kCaptionWidth> quantity_caption(const MapSheetInputs& in);

// The whole sheet, in this order: frame (grid, border, titles, scale bar,
// scale inscriptions), class legend with conditions and notes, signature
// and arrows.  Status::failed at the first failed write; nothing more is
// drawn.
[[nodiscard]] Status draw_map_sheet(DxfWriter& w, const DrawingSettings& settings, const MapSheetInputs& in);

// The sheet of a map drawing: draw_map_sheet, or the contour map's own.
using MapSheetDrawing = Status (*)(DxfWriter& w, const DrawingSettings& settings, const MapSheetInputs& in);

// The beginning of a map drawing (begin_map_drawing over the grid `g`,
// with `hatch_flag`) and its sheet.
[[nodiscard]] Status begin_map_with_sheet(DxfWriter& w, DrawingSettings& settings, std::int32_t hatch_flag,
                                          const MapGrid& g, MapSheetDrawing sheet, const MapSheetInputs& in);

// Grid lines with ticks and labels (vertical ones only when the grid is
// more than 100 mm wide, horizontal ones when it is more than 25 mm high),
// the corner ticks and labels, the map border, title, sub-title, the border
// again, the scale bar, the scale inscription and, on a cross-section whose
// vertical scale differs, the vertical scale inscription.
[[nodiscard]] Status draw_sheet_frame(DxfWriter& w, const DrawingSettings& settings, const MapSheetInputs& in);

// The legend of a block map, in the column right of the map: one hatch
// swatch (HAS101..HAS110) per class of the chosen set, at most ten, the
// data-point symbol, the conditions of the present variables and the two
// notes.  With no class the rows below start where the first class would.
[[nodiscard]] Status draw_class_legend(DxfWriter& w, const DrawingSettings& settings, const MapSheetInputs& in);

// The signature line, the directing arrow and, on a cross-section, the
// horizontal arrow under the section.
[[nodiscard]] Status draw_sheet_signature_and_arrows(DxfWriter& w, const DrawingSettings& settings,
                                                     const MapSheetInputs& in);

// Left edge of the legend column and the base line of the legend rows.
inline float legend_left(const DrawingSettings& s) { return s.sheet_right - 125; }
inline float legend_base(const DrawingSettings& s) { return s.map_top + 7; }

}  // namespace vrk
