/*
 * Draws the parts of a profile sheet that stay the same whatever values the profile has.
 * profile_sheet_inputs gathers the texts and switches from the result header; draw_profile_sheet
 * then runs the drawing steps in turn and gives up at the first failed write. Positions are fixed
 * distances in mm from the plot area or sheet edges in DrawingSettings, so those must be filled
 * before anything here is called. The legend and the conditions share the column right of the plot
 * and are both placed down from map_top, so lengthening one can run into the other.
 */
#include "profile/profile_sheet.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "drawing/map_grid.h"
#include "dxf/primitives.h"
#include "results/profile_result.h"
#include "base/number_text.h"

namespace vrk {
namespace {

constexpr std::string_view kSolid = "CONTINUOUS";

// The default type serves direct calls only. Passed to DxfSequence::then as a function, line has
// no default arguments, so those calls name kSolid themselves.
Status line(DxfWriter& w, float x1, float y1, float x2, float y2, std::string_view layer, int colour,
            std::string_view type = kSolid) {
  return draw_styled_line(w, x1, y1, x2, y2, layer, colour, type);
}

// A 60-character inscription built from pieces; a number or a word is
// placed one blank after the last non-blank character so far.
class Inscription {
 public:
  // Trailing blanks of the start text do not count towards length(): after "1 mm. is " the number
  // still comes one blank after "is", not two.
  explicit Inscription(std::string_view start) : bytes_(60, ' ') { bytes_.replace(0, start.size(), start); }
  // An all-blank text gives npos + 1, which wraps to 0, so append() then starts at the first byte.
  std::size_t length() const { return bytes_.find_last_not_of(' ') + 1; }
  void append_after_blank(std::string_view s) { put(length() + 1, s); }
  void append(std::string_view s) { put(length(), s); }
  // A number gets only the bytes left in the buffer and is dropped when none is left; words, in
  // contrast, make the buffer grow through put().
  void append_number(float v) {
    const std::size_t at = length() + 1;
    if (at >= bytes_.size()) return;
    format_number(v, bytes_.data() + at, bytes_.size() - at, "(f11.4)", "(f11.6)", "(g11.4)");
  }
  std::string_view view() const { return bytes_; }

