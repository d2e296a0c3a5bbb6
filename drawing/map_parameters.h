#pragma once
// The parameter forms of grid results: ask_map_parameters for a map (of a
// variable, of its kriging variance, or of a level) and
// ask_section_parameters for a vertical cross-section.  Both are
// full-screen forms typed over with the field editor; every input comes
// from the result file header already read.  They fill the drawing
// settings of the export and say which quantity is to be drawn.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "drawing/drawing_settings.h"
#include "base/fixed_text.h"
#include "screen/screen.h"
#include "results/result_header.h"

namespace vrk {

inline constexpr std::int32_t kMapHelpTopic = 5;
inline constexpr std::int32_t kSectionHelpTopic = 6;

// What the map or cross-section form answered; block maps and contour maps
// are drawn from it.
struct MapFormAnswer {
  // 1 first variable, 2 its kriging variance, 3 second variable, 4 its
  // variance, 5 third variable; 0 the form was left with Esc (every other
  // answer is then not to be used).
  std::int32_t variable_choice = 0;
  FixedText<60> title;
  FixedText<60> subtitle;
  // In: nonzero asks the "Increasing frequency of contours" field.  Out:
  // the factor read (1 .. 7) when asked, else left as it came.
  std::int32_t contour_density = 0;
};

// What Enter on the untouched form answers for the quantity `choice`:
// the default title and sub-title, scales of 1 unit per mm inscribed
// "1 : 1000", the default arrow texts (the settings' fields the form
// fills); the density 3 when it is asked (answer.contour_density nonzero).
void map_form_defaults(const ResultHeader& header, std::int32_t choice, DrawingSettings& settings,
                       MapFormAnswer& answer);

// The form's default title of a map or a cross-section.
FixedText<60> default_map_title(const ResultHeader& h, bool section, std::int32_t choice);
// The sub-title the form offers: on the cross-section form (`section`)
// "Starting point : " and the three coordinates of the start, on the map
// form of a level "Level : " and the level, blank for other maps.  With
// full_coordinates a number of 100000 or more shows every integer digit.
FixedText<60> default_map_subtitle(const ResultHeader& header, bool section, bool full_coordinates = false);
// An azimuth as the arrow fields show it (f10.3).
FixedText<10> azimuth_text(float v);
// "<prefix><numerator> : <denominator>", the numbers without blanks
// around; the forms keep its first 30 characters.
std::string scale_inscription(std::string_view prefix, std::string_view numerator, std::string_view denominator);
// The prefix of a cross-section's vertical scale inscription.
std::string_view vertical_scale_prefix();

// One size warning: the drawing's width or height in cm against the
// limit it passes, and whether the vertical units per mm make it.
struct SizeWarning {
  bool high = false;      // the height, else the width
  bool over = false;      // more than the limit, else less
  bool vertical = false;  // made by the vertical units per mm
  int limit_cm = 0;
  float size_cm = 0;
};
// "Drawing 183.4 cm. wide : more than 100 cm. !"
std::string size_warning_text(const SizeWarning& w);
// What to change on the form: "Raise the units 1 mm of drawing represents".
std::string size_warning_remedy(const SizeWarning& w);

// The size warnings the forms ask, in their order.
struct SizeWarnings {
  std::array<SizeWarning, 4> warnings{};
  int count = 0;
  // The size `mm` (of a drawing whose limits are `low_cm` and `high_cm`)
  // when it passes one of them.
  void check(float mm, bool high, bool vertical, int low_cm, int high_cm) {
    const float cm = mm / 10;
    if (cm > static_cast<float>(high_cm))
      warnings[static_cast<std::size_t>(count++)] = {high, true, vertical, high_cm, cm};
    else if (cm < static_cast<float>(low_cm))
      warnings[static_cast<std::size_t>(count++)] = {high, false, vertical, low_cm, cm};
  }
};
// Of a map (or cross-section, with the vertical scale) of the header drawn
// with the settings' scales.
SizeWarnings map_size_warnings(const ResultHeader& header, const DrawingSettings& settings);

// The map form.  Fills arrow_text_1 (head of the directing arrow),
// arrow_text_2 (its tail), units_per_mm and scale_text of `settings`.
// Returns answer.variable_choice.
std::int32_t ask_map_parameters(Screen& s, const ResultHeader& header, DrawingSettings& settings,
                                MapFormAnswer& answer);

// The cross-section form.  Fills arrow_text_1 (under the vertical arrow),
// arrow_text_2 (over it), arrow_text_3 / arrow_text_4 (left and right ends
// of the horizontal arrow), units_per_mm, vert_units_per_mm, scale_text and
// vert_scale_text.  Returns answer.variable_choice.
std::int32_t ask_section_parameters(Screen& s, const ResultHeader& header, DrawingSettings& settings,
                                    MapFormAnswer& answer);

// The form of the header's drawing: the cross-section form for drawing_kind
// 4, the map form otherwise.
std::int32_t ask_grid_parameters(Screen& s, const ResultHeader& header, DrawingSettings& settings,
                                 MapFormAnswer& answer);

}  // namespace vrk
