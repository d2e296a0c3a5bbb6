#include "profile/profile_parameters.h"

#include <cmath>
#include <string>
#include <string_view>

#include "screen/form_field.h"
#include "screen/keyboard.h"
#include "base/number_text.h"

namespace vrk {
namespace {

constexpr int kProfileFormHelpTopic = 4;

// Colours of the form: labels, the fields the user types over, and the
// variable line with the key hint.
constexpr int kLabelFore = 7, kLabelBack = 1;
constexpr int kFieldFore = 4, kFieldBack = 3;
constexpr int kNoteFore = 14, kNoteBack = 1;

// One place serves both put_field and read_field, so a field is read back from where it was
// written.
struct FieldPlace {
  int row, col, width;
};
constexpr FieldPlace kUnitsField{9, 49, 12};
constexpr FieldPlace kNumeratorField{11, 34, 12};
constexpr FieldPlace kDenominatorField{11, 49, 12};
constexpr FieldPlace kVertUnitsField{13, 49, 12};
constexpr FieldPlace kTitleField{15, 19, 60};
constexpr FieldPlace kSubtitleField{16, 19, 60};
constexpr FieldPlace kTailField{18, 42, 10};
constexpr FieldPlace kHeadField{18, 66, 10};
constexpr int kVariableRow = 8, kVariableCol = 30, kVariableWidth = 48;

// Fills the whole width, so a shorter text wipes out the longer one before it: "1000" in a field
// of 12 is followed by 8 blanks. Text beyond the width is cut.
void put_field(Screen& s, const FieldPlace& f, std::string_view text) {
  std::string padded(static_cast<std::size_t>(f.width), ' ');
  padded.replace(0, std::min(text.size(), padded.size()), text.substr(0, padded.size()));
  put_text_at(s, kFieldFore, kFieldBack, f.row, f.col, padded);
}

// N, not f.width, sets the length of the result, so the two must agree; run_checks uses 12, 60 and
// 10 as the places do.
template <std::size_t N>
FixedText<N> read_field(const Screen& s, const FieldPlace& f) {
  return read_screen_field<N>(s, f.row, f.col);
}

// Choices 1 and 2 share the first name, 3 and 4 the second, and 5 has the third; is_variance tells
// the members of a pair apart.
std::string_view variable_name(const ResultHeader& h, std::int32_t choice) {
  if (choice <= 2) return h.first_name.trimmed();
  if (choice <= 4) return h.second_name.trimmed();
  return h.third_name.trimmed();
}

bool is_variance(std::int32_t choice) { return choice == 2 || choice == 4; }


// The variable line, the default title and sub-title of the choice.
void show_choice(Screen& s, const ResultHeader& h, std::int32_t choice, const FormEdit& edit) {
  std::string line = "Variable : ";
  line += variable_name(h, choice);
  if (is_variance(choice)) line += "-variance";
  line.resize(kVariableWidth, ' ');
  put_text_at(s, kNoteFore, kNoteBack, kVariableRow, kVariableCol, line);
  const ProfileParameters defaults = profile_form_defaults(h, choice);
  // A title or sub-title the user has typed stays as it is.
  if (!field_typed(edit, s, kTitleField.row, kTitleField.col)) put_field(s, kTitleField, defaults.title.view());
  if (!field_typed(edit, s, kSubtitleField.row, kSubtitleField.col))
    put_field(s, kSubtitleField, defaults.subtitle.view());
}

void draw_form(Screen& s, const ResultHeader& h) {
  set_colors(s, kLabelFore, kLabelBack);
  draw_window(s, 6, 3, 20, 79, "Exporting a profile");
  auto label = [&s](int row, int col, std::string_view t) { put_text_at(s, kLabelFore, kLabelBack, row, col, t); };
  label(9, 7, " Along profile 1 mm of drawing represents");
  label(9, 61, h.coord_units.view());
  label(11, 9, "Scale is to be inscribed");
  label(11, 47, ":");
  label(13, 5, "In vertical axis 1 mm of drawing represents");
  label(13, 63, "units");
  label(15, 5, "      Title :");
  label(16, 5, "  Sub-title :");
  label(18, 5, "Directing arrow is to be inscribed :");
  label(18, 53, "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\x10");
  put_text_at(s, kNoteFore, kNoteBack, 20, 29, " F5 - change variable ");

  put_field(s, kUnitsField, "1");
  put_field(s, kNumeratorField, "1");
  put_field(s, kDenominatorField, "1000");
  put_field(s, kVertUnitsField, "1");
  // Only the arrow texts are taken, and they do not depend on the choice. Title and sub-title stay
  // empty until show_choice is called.
  const ProfileParameters defaults = profile_form_defaults(h, first_variable_choice(h));
  put_field(s, kTailField, defaults.arrow_text_1.view());
  put_field(s, kHeadField, defaults.arrow_text_2.view());
}

// What the Enter sequence ended with.
struct CheckResult {
  // After back_to_form the loop waits for a new key; after next_key it handles the one already
  // pressed.
  enum { accepted, back_to_form, next_key } what = accepted;
  Key key{};  // next_key: the key that closed the "Error" pop-up
};

CheckResult field_error(Screen& s, int row, int col, std::string_view reason) {
  return {CheckResult::next_key, error_popup(s, row, col, reason)};
}
constexpr std::string_view kWholeRefused = "Error : a whole number above 0";
constexpr std::string_view kUnitsRefused = "Error : a number above 0";

// A whole number of the scale inscription: a number above 0 written
// without a point.
bool scale_number(const FixedText<12>& field) {
  // Starts as an error, so only a parse that reports 0 can pass. "1000" is accepted, "1000." and
  // "0.5" are not.
  int error = 1;
  const float v = parse_real12(field.view(), error);
  return error == 0 && v > 0 && field.view().find('.') == std::string_view::npos;
}

// The number later serves as a divisor, so zero, negative and vanishingly small values are
// refused. out is written even then, so it may be used only when the answer is true.
bool units_per_mm(const FixedText<12>& field, float& out) {
  int error = 1;
  out = parse_real12(field.view(), error);
  return error == 0 && out > 1.0E-30f;
}

CheckResult run_checks(Screen& s, const ResultHeader& h, ProfileParameters& p) {
  p.title = read_field<60>(s, kTitleField);
  p.subtitle = read_field<60>(s, kSubtitleField);
  p.arrow_text_1 = read_field<10>(s, kTailField);
  p.arrow_text_2 = read_field<10>(s, kHeadField);

  const FixedText<12> numerator = read_field<12>(s, kNumeratorField);
  if (!scale_number(numerator)) return field_error(s, 12, 35, kWholeRefused);
  std::string scale(kProfileScalePrefix);
  scale += without_blanks_around(numerator.view());
  const FixedText<12> denominator = read_field<12>(s, kDenominatorField);
  if (!scale_number(denominator)) return field_error(s, 12, 50, kWholeRefused);
  scale += " : ";
  scale += without_blanks_around(denominator.view());
  p.scale_text = FixedText<30>(scale);

  if (!units_per_mm(read_field<12>(s, kUnitsField), p.units_per_mm)) return field_error(s, 10, 50, kUnitsRefused);
  if (!units_per_mm(read_field<12>(s, kVertUnitsField), p.vert_units_per_mm))
    return field_error(s, 14, 50, kUnitsRefused);

  const SizeWarnings warnings = profile_size_warnings(h, p);
  for (int i = 0; i < warnings.count; ++i)
    if (const SizeWarning& w = warnings.warnings[static_cast<std::size_t>(i)];
        confirm_box(s, size_warning_text(w), size_warning_remedy(w)) != 0)
      return {CheckResult::back_to_form};
  return {CheckResult::accepted};
}

}  // namespace

FixedText<60> default_profile_subtitle(const ResultHeader& h, bool full_coordinates) {
  // The formatted text is a temporary, so it is copied into a string; a view of it would not
  // outlive the statement.
  auto number = [full_coordinates](float v) {
    return std::string(without_blanks_around((full_coordinates ? format_real12_full(v) : format_real12(v)).view()));
  };
  std::string subtitle;
  // A profile along x gets an empty sub-title. The others name the origin, with z added only for
  // the vertical profile and the one at a level.
  if (h.drawing_kind != kProfileAlongX) {
    subtitle = " Starting point : " + number(h.origin_x);
    subtitle += " , " + number(h.origin_y);
    if (h.drawing_kind == kVerticalProfile || h.drawing_kind == kProfileAtLevel)
      subtitle += " , " + number(h.origin_z);
  }
  return FixedText<60>(subtitle);
}

ProfileParameters profile_form_defaults(const ResultHeader& h, std::int32_t choice, bool full_coordinates) {
  ProfileParameters p;
  p.variable_choice = choice;
  // For choice 2, an area "North" and a variable "Au" give "North. Profile of variance of Au.". A
  // title of 59 characters still takes the full stop, one of 60 does not.
  std::string title(h.area_name.trimmed());
  title += is_variance(choice) ? ". Profile of variance of " : ". Profile of ";
  title += variable_name(h, choice);
  // The full stop only when the field still has room for it.
  if (title.size() < 60) title += '.';
  p.title = FixedText<60>(title);

  p.subtitle = default_profile_subtitle(h, full_coordinates);
  p.units_per_mm = 1;
  p.vert_units_per_mm = 1;
  p.scale_text = FixedText<30>(scale_inscription(kProfileScalePrefix, "1", "1000"));
  // The tail shows the opposite direction: azimuth 90 passes -90 for the tail and 90 for the head.
  // For the other kinds the tail stays empty and the head names the horizontal axis.
  if (h.drawing_kind == kProfileAlongAzimuth || h.drawing_kind == kProfileAtLevel) {
    p.arrow_text_1 = azimuth_text(h.azimuth - 180);
    p.arrow_text_2 = azimuth_text(h.azimuth);
  } else {
    p.arrow_text_2 = h.horizontal_axis_name;
  }
  return p;
}

SizeWarnings profile_size_warnings(const ResultHeader& h, const ProfileParameters& p) {
  SizeWarnings w;
  const ClassBreaks& set = h.class_sets[static_cast<std::size_t>(p.variable_choice - 1)];
  const float height = std::fabs(set.bounds[1] - set.bounds[0]) / p.vert_units_per_mm;
  w.check(height, true, true, 5, 50);
  const float width = static_cast<float>(h.ncols) * h.col_step / p.units_per_mm;
  w.check(width, false, false, 10, 100);
  return w;
}

ProfileParameters ask_profile_parameters(Screen& s, const ResultHeader& h) {
  ProfileParameters p;
  draw_form(s, h);
  p.variable_choice = first_variable_choice(h);
  FormEdit edit;
  show_choice(s, h, p.variable_choice, edit);
  flush_keyboard(s);
  sound_signal(s, 2);
  set_help_topic(s, kProfileFormHelpTopic);
  // What the user types takes the colour of the fields.
  set_colors(s, kFieldFore, kFieldBack);
  set_cursor(s, 9, 50);
  cursor_on(s);

  Key key = get_key(s);
  for (;;) {
    if (key == kKeyEsc) {
      p.variable_choice = 0;
      break;
    }
    if (key == function_key(5)) {
      const CursorPosition at = get_cursor(s);
      p.variable_choice = next_variable_choice(p.variable_choice, h);
      show_choice(s, h, p.variable_choice, edit);
      set_colors(s, kFieldFore, kFieldBack);
      set_cursor(s, at.row, at.col);
    } else if (key == kKeyEnter) {
      const CheckResult r = run_checks(s, h, p);
      if (r.what == CheckResult::accepted) break;
      // A character or Enter only closes the "Error" pop-up; any other
      // key does its own work on the form too.
      if (r.what == CheckResult::next_key && !closes_only(r.key)) {
        key = r.key;
        continue;
      }
    } else {
      (void)edit_form_key(s, edit, key);
    }
    key = get_key(s);
  }
  cursor_off(s);
  return p;
}

}  // namespace vrk