 private:
  // Growing first keeps `at` inside the string, since replace() throws when its position lies past
  // the end. The text may so exceed 60 characters.
  void put(std::size_t at, std::string_view s) {
    if (at + s.size() > bytes_.size()) bytes_.resize(at + s.size(), ' ');
    bytes_.replace(at, s.size(), s);
  }
  std::string bytes_;
};

// Tells units of zero bytes from units of blanks. Zero bytes are not blanks to length() and would
// end up in the drawing's text, while blanks add nothing visible.
bool all_zero_bytes(const FixedText<4>& t) {
  return std::all_of(t.bytes.begin(), t.bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// The title and sub-title are fitted between points 10 mm inside the sheet's sides, 10 and 20 mm
// below its top. The scale lines go 15 and 20 mm below the plot, within the margin of at least 27
// mm that begin_profile_drawing leaves there.
Status titles_and_scales(DxfWriter& w, const DrawingSettings& s, const ProfileSheetInputs& in) {
  if (failed(DxfSequence(w)
                 .then(draw_rectangle, s.map_left, s.map_bottom, s.map_right, s.map_top, "BOR")
                 .then(draw_text_fitted_centred, in.title.view(), s.sheet_left + 10, s.sheet_right - 10,
                       s.sheet_top - 10, s.sheet_top - 10, 7, kLeft, "BOR")
                 .then(draw_text_fitted_centred, in.subtitle.view(), s.sheet_left + 10, s.sheet_right - 10,
                       s.sheet_top - 20, s.sheet_top - 20, 5, kLeft, "BOR")
                 .result()))
    return Status::failed;

  // The scale text is followed by one blank, and " , units - " begins with
  // another.
  std::string horizontal = "    Horizontal ";
  horizontal += s.scale_text.view();
  // The index of the last non-blank plus 2 is the text's length plus one blank, whatever padding
  // scale_text brought along. The fixed opening word ensures that a non-blank is found even when
  // scale_text is blank.
  horizontal.resize(horizontal.find_last_not_of(' ') + 2, ' ');
  horizontal += " , units - ";
  horizontal += in.coord_units.view();
  if (failed(draw_left_text(w, horizontal, s.map_left, s.map_bottom - 15, 3, "BOR"))) return Status::failed;

  Inscription vertical("   Vertical scale : 1 mm. is ");
  vertical.append_number(s.vert_units_per_mm);
  vertical.append_after_blank(in.quantity_units.is_blank() ? std::string_view("units") : in.quantity_units.view());
  return draw_left_text(w, vertical.view(), s.map_left, s.map_bottom - 20, 3, "BOR");
}

// Three rectangles in the shape of a bar with its two connectors; the
// offsets below the top of the plot area are those of the bar's top, its
// underside and the connectors' feet.
Status bar_swatch(DxfWriter& w, float MR, float MT, float top, float under, float feet, std::string_view layer,
                  int colour) {
  // Both connectors are 0.2 mm wide and grow inwards, so the picture stays 7 mm wide. With the
  // offsets 4, 4.2 and 8 the bar is 0.2 mm thick and the connectors end 4 mm below its top.
  return DxfSequence(w)
      .then(draw_styled_rectangle, MR + 30, MT - top, MR + 37, MT - under, layer, colour, kSolid)
      .then(draw_styled_rectangle, MR + 30, MT - top, MR + 30.2f, MT - feet, layer, colour, kSolid)
      .then(draw_styled_rectangle, MR + 37, MT - top, MR + 36.8f, MT - feet, layer, colour, kSolid)
      .result();
}

// A zigzag of three lines, the picture of a line through values.
Status zigzag(DxfWriter& w, float MR, float bottom, float top, float dip, std::string_view layer, int colour) {
  // bottom, top and dip are y coordinates of the drawing, not offsets below the plot's top as in
  // bar_swatch and marker_swatch; callers subtract from MT themselves.
  return DxfSequence(w)
      .then(line, MR + 30, bottom, MR + 32, top, layer, colour, kSolid)
      .then(line, MR + 32, top, MR + 35, dip, layer, colour, kSolid)
      .then(line, MR + 35, dip, MR + 38, top, layer, colour, kSolid)
      .result();
}

// The data-point marker: a stem with a head pointing down; tip, top and
// the head's ends as offsets below the top of the plot area.
Status marker_swatch(DxfWriter& w, float MR, float MT, float tip, float top, float ends) {
  // All three lines meet at the tip. With 29, 23 and 26 the stem is 6 mm long and the head's ends
  // lie 3 mm above the tip.
  return DxfSequence(w)
      .then(line, MR + 33, MT - tip, MR + 33, MT - top, "FAC", 3, kSolid)
      .then(line, MR + 32, MT - ends, MR + 33, MT - tip, "FAC", 3, kSolid)
      .then(line, MR + 34, MT - ends, MR + 33, MT - tip, "FAC", 3, kSolid)
      .result();
}

// Pictures start at MR + 30 and end by MR + 38, leaving 2 mm before the texts at tx. The lowest
// picture reaches 36 mm below the plot's top, and the CONDITIONS heading follows at 45 mm.
Status legend(DxfWriter& w, const DrawingSettings& s, const ProfileSheetInputs& in) {
  const float MR = s.map_right, MT = s.map_top, tx = MR + 40;
  if (failed(draw_left_text(w, "      LEGEND :", MR + 35, MT, 4, "BOR"))) return Status::failed;
  // Picture and text of the non-included intervals both lie on DLA, so this entry appears and
  // disappears with that layer, which the prologue declares switched off.
  if (in.form == ResultForm::block_result) {
    if (failed(DxfSequence(w)
                   .then(bar_swatch, MR, MT, 4, 4.2f, 8, "DL", 5)
                   .then(draw_left_text, "- kriged profile ", tx, MT - 7, 2.5f, "BOR")
                   .then(draw_left_text, " (included intervals)", tx, MT - 11, 2.5f, "BOR")
                   .then(bar_swatch, MR, MT, 14, 14.2f, 18, "DLA", 2)
                   .then(draw_left_text, "- kriged profile ", tx, MT - 17, 2.5f, "DLA")
                   .then(draw_left_text, " (non-incl. intervals)", tx, MT - 21, 2.5f, "DLA")
                   .then(marker_swatch, MR, MT, 29, 23, 26)
                   .then(draw_left_text, "- data points ", tx, MT - 28, 2.5f, "FAC")
                   .result()))
      return Status::failed;
    if (in.measured_data == 1 && failed(DxfSequence(w)
                                            .then(zigzag, MR, MT - 36, MT - 30, MT - 35, "FAC1", 1)
                                            .then(draw_left_text, "- source data profile ", tx, MT - 35, 2.5f, "FAC1")
                                            .result()))
      return Status::failed;
    return Status::ok;
  }
  // The point form shows the kriged profile as a line instead of bars. It shares layer FAC1 with
  // the source data and differs from it by colour, 5 against 1.
  if (failed(DxfSequence(w)
                 .then(draw_left_text, "- kriged profile ", tx, MT - 7, 2.5f, "BOR")
                 .then(zigzag, MR, MT - 8, MT - 3, MT - 7, "FAC1", 5)
                 .then(marker_swatch, MR, MT, 19, 13, 16)
                 .then(draw_left_text, "- data points ", tx, MT - 18, 2.5f, "FAC")
                 .result()))
    return Status::failed;
  if (in.measured_data == 1 && failed(DxfSequence(w)
                                          .then(zigzag, MR, MT - 26, MT - 20, MT - 25, "FAC1", 1)
                                          .then(draw_left_text, "- source data profile ", tx, MT - 25, 2.5f, "FAC1")
                                          .result()))
    return Status::failed;
  return Status::ok;
}

// Writes one row for each threshold of the variables present, then two closing lines. y is always
// the next free row: with only the first variable the rows stand 50 and 55 mm below the plot's top
// and the closing lines at 62 and 67. With all three variables there are five rows, and the last
// line stands at 82.
Status conditions(DxfWriter& w, const DrawingSettings& s, const ProfileSheetInputs& in) {
  const float x = s.map_right + 30;
  if (failed(draw_left_text(w, "CONDITIONS:    ", s.map_right + 45, s.map_top - 45, 4, "BOR"))) return Status::failed;
  float y = s.map_top - 50;
  auto row = [&](const Inscription& r) {
    const Status f = draw_left_text(w, r.view(), x, y, 2.5f, "BOR");
    y -= 5;
    return f;
  };
  // Takes two rows, and the thresholds come in pairs: indexes 0 and 1 for the first variable, 2
  // and 3 for the second. Units follow the value only, not the variance.
  auto variable = [&](const FixedText<10>& name, float value, const FixedText<4>& units, float variance) {
    Inscription r(name.trimmed());
    r.append(" not less than");
    r.append_number(value);
    if (!all_zero_bytes(units)) r.append_after_blank(units.view());
    Inscription v("- variance not less than");
    v.append_number(variance);
    if (failed(row(r))) return Status::failed;
    return row(v);
  };
  if (in.first_present != 0 && failed(variable(in.first_name, in.thresholds[0], in.first_units, in.thresholds[1])))
    return Status::failed;
  if (in.second_present != 0 && failed(variable(in.second_name, in.thresholds[2], in.second_units, in.thresholds[3])))
    return Status::failed;
  // The third variable has no variance, so it takes one row and the single threshold at index 4.
  if (in.third_present != 0) {
    Inscription r(in.third_name.trimmed());
    r.append(" not less than");
    r.append_number(in.thresholds[4]);
    if (failed(row(r))) return Status::failed;
  }
  return DxfSequence(w)
      .then(draw_left_text, "The detailed interval data is accessable ", x, y - 2, 2.5f, "BOR")
      .then(draw_left_text, "throught the VRK software", x, y - 7, 2.5f, "BOR")
      .result();
}

// The arrow and its two texts lie 15 to 19 mm above the plot, below the sub-title at 25. The
// second text starts 120 mm from map_left, which fits even a short profile because the sheet
// reaches at least 250 mm from there.
Status footer_and_arrow(DxfWriter& w, const DrawingSettings& s) {
  const float ML = s.map_left, MT = s.map_top;
  if (failed(DxfSequence(w)
                 .then(draw_left_text, "       The profile was prepared using VRK & AUTOCAD", s.sheet_right - 124,
                       s.sheet_bottom - 4, 2.5f, "BOR")
                 .then(draw_left_text, s.arrow_text_1.view(), ML, MT + 15, 3.5f, "BOR")
                 .then(draw_left_text, s.arrow_text_2.view(), ML + 120, MT + 15, 3.5f, "BOR")
                 .result()))
    return Status::failed;
  // Shaft, closed head, feathered tail; pointing right.
  const float a[10][4] = {{55, 17, 80, 17}, {80, 19, 90, 17}, {80, 15, 90, 17}, {80, 15, 80, 19},
                          {50, 19, 55, 17}, {50, 15, 55, 17}, {40, 19, 50, 19}, {40, 15, 50, 15},
                          {40, 19, 45, 17}, {40, 15, 45, 17}};
  // Each row holds x1, y1, x2, y2 as offsets from the plot's top left corner. The first is the
  // shaft, the next three the head with its tip at 90, the last six the tail, mirrored about
  // height 17.
  for (const auto& l : a) {
    if (failed(line(w, ML + l[0], MT + l[1], ML + l[2], MT + l[3], "BOR", 7))) return Status::failed;
  }
  return Status::ok;
}

}  // namespace

ProfileSheetInputs profile_sheet_inputs(const ResultHeader& h, std::int32_t variable_choice,
                                        const FixedText<60>& title, const FixedText<60>& subtitle) {
  ProfileSheetInputs in;
  // The cast assigns only the SheetHeading part; the profile's own fields are filled below.
  static_cast<SheetHeading&>(in) = sheet_heading(h, title, subtitle);
  in.form = h.form;
  in.quantity_units = profile_quantity_units(h, variable_choice);
  // Only the values of the first and second variable get the source-data line; the variances (2,
  // 4) and the third variable (5) do not.
  in.measured_data = variable_choice == 1 || variable_choice == 3 ? 1 : 0;
  return in;
}

Status draw_profile_sheet(DxfWriter& w, const DrawingSettings& s, const ProfileSheetInputs& in) {
  // A line every 50 mm along the profile, every 25 mm up the axis.
  if (failed(DxfSequence(w).then(draw_sheet_grid, s, 50, 25).then(titles_and_scales, s, in).then(legend, s, in).result()))
    return Status::failed;
  // Conditions belong to block results because only their records carry condition flags.
  if (in.form == ResultForm::block_result && failed(conditions(w, s, in))) return Status::failed;
  return footer_and_arrow(w, s);
}

}  // namespace vrk
