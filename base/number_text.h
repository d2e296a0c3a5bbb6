#pragma once
// The system's number texts: the 12-character form fields, the 15-character
// DXF reals and the label formats.  Digits come from the exact value of the
// single-precision real, never from printf or the locale; an exact decimal
// value lying halfway between two texts rounds away from zero.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fixed_text.h"

namespace vrk {

// The package's mark of an absent value, compared by exact equality.
inline constexpr float kMissingValue = 1.0E-30f;

// 12-character form field text of v (blank for the missing value).
FixedText<12> format_real12(float v);
// The same field with every integer digit of a value of 100000 or more in
// magnitude: the fixed form of the thousands (up to three decimals, trailing
// zeros dropped, fewer decimals when the field is short of room) in place of
// the exponent form, the integer part ending in column 6 when it has room
// there.  A value whose integer digits do not fit the field keeps the
// exponent form; every other value is format_real12's text.
FixedText<12> format_real12_full(float v);
// Reads a 12-character field; error is 0 when read, 1 when not a number.
float parse_real12(std::string_view text, int& error);

// Folds a code page 866 letter to upper case.
void upper_866(std::uint8_t& c);

// The ASCII DXF real: exactly 15 characters written to out (6 significant
// digits, fixed or exponent notation; the same text as the edit form
// "(g15.6)").  Zero of either sign is ".000000"; a value that is not finite
// gives 15 asterisks.
void format_dxf_real(float v, char out[15]);
// (The value line of the group, with CR LF: base/dxf_real_text.h.)

// Fixed-point text of v with `decimals` fraction digits, right-justified in
// exactly `width` characters written to out: a minus sign before a negative
// value, no 0 before the point when fraction digits follow (0.5 with 2
// decimals is ".50"), with 0 decimals the text ends with the point ("0." for a
// value that rounds to 0).  A text that does not fit, or a value that is not
// finite, becomes `width` asterisks.  The tables of dumpset use it.
void format_fixed(float v, std::size_t width, int decimals, char* out);

// Writes v with a Fortran-style edit form "(fW.D)", "(eW.D)" or "(gW.D)"
// into out, exactly W characters, right-justified, no 0 before the point.
// The letter may be upper or lower case; blanks inside the form are ignored.
// A value that does not fit (or is not finite) gives W asterisks.  Returns W,
// or 0 when the form is not understood or W exceeds capacity (or 100).
std::size_t format_edit(float v, std::string_view form, char* out, std::size_t capacity);

// How a label shows a value above 99999 in magnitude: the exponent form of
// the rule, or every integer digit in the fixed form of the values up to
// 99999 (its decimals, a field as wide as the work text).
enum class LargeNumbers : std::uint8_t { exponent, fixed };

// The label text of a number: the edit form chosen by the magnitude, left
// justified, a 0 put back before a leading point, blank-padded or cut into
// result (result_length bytes).  With LargeNumbers::fixed a value above
// 99999 whose fixed form does not fit the 20-character work text keeps the
// exponent form.
void format_number(float v, char* result, std::size_t result_length, std::string_view form_mid,
                   std::string_view form_small, std::string_view form_other,
                   LargeNumbers large = LargeNumbers::exponent);

}  // namespace vrk
