#include "drawing/map_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "drawing/map_grid.h"
#include "drawing/map_prologue.h"
#include "dxf/primitives.h"
#include "base/number_text.h"

namespace vrk {
namespace {

constexpr std::int32_t kFit = 5;  // group 72: the text fits between its two points

// A sheet line: continuous, colour 7.
Status line(DxfWriter& w, float x1, float y1, float x2, float y2, std::string_view layer) {
  return draw_styled_line(w, x1, y1, x2, y2, layer, 7, "CONTINUOUS");
}

Status centred_text(DxfWriter& w, std::string_view t, float xa, float xb, float y, float height) {
  return draw_text_fitted_centred(w, t, xa, xb, y, y, height, kLeft, "BOR");
}

// A legend or condition row: a 60-character text built from its pieces.
struct Row {
  // Not terminated by a zero; unused places are blanks, and length() relies on that.
  char bytes[60];
  Row() { std::memset(bytes, ' ', sizeof bytes); }
  // Counts up to the last non-blank character, so blanks at the end of a piece are not counted,
  // and a blank row gives 0.
  std::size_t length() const {
    std::size_t n = sizeof bytes;
    while (n > 0 && bytes[n - 1] == ' ') --n;
    return n;
  }
  // What would pass the 60th character is dropped without notice.
  void put(std::size_t at, std::string_view s) {
    for (std::size_t i = 0; i < s.size() && at + i < sizeof bytes; ++i) bytes[at + i] = s[i];
  }
  // Starts right after the last non-blank character, overwriting trailing blanks; a piece that
  // needs a gap must bring its own leading blank.
  void append(std::string_view s) { put(length(), s); }
  // The number two columns after the last non-blank character.
  void append_number(float v, std::string_view mid, std::string_view small, std::string_view other) {
    // "Cu not less than" has length 16, so the number's field begins at index 17, leaving index 16
    // blank.
    std::size_t at = length() + 1;
    // A full row has no room left, and the number is then left out.
    if (at >= sizeof bytes) return;
    format_number(v, bytes + at, sizeof bytes - at, mid, small, other);
  }
  void append_condition(float v) { append_number(v, "(f11.4)", "(f11.6)", "(g11.4)"); }
  std::string_view view() const { return {bytes, sizeof bytes}; }
};

// Tells units that are zero bytes from units that are blanks; zero bytes must not get into the
// text of a drawing entity.
bool all_zero_bytes(const FixedText<4>& t) {
  return std::all_of(t.bytes.begin(), t.bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// The two rows of a variable with a variance: the value's threshold, then
// the variance's.
Status condition_pair(DxfWriter& w, float x, float& y, std::string_view name, float value_threshold,
                      const FixedText<4>& units, float variance_threshold) {
  Row value;
  value.put(0, name);
  value.append(" not less than ");
  value.append_condition(value_threshold);
  // One blank separates the units from the number; the variance row below carries no units.
  if (!all_zero_bytes(units)) value.put(value.length() + 1, units.view());
  if (failed(draw_left_text(w, value.view(), x, y, 2.5f, "BOR"))) return Status::failed;
  // y belongs to the caller: two steps of 5 mm put the next variable's pair 10 mm lower.
  y -= 5;
  Row variance;
  variance.put(0, "- variance not less than");
  variance.append_condition(variance_threshold);
  if (failed(draw_left_text(w, variance.view(), x, y, 2.5f, "BOR"))) return Status::failed;
  y -= 5;
  return Status::ok;
}

// The class-break set of the drawn quantity.
const ClassBreaks& chosen_set(const MapSheetInputs& in) {
  // The clamp keeps the index inside the array for a choice out of range; choice 2, for instance,
  // takes the set at index 1.
  const int k = std::clamp(static_cast<int>(in.variable_choice), 1, kQuantityCount);
  return in.class_sets[static_cast<std::size_t>(k - 1)];
}

}  // namespace

// Units are filled in only for the values of the first and second variable; for a variance or the
// third variable they keep their default.
DrawnQuantity drawn_quantity(const ResultHeader& header, std::int32_t variable_choice) {
  DrawnQuantity q;
  // Choices count from 1, the class sets from 0.
  q.class_set = std::clamp(static_cast<int>(variable_choice), 1, kQuantityCount) - 1;
  auto variance_of = [](const FixedText<10>& name) {
    std::string n(name.view());
    n += "-variance ";
    return FixedText<20>(n);
  };
  switch (variable_choice) {
    case 1:
      q.units = header.first_units;
      q.name.assign(header.first_name);
      break;
    case 2:
      q.name = variance_of(header.first_name);
      break;
    case 3:
      q.units = header.second_units;
      q.name.assign(header.second_name);
      break;
    case 4:
      q.name = variance_of(header.second_name);
      break;
    default:
      q.name = header.third_name;
      break;
  }
  return q;
}

// The reference points into the header, which must outlive its use.
const ClassBreaks& drawn_class_set(const ResultHeader& header, std::int32_t variable_choice) {
  return header.class_sets[static_cast<std::size_t>(drawn_quantity(header, variable_choice).class_set)];
}

// Gathers what is the same for each drawn quantity; map_sheet_inputs adds what depends on the
// choice.
SheetHeading sheet_heading(const ResultHeader& header, const FixedText<60>& title, const FixedText<60>& subtitle) {
  SheetHeading in;
  in.coord_units = header.coord_units;
  in.title = title;
  in.subtitle = subtitle;
  in.first_name = header.first_name;
  in.second_name = header.second_name;
  in.third_name = header.third_name;
  in.first_units = header.first_units;
  in.second_units = header.second_units;
  in.first_present = header.first_present;
  in.second_present = header.second_present;
  in.third_present = header.third_present;
  in.thresholds = header.thresholds;
  return in;
}

MapSheetInputs map_sheet_inputs(const ResultHeader& header, std::int32_t variable_choice, const FixedText<60>& title,
                                const FixedText<60>& subtitle) {
  const DrawnQuantity q = drawn_quantity(header, variable_choice);
  MapSheetInputs in;
  // Assigns only the inherited part of in; the members of MapSheetInputs itself are filled below.
  static_cast<SheetHeading&>(in) = sheet_heading(header, title, subtitle);
  in.quantity_units = q.units;
  in.quantity_name = q.name;
  in.variable_choice = variable_choice;
  in.drawing_kind = header.drawing_kind;
  in.class_sets = header.class_sets;
  return in;
}

// With name "Cu" and units "%" choice 1 gives "Cu , % :", while choice 2 gives "Cu-variance :"
// without units.
FixedText<kCaptionWidth> quantity_caption(const MapSheetInputs& in) {
  std::string caption(in.quantity_name.trimmed());
  if ((in.variable_choice == 1 || in.variable_choice == 3) && !in.quantity_units.is_blank()) {
    caption += " , ";
    caption += in.quantity_units.view();
  }
  while (!caption.empty() && caption.back() == ' ') caption.pop_back();
  caption += " :";
  return FixedText<kCaptionWidth>(caption);
}

Status draw_sheet_frame(DxfWriter& w, const DrawingSettings& s, const MapSheetInputs& in) {
  // The scale bar is placed about the middle of the grid, so grid_left and grid_right must be set
  // as well as the map edges.
  const float gl = s.grid_left, gr = s.grid_right;
  const float mb = s.map_bottom, mt = s.map_top;
  const float upm = s.units_per_mm, vupm = s.vert_units_per_mm;

  // Grid lines at whole multiples of 100 mm; their labels give the model
  // coordinates.
  if (failed(draw_sheet_grid(w, s, 100, 100))) return Status::failed;

  if (failed(draw_rectangle(w, s.map_left, mb, s.map_right, mt, "BOR"))) return Status::failed;
  if (failed(DxfSequence(w)
                 .then(centred_text, in.title.view(), s.sheet_left + 10, s.sheet_right - 10, s.sheet_top - 10, 7)
                 .then(centred_text, in.subtitle.view(), s.sheet_left + 10, s.sheet_right - 10, s.sheet_top - 20, 5)
                 .result()))
    return Status::failed;
  if (failed(draw_rectangle(w, s.map_left, mb, s.map_right, mt, "BOR"))) return Status::failed;

  // Scale bar: 100 mm in ten parts, every other part filled.
  const float cx = gl + (gr - gl) / 2;
  if (failed(draw_rectangle(w, cx - 35, mt + 16, cx + 65, mt + 18, "BOR"))) return Status::failed;
  // Eleven ticks bound the ten parts, so the tick at m = 10 gets a label but no filled part after
  // it.
  for (int m = 0; m <= 10; ++m) {
    const float x = cx - 35 + static_cast<float>(10 * m);
    if (m % 2 == 0) {
      // The filling is made of two rectangles, one inside the other, within the outline of the
      // bar.
      if (m < 10 && failed(DxfSequence(w)
                               .then(draw_rectangle, x + 0.5f, mt + 16.4f, x + 9.5f, mt + 17.6f, "BOR")
                               .then(draw_rectangle, x + 1, mt + 16.8f, x + 9, mt + 17.1f, "BOR")
                               .result()))
        return Status::failed;
      // Even ticks are longer and carry the distance in model units: at 2 units per mm the tick m
      // = 4, 40 mm along, is labelled 80.
      if (failed(DxfSequence(w)
                     .then(line, x, mt + 16, x, mt + 20.5f, "BOR")
                     .then(draw_number_fitted_centred, static_cast<float>(10 * m) * upm, x - 9, x + 9, mt + 22, mt + 22,
                           kFit, "BOR", coordinate_digits(s))
                     .result()))
        return Status::failed;
    } else if (failed(line(w, x, mt + 16, x, mt + 19, "BOR"))) {
      return Status::failed;
    }
  }
  if (failed(draw_left_text(w, in.coord_units.view(), cx + 78, mt + 22, 2.5f, "BOR"))) return Status::failed;
  if (failed(draw_left_text(w, s.scale_text.view(), cx - 8, mt + 29, 3, "BOR"))) return Status::failed;

  // When both scales are equal the inscription above holds for both directions, so the vertical
  // one is written only if they differ.
  if (in.drawing_kind == kCrossSection && vupm != upm) {
    std::string vertical = "  Vertical ";
    vertical += s.vert_scale_text.trimmed();
    if (failed(centred_text(w, vertical, cx - 18, cx + 42, mt + 9, 3))) return Status::failed;
  }
  return Status::ok;
}

Status draw_class_legend(DxfWriter& w, const DrawingSettings& s, const MapSheetInputs& in) {
  // Legend, conditions and upward arrow all hang on this one base point.
  const float xl = legend_left(s), yl = legend_base(s);
  if (failed(draw_left_text(w, "      LEGEND :      ", xl + 45, yl + 22, 4, "BOR"))) return Status::failed;
  if (failed(draw_left_text(w, quantity_caption(in).view(), xl + 62, yl + 15, 3, "BOR"))) return Status::failed;

  // The header holds ten bounds and there are ten legend blocks.
  const ClassBreaks& set = chosen_set(in);
  // Keeps the count from the header within the bounds and the blocks that exist.
  const int classes = std::clamp(static_cast<int>(set.count), 0, 10);
  // With no class row the rows below start where the first one would have
  // its top.
  float y_last = yl + 15;
  for (int m = 1; m <= classes; ++m) {
    // Rows are 10 mm apart and a swatch is 8 mm high, which leaves 2 mm between them. Three
    // classes lie at yl + 5, yl - 5 and yl - 15.
    const float y = yl + 15 - static_cast<float>(10 * m);
    Row row;
    row.put(0, " - value up to ");
    // The text before it is 15 characters long, so the number's field follows directly.
    format_number(set.bounds[static_cast<std::size_t>(m - 1)], row.bytes + 15, sizeof row.bytes - 15, "(f9.2)",
                  "(f9.4)", "(e9.3)");
    // The hatch blocks inserted here are defined only when the prologue was written with
    // hatch_flag 1. The hatch goes on HAT and its frame on BOR, so they can be switched
    // separately.
    if (failed(DxfSequence(w)
                   .then(draw_insert, legend_hatch_block(m), "HAT", xl + 45, y)
                   .then(draw_rectangle, xl + 45, y, xl + 60, y + 8, "BOR")
                   .then(draw_left_text, row.view(), xl + 62, y + 3, 2.5f, "BOR")
                   .result()))
      return Status::failed;
    // The rows below hang on the last class row and move down with the number of classes.
    y_last = y;
  }

  // PROBA is defined whatever the hatch flag, so this row does not depend on it.
  if (failed(DxfSequence(w)
                 .then(draw_insert, "PROBA", "FAC", xl + 52, y_last - 5)
                 .then(draw_left_text, " - data points", xl + 62, y_last - 6, 2.5f, "FAC")
                 .result()))
    return Status::failed;
  if (failed(draw_left_text(w, "CONDITIONS:    ", xl + 45, y_last - 15, 4, "BOR"))) return Status::failed;

  const float x = xl + 30;
  // With three classes y_last is yl - 15, so the conditions start at yl - 35.
  float y = y_last - 15 - 5;
  // Thresholds lie in pairs of value and variance: 0 and 1 for the first variable, 2 and 3 for the
  // second; 4 is the third variable's alone. A variable that is not present takes no rows and
  // leaves no gap.
  if (in.first_present != 0 &&
      failed(condition_pair(w, x, y, in.first_name.trimmed(), in.thresholds[0], in.first_units, in.thresholds[1])))
    return Status::failed;
  if (in.second_present != 0 &&
      failed(condition_pair(w, x, y, in.second_name.trimmed(), in.thresholds[2], in.second_units, in.thresholds[3])))
    return Status::failed;
  if (in.third_present != 0) {
    Row row;
    row.put(0, in.third_name.trimmed());
    row.append(" not less than");
    row.append_condition(in.thresholds[4]);
    if (failed(draw_left_text(w, row.view(), x, y, 2.5f, "BOR"))) return Status::failed;
    y -= 5;
  }
  // y already stands one step below the last condition, so the note closes up to however many were
  // written.
  return DxfSequence(w)
      .then(draw_left_text, "The detailed block data is accessable ", x, y - 2, 2.5f, "BOR")
      .then(draw_left_text, "throught the VRK software", x, y - 7, 2.5f, "BOR")
      .result();
}

Status draw_sheet_signature_and_arrows(DxfWriter& w, const DrawingSettings& s, const MapSheetInputs& in) {
  const bool section = in.drawing_kind == kCrossSection;
  const std::string_view signature = section ? "The cross-section was prepared using VRK & AUTOCAD"
                                             : "          The map was prepared using VRK & AUTOCAD";
  // Written below the sheet border, inside the extra 7 mm that begin_map_drawing adds to the
  // drawing limits.
  if (failed(draw_left_text(w, signature, s.sheet_right - 124, s.sheet_bottom - 4, 2.5f, "BOR"))) return Status::failed;

  // The directing arrow: up, with a closed head and a feathered tail.
  const float xl = legend_left(s), yl = legend_base(s);
  // The first text stands above the head, whose tip is at yl + 10, and the second below the tail,
  // which ends at yl - 65.
  if (failed(DxfSequence(w)
                 .then(draw_text_fitted_centred, s.arrow_text_1.view(), xl + 23, xl + 43, yl + 15, yl + 15, 5, kLeft,
                       "BOR")
                 .then(draw_text_fitted_centred, s.arrow_text_2.view(), xl + 23, xl + 43, yl - 74, yl - 74, 5, kLeft,
                       "BOR")
                 .result()))
    return Status::failed;
  // Offsets from the legend's base point: the shaft runs from 0 down to -50, the head rises to 10
  // and the tail reaches -65.
  const struct {
    float x1, y1, x2, y2;
  } up[10] = {
      {32, 0, 32, -50},   {29, 0, 35, 0},     {29, 0, 32, 10},    {35, 0, 32, 10},    {29, -55, 32, -50},
      {35, -55, 32, -50}, {29, -55, 29, -65}, {35, -55, 35, -65}, {29, -65, 32, -60}, {35, -65, 32, -60},
  };
  for (const auto& l : up) {
    if (failed(line(w, xl + l.x1, yl + l.y1, xl + l.x2, yl + l.y2, "BOR"))) return Status::failed;
  }
  // A map has only the upward arrow.
  if (!section) return Status::ok;

  // Under a section: the arrow along it, pointing to the right.
  const float ml = s.map_left, mb = s.map_bottom;
  // The texts start 0 and 120 mm from the map's left edge, leaving the space between them for the
  // arrow, which spans 40 to 90.
  if (failed(DxfSequence(w)
                 .then(draw_left_text, s.arrow_text_3.view(), ml, mb - 15, 3.5f, "BOR")
                 .then(draw_left_text, s.arrow_text_4.view(), ml + 120, mb - 15, 3.5f, "BOR")
                 .result()))
    return Status::failed;
  // Offsets from the map's lower left corner: the tail from 40 to 55, the shaft to 80 and the tip
  // at 90, all on the axis 13 mm below the map.
  const struct {
    float x1, y1, x2, y2;
  } along[10] = {
      {55, -13, 80, -13}, {80, -11, 90, -13}, {80, -15, 90, -13}, {80, -15, 80, -11}, {50, -11, 55, -13},
      {50, -15, 55, -13}, {40, -11, 50, -11}, {40, -15, 50, -15}, {40, -11, 45, -13}, {40, -15, 45, -13},
  };
  for (const auto& l : along) {
    if (failed(line(w, ml + l.x1, mb + l.y1, ml + l.x2, mb + l.y2, "BOR"))) return Status::failed;
  }
  return Status::ok;
}

// The frame comes first, so the grid lines precede the legend and the arrows in the file.
Status draw_map_sheet(DxfWriter& w, const DrawingSettings& settings, const MapSheetInputs& in) {
  return DxfSequence(w)
      .then(draw_sheet_frame, settings, in)
      .then(draw_class_legend, settings, in)
      .then(draw_sheet_signature_and_arrows, settings, in)
      .result();
}

Status begin_map_with_sheet(DxfWriter& w, DrawingSettings& settings, std::int32_t hatch_flag, const MapGrid& g,
                            MapSheetDrawing sheet, const MapSheetInputs& in) {
  return DxfSequence(w)
      .then(begin_map_drawing, settings, hatch_flag, g.cell_width, g.cell_height, g.grid_left, g.grid_bottom,
            g.grid_right, g.grid_top)
      .then(sheet, settings, in)
      .result();
}

}  // namespace vrk
