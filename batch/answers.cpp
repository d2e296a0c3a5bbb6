#include "batch/answers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "base/number_text.h"

namespace vrk {
namespace {

constexpr std::string_view kMapScalePrefix = "  Scale ";

// Odd choices are a variable and the even ones after them its variance: 1 gives "--variable 1", 2
// gives "--variable 1 --variance", 5 gives "--variable 3".
std::string quantity_option(std::int32_t choice) {
  std::string t = "--variable " + std::to_string((choice + 1) / 2);
  if (choice == 2 || choice == 4) t += " --variance";
  return t;
}

// Reads an option by the rules of a 12-character form field, so a longer text is cut to 12. "250"
// is 250, but an exponent without a point brings in four implied decimals: "25E1" is .0025E1, or
// 0.025. Text that is not a number yields 0.
float number_of(const std::string& field) {
  std::string padded = field;
  padded.resize(12, ' ');
  int error = 0;
  return parse_real12(padded, error);
}

// A scale inscription of the options, or the default one; false when it
// would lose its end.
bool inscription(std::string_view name, std::string_view prefix, const std::optional<std::string>& numerator,
                 const std::optional<std::string>& denominator, FixedText<30>& text, std::string& error) {
  // Without a numerator the text keeps its default. With one, the denominator must be present too,
  // since it is read unchecked.
  if (!numerator) return true;
  const std::string t = scale_inscription(prefix, *numerator, *denominator);
  // The limit of 30 covers the prefix as well: the 8 characters of kMapScalePrefix leave 22 for
  // the scale itself, the number the message reports.
  if (t.size() > 30) {
    error = std::string(name) + ": the inscription \"" + t.substr(prefix.size()) + "\" does not fit its " +
            std::to_string(30 - prefix.size()) + " characters";
    return false;
  }
  text.assign(t);
  return true;
}

// The scale that `units` model units per mm of drawing make, model units
// taken as metres as the default pair does (1 per mm, 1 : 1000): its
// denominator, in the fewest digits that read back as the same real.
std::string scale_of_units(float units) {
  char text[48];
  const auto [end, error] = std::to_chars(text, text + sizeof text, units * 1000.0f);
  return error == std::errc() ? std::string(text, end) : std::string();
}

// Whether the inscription N:D says what the units per mm draw.
bool scale_agrees(const std::string& numerator, const std::string& denominator, float units) {
  const float drawn = number_of(denominator) / number_of(numerator);
  const float asked = units * 1000.0f;
  return std::fabs(drawn - asked) <= 1e-5f * std::fmax(drawn, asked);
}

// The inscription of one axis: the scale given is inscribed, with a warning
// when it contradicts the units per mm given; without --scale, --modern
// inscribes the scale the units draw (the default inscription is
// vrkacad's, whatever the units).
bool inscribe(const BatchOptions& o, std::string_view scale_option, std::string_view units_option,
              std::string_view prefix, const std::optional<std::string>& numerator,
              const std::optional<std::string>& denominator, const std::optional<std::string>& units,
              FixedText<30>& text, PreparedExport& out, std::string& error) {
  if (numerator && units && !scale_agrees(*numerator, *denominator, number_of(*units)))
    out.warnings.push_back(std::string(scale_option) + " " + *numerator + ":" + *denominator + " contradicts " +
                           std::string(units_option) + " " + *units + " (1:" + scale_of_units(number_of(*units)) +
                           " in metres); the inscription says " + *numerator + ":" + *denominator +
                           " (change " + std::string(scale_option) + " or " + std::string(units_option) + ")");
  if (!numerator && units && o.modern) {
    const std::optional<std::string> one = "1", drawn = scale_of_units(number_of(*units));
    return inscription(scale_option, prefix, one, drawn, text, error);
  }
  return inscription(scale_option, prefix, numerator, denominator, text, error);
}

// An absent option leaves the field alone, so the defaults must already be in it.
template <std::size_t N>
void take(const std::optional<std::string>& option, FixedText<N>& field) {
  if (option) field.assign(*option);
}

// Each size warning with the option that changes it.
void add_warnings(const SizeWarnings& w, std::vector<std::string>& out) {
  for (int i = 0; i < w.count; ++i) {
    const SizeWarning& one = w.warnings[static_cast<std::size_t>(i)];
    out.push_back(size_warning_text(one) + " (a " + (one.over ? "larger " : "smaller ") +
                  (one.vertical ? "--vert-units-per-mm" : "--units-per-mm") + " makes it " +
                  (one.over ? "smaller" : "larger") + ")");
  }
}

bool prepare_map(const BatchOptions& o, const ResultHeader& h, std::int32_t choice, PreparedExport& out,
                 std::string& error) {
  MapFormAnswer& a = out.answers.map;
  DrawingSettings& d = out.settings;
  a.contour_density = h.form == ResultForm::point_result ? 1 : 0;
  map_form_defaults(h, choice, d, a);
  const bool section = h.drawing_kind == kCrossSection;
  take(o.title, a.title);
  take(o.subtitle, a.subtitle);
  if (o.density && a.contour_density != 0) a.contour_density = static_cast<std::int32_t>(number_of(*o.density));
  if (o.units_per_mm) d.units_per_mm = number_of(*o.units_per_mm);
  if (!inscribe(o, "--scale", "--units-per-mm", kMapScalePrefix, o.scale_numerator, o.scale_denominator,
                o.units_per_mm, d.scale_text, out, error))
    return false;
  if (section) {
    take(o.arrow, d.arrow_text_2);
    take(o.arrow2, d.arrow_text_1);
    take(o.arrow3, d.arrow_text_3);
    take(o.arrow4, d.arrow_text_4);
    if (o.vert_units_per_mm) d.vert_units_per_mm = number_of(*o.vert_units_per_mm);
    if (!inscribe(o, "--vert-scale", "--vert-units-per-mm", vertical_scale_prefix(), o.vert_scale_numerator,
                  o.vert_scale_denominator, o.vert_units_per_mm, d.vert_scale_text, out, error))
      return false;
  } else {
    take(o.arrow, d.arrow_text_1);
    take(o.arrow2, d.arrow_text_2);
  }
  add_warnings(map_size_warnings(h, d), out.warnings);
  return true;
}

bool prepare_profile(const BatchOptions& o, const ResultHeader& h, std::int32_t choice, PreparedExport& out,
                     std::string& error) {
  ProfileParameters& p = out.answers.profile;
  p = profile_form_defaults(h, choice, out.settings.full_coordinates);
  take(o.title, p.title);
  take(o.subtitle, p.subtitle);
  take(o.arrow, p.arrow_text_2);
  take(o.arrow2, p.arrow_text_1);
  if (o.units_per_mm) p.units_per_mm = number_of(*o.units_per_mm);
  if (o.vert_units_per_mm) p.vert_units_per_mm = number_of(*o.vert_units_per_mm);
  if (!inscribe(o, "--scale", "--units-per-mm", kProfileScalePrefix, o.scale_numerator, o.scale_denominator,
                o.units_per_mm, p.scale_text, out, error))
    return false;
  add_warnings(profile_size_warnings(h, p), out.warnings);
  return true;
}

}  // namespace

std::vector<std::string> offered_quantities(const ResultHeader& header) {
  std::vector<std::string> out;
  const std::int32_t first = first_variable_choice(header);
  std::int32_t choice = first;
  // Stops when the choices come round to the first again, and after kQuantityCount steps at the
  // latest.
  for (int i = 0; i < kQuantityCount; ++i) {
    out.push_back(quantity_option(choice));
    choice = next_variable_choice(choice, header);
    if (choice == first) break;
  }
  return out;
}

bool prepare_export(const BatchOptions& o, const ResultHeader& h, PreparedExport& out, std::string& error) {
  out.target.binary_dxf = o.binary;
  out.target.windows_cyrillic = o.windows_cyrillic;
  out.target.declare_code_page = o.declare_code_page;
  out.target.modern_readers = o.modern;
  out.target.model_coordinates = o.model_coordinates;
  out.settings.full_coordinates = o.full_coordinates;
  out.settings.upright_labels = o.upright_labels;
  out.settings.label_gaps = o.label_gaps;
  out.settings.level_elevation = o.level_elevation;
  out.settings.threads = o.threads;

  std::int32_t choice = first_variable_choice(h);
  if (o.variable != 0) choice = 2 * o.variable - 1;
  if (o.variance) choice = choice == 1 || choice == 3 ? choice + 1 : 0;
  const std::vector<std::string> offered = offered_quantities(h);
  bool found = false;
  for (const std::string& q : offered) found = found || (choice != 0 && q == quantity_option(choice));
  if (!found) {
    error = "the result has no " +
            (choice != 0 ? quantity_option(choice)
                         : std::string(o.variable == 0 ? "variance of its first quantity" : "variance of variable 3"));
    error += "; it has";
    for (std::size_t i = 0; i < offered.size(); ++i) error += (i == 0 ? " " : ", ") + offered[i];
    return false;
  }
  if (is_profile_kind(h.drawing_kind)) return prepare_profile(o, h, choice, out, error);
  return prepare_map(o, h, choice, out, error);
}

}  // namespace vrk
