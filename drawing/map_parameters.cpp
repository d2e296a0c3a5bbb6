#include "drawing/map_parameters.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "screen/form_field.h"
#include "screen/keyboard.h"
#include "base/number_text.h"

namespace vrk {
namespace {

// Fields and their defaults; labels; the variable line and the F5 hint.
constexpr int kFieldFore = 4, kFieldBack = 3;
constexpr int kLabelFore = 7, kLabelBack = 1;
constexpr int kNoteFore = 14, kNoteBack = 1;

// The scan codes of F1 to F10 are consecutive, so F5 lies four above F1.
constexpr std::uint8_t kScanF5 = kScanF1 + 4;
// With kCross this builds the ten-cell horizontal arrow of the section form; the crossing is its
// fifth cell, in the column of the vertical arrow.
constexpr char kLine = '\xC4';
constexpr char kCross = '\xC5';

// "масштаб " in code page 866: the vertical scale inscription of sections.
constexpr std::string_view kVerticalScaleWord = "\xAC\xA0\xE1\xE8\xE2\xA0\xA1 ";

// Long enough for the longest variable line ("Variable : ", a 20-character
// name, "-variance"), so that a shorter one wipes a longer one.
constexpr std::size_t kVariableLineWidth = 40;

// The result is a view into t, so the text behind t must outlive it; an all-blank text gives an
// empty view.
std::string_view trim_right(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

void label(Screen& s, int row, int col, std::string_view text) { put_text_at(s, kLabelFore, kLabelBack, row, col, text); }
void field(Screen& s, int row, int col, std::string_view text) { put_text_at(s, kFieldFore, kFieldBack, row, col, text); }
template <std::size_t N>
void field(Screen& s, int row, int col, const FixedText<N>& text) {
  field(s, row, col, text.view());
}

// Choices go in pairs: 1 and 2 name the first variable, 3 and 4 the second, and anything higher
// the third. The view refers to the header's own text.
std::string_view variable_name(const ResultHeader& h, std::int32_t choice) {
  if (choice <= 2) return trim_right(h.first_name.view());
  if (choice <= 4) return trim_right(h.second_name.view());
  return trim_right(h.third_name.view());
}
// The third variable, choice 5, has no variance of its own to draw.
bool is_variance(std::int32_t choice) { return choice == 2 || choice == 4; }

// Where a form keeps its fields; the map and the cross-section forms differ
// in their rows.
struct FormPlace {
  bool section;
  int title_row;    // the sub-title is on the next row
  int density_row;  // the "Increasing frequency of contours" line
  int hint_row;     // "F5 - change variable"
};
// These rows are repeated as plain numbers in the draw and check functions of each form; moving a
// field means changing both places.
constexpr FormPlace kMapPlace{false, 12, 20, 22};
constexpr FormPlace kSectionPlace{true, 14, 23, 24};

}  // namespace

// For area "North", variable "Cu" and choice 2 a map gives "North. Map of variance of Cu." and a
// section "North. Cross-section of variance of Cu."
FixedText<60> default_map_title(const ResultHeader& h, bool section, std::int32_t choice) {
  std::string t(trim_right(h.area_name.view()));
  if (section) {
    t += is_variance(choice) ? ". Cross-section of variance of " : ". Cross-section of ";
  } else {
    t += is_variance(choice) ? ". Map of variance of " : ". Map of ";
  }
  t += variable_name(h, choice);
  // Matters for a blank variable name: the text then ends in "of ", and without this cut the full
  // stop would stand after a blank.
  t.erase(trim_right(t).size());
  t += '.';
  return FixedText<60>(t);  // a title past 60 characters loses its end, "." first
}

// An azimuth of -135 gives "  -135.000". When the formatter does not report all ten characters,
// the result stays the default, empty text.
FixedText<10> azimuth_text(float v) {
  std::array<char, 10> text{};
  FixedText<10> out;
  if (format_edit(v, "(f10.3)", text.data(), text.size()) == text.size()) out.assign(std::string_view(text.data(), 10));
  return out;
}

// The prefix is kept with its blanks and only the numbers are trimmed: "  Scale ", "1" and " 1000
// " give "  Scale 1 : 1000".
std::string scale_inscription(std::string_view prefix, std::string_view numerator, std::string_view denominator) {
  std::string t(prefix);
  t += without_blanks_around(numerator);
  t += " : ";
  t += without_blanks_around(denominator);
  return t;
}

std::string_view vertical_scale_prefix() { return kVerticalScaleWord; }

SizeWarnings map_size_warnings(const ResultHeader& h, const DrawingSettings& d) {
  const bool section = h.drawing_kind == kCrossSection;
  const float width = static_cast<float>(h.ncols) * h.col_step / d.units_per_mm;
  const float height = static_cast<float>(h.nrows) * h.row_step / (section ? d.vert_units_per_mm : d.units_per_mm);
  SizeWarnings w;
  w.check(width, false, false, 10, 100);
  w.check(height, true, section, 10, 100);
  return w;
}

std::string size_warning_text(const SizeWarning& w) {
  char size[32];
  std::snprintf(size, sizeof size, "%.5g", static_cast<double>(w.size_cm));
  return std::string("Drawing ") + size + " cm. " + (w.high ? "high" : "wide") + " : " +
         (w.over ? "more" : "less") + " than " + std::to_string(w.limit_cm) + " cm. !";
}

std::string size_warning_remedy(const SizeWarning& w) {
  return std::string(w.over ? "Raise" : "Lower") + " the units 1 mm of " + (w.vertical ? "vertical axis" : "drawing") +
         " represents";
}

// Repeats by hand the defaults that the draw functions put on the screen, so a default has to be
// changed in both. d.full_coordinates is read for the sub-title and must be set before the call.
// For a map, arrow_text_3, arrow_text_4 and the vertical scale are left as they came.
void map_form_defaults(const ResultHeader& h, std::int32_t choice, DrawingSettings& d, MapFormAnswer& answer) {
  const bool section = h.drawing_kind == kCrossSection;
  answer.variable_choice = choice;
  answer.title = default_map_title(h, section, choice);
  answer.subtitle = default_map_subtitle(h, section, d.full_coordinates);
  // Zero means the field is not asked and has to stay zero; any other value becomes the "3" that
  // draw_density shows.
  if (answer.contour_density != 0) answer.contour_density = 3;
  d.units_per_mm = 1;
  d.scale_text.assign(scale_inscription("  Scale ", "1", "1000"));
  if (section) {
    // The left end of the arrow looks the opposite way. The result is not brought back into 0 to
    // 360: an azimuth of 45 gives -135.
    d.arrow_text_3 = azimuth_text(h.azimuth - 180);
    d.arrow_text_4 = azimuth_text(h.azimuth);
    d.arrow_text_2 = h.vertical_axis_name;
    d.arrow_text_1 = FixedText<10>();
    d.vert_units_per_mm = 1;
    d.vert_scale_text.assign(scale_inscription(kVerticalScaleWord, "1", "1000"));
  } else {
    d.arrow_text_1 = h.vertical_axis_name;
    d.arrow_text_2 = FixedText<10>();
  }
}

namespace {

// The variable line, the title and the sub-title of a choice; a title or
// sub-title the user has typed stays as it is.  The cursor and the field
// colours come back as they were, so typing goes on where it stood.
void show_choice(Screen& s, const ResultHeader& h, const FormPlace& place, std::int32_t choice,
                 bool full_coordinates, const FormEdit& edit) {
  const CursorPosition at = get_cursor(s);
  std::string line = "Variable : ";
  line += variable_name(h, choice);
  if (is_variance(choice)) line += "-variance";
  put_text_at(s, kNoteFore, kNoteBack, 8, 30, FixedText<kVariableLineWidth>(line).view());
  if (!field_typed(edit, s, place.title_row, 19)) field(s, place.title_row, 19, default_map_title(h, place.section, choice));
  if (!field_typed(edit, s, place.title_row + 1, 19))
    field(s, place.title_row + 1, 19, default_map_subtitle(h, place.section, full_coordinates));
  set_cursor(s, at.row, at.col);
  set_colors(s, kFieldFore, kFieldBack);
}

// What one step of the Enter sequence came to.
enum class Step { passed, key, back };
// A default result means passed, which is why the checks end in an empty return. The key has a
// meaning only together with Step::key.
struct CheckResult {
  Step step = Step::passed;
  Key key{};  // the key that closed an "Error" pop-up
};

// The reason of a refused number, under its field.
constexpr std::string_view kWholeRefused = "Error : a whole number above 0";
constexpr std::string_view kUnitsRefused = "Error : a number above 0";
constexpr std::string_view kDensityRefused = "Error : a whole number 1 to 7";

// A 12-character number field.  `whole`: greater than 0 and written
// without "."; otherwise greater than the missing value.  On refusal the
// pop-up under the field (row + 1, col + 1) answers with a key.
struct NumberField {
  int row, col;
  bool whole;
};

// Whether the field holds a whole number above 0, written without ".".
bool whole_above_zero(const FixedText<12>& text, float& value) {
  int error = 0;
  value = parse_real12(text.view(), error);
  return error == 0 && value > 0 && text.view().find('.') == std::string_view::npos;
}

CheckResult read_number(Screen& s, NumberField f, float& value, FixedText<12>& text) {
  text = read_screen_field<12>(s, f.row, f.col);
  int error = 0;
  value = parse_real12(text.view(), error);
  bool ok = error == 0;
  if (ok && f.whole) ok = whole_above_zero(text, value);
  if (ok && !f.whole) ok = value > kMissingValue;
  if (ok) return {};
  return {Step::key, error_popup(s, f.row + 1, f.col + 1, f.whole ? kWholeRefused : kUnitsRefused)};
}

// "<prefix><numerator> : <denominator>" from the two fields of a scale.
CheckResult read_scale(Screen& s, int row, std::string_view prefix, FixedText<30>& scale_text) {
  // v serves only the checks; the inscription is built from the typed characters, so "007" stays
  // "007" in it.
  float v = 0;
  FixedText<12> numerator, denominator;
  if (CheckResult r = read_number(s, {row, 34, true}, v, numerator); r.step != Step::passed) return r;
  std::string t(prefix);
  t += without_blanks_around(numerator.view());
  // Stored before the denominator is read: a refused denominator leaves just the first half, such
  // as "  Scale 1", until the next Enter.
  scale_text.assign(t);
  if (CheckResult r = read_number(s, {row, 49, true}, v, denominator); r.step != Step::passed) return r;
  t.assign(trim_right(scale_text.view()));
  t += " : ";
  t += without_blanks_around(denominator.view());
  scale_text.assign(t);
  return {};
}

CheckResult read_density(Screen& s, const FormPlace& place, MapFormAnswer& answer) {
  if (answer.contour_density == 0) return {};
  float v = 0;
  const FixedText<12> text = read_screen_field<12>(s, place.density_row, 49);
  // The pop-up stands under the field, as every other one does.
  if (!whole_above_zero(text, v) || v > 7)
    return {Step::key, error_popup(s, place.density_row + 1, 50, kDensityRefused)};
  answer.contour_density = static_cast<std::int32_t>(v);
  return {};
}

// The size warnings; Enter on each accepts the size, Esc goes back.
CheckResult check_size(Screen& s, const ResultHeader& h, const DrawingSettings& d) {
  const SizeWarnings warnings = map_size_warnings(h, d);
  for (int i = 0; i < warnings.count; ++i)
    if (const SizeWarning& w = warnings.warnings[static_cast<std::size_t>(i)];
        confirm_box(s, size_warning_text(w), size_warning_remedy(w)) != 0)
      return {Step::back};
  return {};
}

// The free texts are taken first because they cannot be refused; the numbers follow, and the first
// bad one ends the check.
CheckResult check_map(Screen& s, const ResultHeader& h, DrawingSettings& d, MapFormAnswer& answer) {
  answer.title = read_screen_field<60>(s, 12, 19);
  answer.subtitle = read_screen_field<60>(s, 13, 19);
  d.arrow_text_1 = read_screen_field<10>(s, 15, 42);
  d.arrow_text_2 = read_screen_field<10>(s, 18, 42);
  if (CheckResult r = read_density(s, kMapPlace, answer); r.step != Step::passed) return r;
  if (CheckResult r = read_scale(s, 10, "  Scale ", d.scale_text); r.step != Step::passed) return r;
  // Only an inscription needs the typed characters; here the value alone counts.
  FixedText<12> text;
  if (CheckResult r = read_number(s, {9, 49, false}, d.units_per_mm, text); r.step != Step::passed) return r;
  return check_size(s, h, d);
}

// Same order as check_map, with a second pair of scale fields. Both unit scales must be in d
// before check_size divides by them.
CheckResult check_section(Screen& s, const ResultHeader& h, DrawingSettings& d, MapFormAnswer& answer) {
  answer.title = read_screen_field<60>(s, 14, 19);
  answer.subtitle = read_screen_field<60>(s, 15, 19);
  d.arrow_text_3 = read_screen_field<10>(s, 19, 42);
  d.arrow_text_4 = read_screen_field<10>(s, 19, 66);
  d.arrow_text_2 = read_screen_field<10>(s, 17, 54);
  d.arrow_text_1 = read_screen_field<10>(s, 21, 54);
  if (CheckResult r = read_density(s, kSectionPlace, answer); r.step != Step::passed) return r;
  if (CheckResult r = read_scale(s, 10, "  Scale ", d.scale_text); r.step != Step::passed) return r;
  FixedText<12> text;
  if (CheckResult r = read_number(s, {9, 49, false}, d.units_per_mm, text); r.step != Step::passed) return r;
  if (CheckResult r = read_scale(s, 12, kVerticalScaleWord, d.vert_scale_text); r.step != Step::passed) return r;
  if (CheckResult r = read_number(s, {11, 49, false}, d.vert_units_per_mm, text); r.step != Step::passed) return r;
  return check_size(s, h, d);
}

// The two scale fields of a row: numerator at 34, ":" at 47, denominator
// at 49.
void scale_fields(Screen& s, int row) {
  // The 12-character text matches the width that read_number takes from the same place.
  field(s, row, 34, FixedText<12>("1"));
  label(s, row, 47, ":");
  field(s, row, 49, FixedText<12>("1000"));
}

void draw_density(Screen& s, const FormPlace& place) {
  label(s, place.density_row, 15, "Increasing frequency of contours");
  // This default has to equal the one in map_form_defaults.
  field(s, place.density_row, 49, FixedText<12>("3"));
  label(s, place.density_row, 61, "times");
}

void draw_map_form(Screen& s, const ResultHeader& h, bool density) {
  set_colors(s, kLabelFore, kLabelBack);
  draw_window(s, 6, 3, 22, 79, h.drawing_kind == kMapOfLevel ? "Exporting a map of a level" : "Exporting a map");
  label(s, 9, 7, "1 mm. of drawing represents");
  field(s, 9, 49, FixedText<12>("1"));
  label(s, 9, 62, h.coord_units.view());
  label(s, 10, 9, "Scale is to be inscribed");
  scale_fields(s, 10);
  label(s, 12, 5, "Title :");
  label(s, 13, 5, "Sub-title :");
  label(s, 15, 5, "Directing arrow is to be inscribed :");
  field(s, 15, 42, h.vertical_axis_name);
  // Ten cells like the arrow fields above and below, with the arrow sign in the fifth, so that it
  // lines up with the stem on the next row.
  label(s, 16, 42, std::string_view("    \x18     ", 10));
  label(s, 17, 42, std::string_view("    \xB3     ", 10));
  field(s, 18, 42, FixedText<10>());
  if (density) draw_density(s, kMapPlace);
  put_text_at(s, kNoteFore, kNoteBack, kMapPlace.hint_row, 29, "F5 - change variable");
}

void draw_section_form(Screen& s, const ResultHeader& h, bool density) {
  set_colors(s, kLabelFore, kLabelBack);
  draw_window(s, 6, 2, 22, 79, "Exporting cross-section");
  std::string by = "1 mm. of drawing by ";
  label(s, 9, 6, by + std::string(h.horizontal_axis_name.view()) + " represents");
  field(s, 9, 49, FixedText<12>("1"));
  label(s, 9, 62, h.coord_units.view());
  label(s, 10, 4, "Hor.scale is to be inscribed");
  scale_fields(s, 10);
  label(s, 11, 6, by + std::string(h.vertical_axis_name.view()) + " represents");
  field(s, 11, 49, FixedText<12>("1"));
  label(s, 11, 62, h.coord_units.view());
  label(s, 12, 4, "Vert.scale is to be inscribed");
  scale_fields(s, 12);
  label(s, 14, 5, "Title :");
  label(s, 15, 5, "Sub-title :");
  label(s, 19, 3, "Directing arrows are to be inscribed :");
  field(s, 17, 54, h.vertical_axis_name);
  label(s, 18, 54, std::string_view("    \x18     ", 10));
  // The array has no terminating zero, so sizeof gives exactly the ten cells to write.
  const char arrow[] = {kLine, kLine, kLine, kLine, kCross, kLine, kLine, kLine, kLine, '>'};
  label(s, 19, 54, std::string_view(arrow, sizeof arrow));
  label(s, 20, 54, std::string_view("    \xB3     ", 10));
  // Left end first, turned by 180 degrees, then the azimuth itself; check_section reads them back
  // as arrow_text_3 and arrow_text_4.
  field(s, 19, 42, azimuth_text(h.azimuth - 180));
  field(s, 19, 66, azimuth_text(h.azimuth));
  field(s, 21, 54, FixedText<10>());
  if (density) draw_density(s, kSectionPlace);
  put_text_at(s, kNoteFore, kNoteBack, kSectionPlace.hint_row, 29, "F5 - change variable");
}

using Check = CheckResult (*)(Screen&, const ResultHeader&, DrawingSettings&, MapFormAnswer&);

std::int32_t run_form(Screen& s, const ResultHeader& h, DrawingSettings& d, MapFormAnswer& answer,
                      const FormPlace& place, std::int32_t help_topic, Check check) {
  flush_keyboard(s);
  sound_signal(s, 2);
  set_help_topic(s, help_topic);
  set_cursor(s, 9, 50);
  cursor_on(s);
  set_colors(s, kFieldFore, kFieldBack);
  std::int32_t choice = first_variable_choice(h);
  FormEdit edit;
  show_choice(s, h, place, choice, d.full_coordinates, edit);

  bool pending = false;
  Key key{};
  for (;;) {
    if (!pending) key = get_key(s);
    pending = false;
    if (key.character == 27) {
      choice = 0;
      break;
    }
    if (key.character == 0 && key.scan == kScanF5) {
      choice = next_variable_choice(choice, h);
      show_choice(s, h, place, choice, d.full_coordinates, edit);
    } else if (key.character == 13) {
      CheckResult r = check(s, h, d, answer);
      set_colors(s, kFieldFore, kFieldBack);
      if (r.step == Step::passed) break;
      // The key that closed an "Error" pop-up: a character or Enter only
      // closes it (it is not typed into the field); any other key (Esc,
      // Tab, an arrow, F1) does its own work on the form too.
      if (r.step == Step::key && !closes_only(r.key)) {
        key = r.key;
        pending = true;
      }
    } else {
      (void)edit_form_key(s, edit, key);
    }
  }
  cursor_off(s);
  answer.variable_choice = choice;
  return choice;
}

}  // namespace

FixedText<60> default_map_subtitle(const ResultHeader& h, bool section, bool full_coordinates) {
  auto number = [full_coordinates](float v) { return full_coordinates ? format_real12_full(v) : format_real12(v); };
  if (section) {
    std::string t = "Starting point : ";
    t += without_blanks_around(number(h.origin_x).view());
    t += "  , ";
    t += without_blanks_around(number(h.origin_y).view());
    t += "  , ";
    t += without_blanks_around(number(h.origin_z).view());
    return FixedText<60>(t);
  }
  if (h.drawing_kind == kMapOfLevel) {
    std::string t = "Level : ";
    // For a level map origin_x carries the level. The number keeps the blanks of its format,
    // unlike the coordinates above.
    t += number(h.origin_x).view();
    return FixedText<60>(t);
  }
  return FixedText<60>();
}

std::int32_t ask_map_parameters(Screen& s, const ResultHeader& header, DrawingSettings& settings,
                                MapFormAnswer& answer) {
  // Must come before run_form, which fills in only the variable line, the title and the sub-title
  // and then waits for keys.
  draw_map_form(s, header, answer.contour_density != 0);
  return run_form(s, header, settings, answer, kMapPlace, kMapHelpTopic, check_map);
}

std::int32_t ask_section_parameters(Screen& s, const ResultHeader& header, DrawingSettings& settings,
                                    MapFormAnswer& answer) {
  draw_section_form(s, header, answer.contour_density != 0);
  return run_form(s, header, settings, answer, kSectionPlace, kSectionHelpTopic, check_section);
}

std::int32_t ask_grid_parameters(Screen& s, const ResultHeader& header, DrawingSettings& settings,
                                 MapFormAnswer& answer) {
  if (header.drawing_kind == kCrossSection) return ask_section_parameters(s, header, settings, answer);
  return ask_map_parameters(s, header, settings, answer);
}

}  // namespace vrk
