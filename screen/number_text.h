#pragma once
// The system's number texts: the 12-character form fields, the 15-character
// DXF reals and the label formats.  Digits come from the exact value of the
// single-precision real, never from printf or the locale; an exact decimal
// value lying halfway between two texts rounds away from zero.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "screen/fixed_text.h"

namespace vrk {

// The package's mark of an absent value, compared by exact equality.
inline constexpr float kMissingValue = 1.0E-30f;

// 12-character form field text of v (blank for the missing value).
FixedText<12> format_real12(float v);
// Reads a 12-character field; error is 0 when read, 1 when not a number.
float parse_real12(std::string_view text, int& error);

// Folds a code page 866 letter to upper case.
void upper_866(std::uint8_t& c);

// The ASCII DXF real: exactly 15 characters written to out (6 significant
// digits, fixed or exponent notation).
void format_dxf_real(float v, char out[15]);

// Writes v with a Fortran-style edit form "(fW.D)", "(eW.D)" or "(gW.D)"
// into out, exactly W characters, right-justified, no 0 before the point.
// Returns W, or 0 when the form is not understood.
std::size_t format_edit(float v, std::string_view form, char* out, std::size_t capacity);

// The label text of a number: the edit form chosen by the magnitude, left
// justified, a 0 put back before a leading point, blank-padded or cut into
// result (result_length bytes).
void format_number(float v, char* result, std::size_t result_length, std::string_view form_mid,
                   std::string_view form_small, std::string_view form_other);

}  // namespace vrk
