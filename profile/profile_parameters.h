#pragma once
// The form that asks how a kriged profile is to be drawn: the quantity
// (F5 moves among those the result holds), the scales along the profile
// and on the vertical axis, the scale inscription, title, sub-title and
// the texts at the two ends of the directing arrow.  Both profile exports
// ask it first.

#include <cstdint>

#include <string_view>

#include "base/fixed_text.h"
#include "drawing/export.h"
#include "drawing/map_parameters.h"
#include "screen/screen.h"
#include "results/result_header.h"

namespace vrk {

// The sub-title the form offers: blank for a profile along x, else
// " Starting point : " and the coordinates of the start (x and y; z too for
// a vertical profile and one at a level).  With full_coordinates a number
// of 100000 or more shows every integer digit; the form itself, in vrkacad,
// never asks for that.
FixedText<60> default_profile_subtitle(const ResultHeader& header, bool full_coordinates);

// The beginning of the scale inscription.
inline constexpr std::string_view kProfileScalePrefix = " Scale ";

// What Enter on the untouched form answers for the quantity `choice`
// (the sub-title with full_coordinates as default_profile_subtitle).
ProfileParameters profile_form_defaults(const ResultHeader& header, std::int32_t choice,
                                        bool full_coordinates = false);
// The size warnings of the answers, in the order the form asks them.
SizeWarnings profile_size_warnings(const ResultHeader& header, const ProfileParameters& parameters);

// The full-screen form, from its defaults every time; returns when Esc was
// pressed (also to close an "Error" pop-up) or when every check of Enter
// has passed and every size warning was accepted.  Selects help topic 4
// and hides the cursor on return.
ProfileParameters ask_profile_parameters(Screen& s, const ResultHeader& header);

}  // namespace vrk
