/*
 * Checks the writing and reading of numbers as text: the 15-character DXF real, edit forms, fixed
 * point, labels and the 12-column field. Tables written by hand hold the rounding ties, carries
 * and range ends. For large random runs the expected text comes from a slow reference that expands
 * a float into all its decimal digits with big integers, rounds the digit string and lays it out.
 * No floating-point arithmetic enters those digits, so the reference cannot share a rounding error
 * with the code under test.
 */
#include "base/number_text.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vrk {
namespace {

// ---- An independent exact reference ----------------------------------------
// The decimal value of a float by big-integer arithmetic: m * 2^q is the
// integer m * 2^q when q >= 0, else m * 5^-q divided by 10^-q.

struct Decimal {
  std::string digits;  // no leading or trailing zeros
  int exp10 = 0;       // value = 0.digits * 10^exp10
};

// The number is kept in 32-bit limbs, lowest first. The carry stays below the factor, so the
// 64-bit product cannot overflow and at most one limb is added.
void multiply(std::vector<std::uint32_t>& n, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (auto& limb : n) {
    const std::uint64_t p = static_cast<std::uint64_t>(limb) * factor + carry;
    limb = static_cast<std::uint32_t>(p);
    carry = p >> 32;
  }
  if (carry != 0) n.push_back(static_cast<std::uint32_t>(carry));
}

// Takes a positive finite value: a sign bit would get into the exponent field, and zero has no
// digits to give. Callers pass the absolute value and handle zero themselves.
Decimal exact_reference(float magnitude) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude);
  const int biased = static_cast<int>(bits >> 23);
  std::uint32_t m = bits & 0x7FFFFF;
  // A denormal is m * 2^-149. A normal float has the hidden bit added and the exponent lowered by
  // 127 + 23 = 150; 1.0 has the field 127, so m = 2^23 and q = -23.
  int q = -149;
  if (biased != 0) {
    m |= 0x800000;
    q = biased - 150;
  }
  std::vector<std::uint32_t> n{m};
  int point = 0;
  // Powers of two go in steps of at most 2^16, which fit the factor: 2^20 is 2^16 and then 2^4.
  for (int left = q; left > 0; left -= 16) multiply(n, 1u << (left < 16 ? left : 16));
  // 13 is the largest step that fits: 5^13 = 1220703125 is below 2^32, 5^14 is not.
  for (int left = -q; left > 0; left -= 13) {
    std::uint32_t f = 1;
    for (int i = 0; i < (left < 13 ? left : 13); ++i) f *= 5;
    multiply(n, f);
  }
  // The number of decimal places in n. For 0.5, m = 2^23 and q = -24, so n = 2^23 * 5^24 = 5 *
  // 10^23 with 24 places.
  if (q < 0) point = -q;
  std::string text;
  // Each round divides n by 10^9 and puts the remainder in front of the text as the next nine
  // digits, lowest group first.
  while (!(n.size() == 1 && n[0] == 0)) {
    std::uint64_t rem = 0;
    // Long division from the top limb down. The remainder is below 10^9, so each quotient fits one
    // limb again.
    for (std::size_t i = n.size(); i-- > 0;) {
      const std::uint64_t cur = (rem << 32) | n[i];
      n[i] = static_cast<std::uint32_t>(cur / 1000000000u);
      rem = cur % 1000000000u;
    }
    while (n.size() > 1 && n.back() == 0) n.pop_back();
    // Nine digits are written even when they are zeros, since a group inside the number needs
    // them: 1000000005 is the groups 1 and 000000005. The zeros this leaves in front are erased
    // after the loop.
    for (int i = 0; i < 9; ++i) {
      text.insert(text.begin(), static_cast<char>('0' + rem % 10));
      rem /= 10;
    }
  }
  const auto lead = text.find_first_not_of('0');
  text.erase(0, lead);
  Decimal d;
  // Taken after the leading zeros go and before the trailing ones do, as trailing zeros still hold
  // places. For 100, n is 10^19 with 17 places: 20 - 17 = 3, and the value is .1 * 10^3.
  d.exp10 = static_cast<int>(text.size()) - point;
  text.erase(text.find_last_not_of('0') + 1);
  d.digits = text;
  return d;
}

// Rounds the first n digits half away from zero; returns the digit string
// (n or n + 1 digits; empty for 0).
std::string round_reference(const Decimal& d, int n) {
  // With n below zero the value is less than a tenth of the last place wanted and rounds to
  // nothing. With n = 0 the first digit still decides, and 5 or more gives "1".
  if (n < 0) return "";
  std::string r;
  for (int i = 0; i < n; ++i) r += i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
  // One digit is enough to decide, because the digits are exact: 5 or more is at least half, and a
  // tie goes up with the rest.
  if (n < static_cast<int>(d.digits.size()) && d.digits[n] >= '5') {
    int i = n - 1;
    while (i >= 0 && r[i] == '9') r[i--] = '0';
    // Every kept digit was a 9, or none was kept, so the carry becomes a new leading digit: 999 to
    // two digits gives "100", one digit longer than asked.
    if (i < 0) {
      r.insert(r.begin(), '1');
    } else {
      ++r[i];
    }
  }
  return r;
}

std::string pad_left(std::string s, std::size_t width) {
  // Text that does not fit gives a field full of stars, not a cut number that could be misread.
  if (s.size() > width) return std::string(width, '*');
  return std::string(width - s.size(), ' ') + s;
}

// The general form with nsig digits in width columns, as the DXF real lays it.
std::string general_reference(float v, int nsig, std::size_t width) {
  const float a = std::fabs(v);
  // Zero keeps these digits and e = 0, which the fixed branch below writes as .000000.
  std::string digits(static_cast<std::size_t>(nsig), '0');
  int e = 0;
  if (a != 0) {
    const Decimal d = exact_reference(a);
    digits = round_reference(d, nsig);
    e = d.exp10;
    // A carry made one digit too many. 999999.5 gives "1000000" with e = 6; dropping the last zero
    // and raising e to 7 takes it out of the fixed range, to .100000E+07.
    if (static_cast<int>(digits.size()) > nsig) {
      digits.pop_back();
      ++e;
    }
  }
  // Negative zero is not below zero, so it gets no sign.
  const std::string sign = v < 0 ? "-" : "";
  // The point can stand before, between or after the digits: 0.5 has e = 0 and gives .500000,
  // 100000 has e = 6 and gives 100000. with the point last. Four blanks fill the place of the
  // exponent.
  if (e >= 0 && e <= nsig) {
    return pad_left(sign + digits.substr(0, e) + "." + digits.substr(e), width - 4) + "    ";
  }
  // Two exponent digits are enough, as floats run from about E-44 to E+39 in this form.
  const int m = std::abs(e);
  return pad_left(sign + "." + digits + "E" + (e < 0 ? "-" : "+") + char('0' + m / 10) + char('0' + m % 10),
                  width);
}

std::string fixed_reference(float v, int decimals, std::size_t width) {
  const float a = std::fabs(v);
  std::string r;
  if (a != 0) {
    const Decimal d = exact_reference(a);
    // Rounds at the last decimal by counting digits from the first: 1234.125 with 2 decimals has
    // exp10 = 4, so six digits are kept and the tie gives 123413, to be split as 1234.13.
    r = round_reference(d, d.exp10 + decimals);
  }
  while (static_cast<int>(r.size()) < decimals) r.insert(r.begin(), '0');
  // The zeros put in front have made r at least as long as the decimals, so the difference cannot
  // wrap around.
  std::string whole = r.substr(0, r.size() - decimals);
  // A zero before the point is written just when there are no decimals, where a lone point would
  // be left: 0.3 gives "0." but 0.5 with two decimals gives ".50".
  if (whole.empty() && decimals == 0) whole = "0";
  // The sign comes from the value and not from the rounded digits, so -0.001 with two decimals is
  // "-.00".
  return pad_left((v < 0 ? "-" : "") + whole + "." + r.substr(r.size() - decimals), width);
}

// The text must not be longer than the width, or the unsigned difference wraps around.
std::string padded(std::string s, std::size_t width) { return s + std::string(width - s.size(), ' '); }

std::string dxf(float v) {
  char out[15];
  format_dxf_real(v, out);
  // The buffer has no terminating zero, so the length is given.
  return std::string(out, 15);
}

std::string edit(float v, std::string_view form) {
  char out[100];
  // A refused form returns 0 and so gives an empty string, which matches no expected text.
  const std::size_t n = format_edit(v, form, out, sizeof out);
  return std::string(out, n);
}

std::string fixed(float v, std::size_t width, int decimals) {
  // Starts with "?" so that a column left unwritten shows in the comparison.
  std::string out(width, '?');
  format_fixed(v, width, decimals, out.data());
  return out;
}

#if defined(__SANITIZE_ADDRESS__)
// A tenth of the usual count, because code built with the address sanitizer runs several times
// slower.
constexpr int kRandomFloats = 100000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kRandomFloats = 100000;
#else
constexpr int kRandomFloats = 1000000;
#endif
#else
constexpr int kRandomFloats = 1000000;
#endif

// ---- The DXF real -----------------------------------------------------------

struct DxfCase {
  float value;
  const char* text;  // all 15 characters
};

TEST(DxfReal, WritesTheFifteenCharacters) {
  // The exponent belongs to a mantissa below one, so 0.05 is .500000E-01. The point moves right
  // through the six digits as the value grows, and a value of a million or more takes the exponent
  // form.
  const DxfCase cases[] = {
      // The examples of the group format.
      {0.0f, "    .000000    "},
      {0.5f, "    .500000    "},
      {-0.25f, "   -.250000    "},
      {1.0f, "    1.00000    "},
      {2.5f, "    2.50000    "},
      {250.0f, "    250.000    "},
      {100000.0f, "    100000.    "},
      {9.9999996f, "    10.0000    "},
      {-0.05f, "   -.500000E-01"},
      {0.402121f, "    .402121    "},
      // Negative zero is zero; no sign.
      {-0.0f, "    .000000    "},
      // Exact ties round away from zero.
      {123456.5f, "    123457.    "},
      {-123456.5f, "   -123457.    "},
      {12345.25f, "    12345.3    "},
      {1234.125f, "    1234.13    "},
      {1234565.0f, "    .123457E+07"},
      {-1234565.0f, "   -.123457E+07"},
      // Carry into a new leading digit at the ends of the fixed range.
      {999999.5f, "    .100000E+07"},
      {999999.4375f, "    999999.    "},
      {1.0e6f, "    .100000E+07"},
      {0.1f, "    .100000    "},
      {0.099999994f, "    .100000    "},
      {0.09999995f, "    .999999E-01"},
      // The ends of the float range and the missing-value mark.
      {FLT_MAX, "    .340282E+39"},
      {-FLT_MAX, "   -.340282E+39"},
      {FLT_MIN, "    .117549E-37"},
      {std::bit_cast<float>(std::uint32_t{1}), "    .140130E-44"},
      {kMissingValue, "    .100000E-29"},
      {INFINITY, "***************"},
      {NAN, "***************"},
  };
  for (const auto& c : cases) EXPECT_EQ(dxf(c.value), c.text) << "value " << c.value;
}

TEST(DxfReal, AgreesWithTheExactDigitsOverTheWholeRange) {
  // A fixed seed, so that a failure comes back with the same values on the next run.
  std::mt19937 gen(20261221);
  std::uniform_int_distribution<std::uint32_t> any_bits;
  std::uniform_int_distribution<int> small_int(0, 2000000);
  int mismatches = 0;
  auto check = [&](float v) {
    const std::string want = general_reference(v, 6, 15);
    const std::string got = dxf(v);
    // The && counts every mismatch but reports no more than the first ten, which keeps a broken
    // formatter from flooding the log.
    if (got != want && ++mismatches <= 10) {
      ADD_FAILURE() << "bits " << std::bit_cast<std::uint32_t>(v) << " want [" << want << "] got [" << got << "]";
    }
    // The general edit form with the same width and digits has to give the same text through its
    // own entry.
    if (got != edit(v, "(g15.6)") && ++mismatches <= 10) {
      ADD_FAILURE() << "bits " << std::bit_cast<std::uint32_t>(v) << " differs from (g15.6)";
    }
  };
  for (int i = 0; i < kRandomFloats; ++i) {
    const std::uint32_t bits = any_bits(gen);
    // An exponent field of all ones means infinity or NaN, which have no decimal digits for the
    // reference to give.
    if ((bits & 0x7F800000u) == 0x7F800000u) continue;
    check(std::bit_cast<float>(bits));
  }
  // Halves and quarters near the fixed range hold the ties; neighbours of
  // the powers of ten hold the carries.
  for (int i = 0; i < kRandomFloats / 10; ++i) {
    // These values are exact as floats, since 2000000.5 needs 22 of the 24 bits. They put the tie
    // at the seventh digit at three magnitudes: 123456.5, 12345.25 and 1234.125.
    const int k = small_int(gen);
    check(static_cast<float>(k) + 0.5f);
    check(static_cast<float>(k) / 4.0f);
    check(-static_cast<float>(k) / 8.0f);
  }
  for (int p = -45; p <= 38; ++p) {
    const float t = std::pow(10.0f, static_cast<float>(p));
    float below = t, above = t;
    for (int step = 0; step < 40; ++step) {
      check(below);
      check(above);
      // Steps from one float to the next, 40 to each side. Going down from the smallest powers
      // reaches zero and stays there, which is a valid value to check.
      below = std::nextafter(below, 0.0f);
      above = std::nextafter(above, INFINITY);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// ---- Edit forms and fixed point ----------------------------------------------

struct EditCase {
  float value;
  const char* form;
  const char* text;
};

TEST(EditForm, WritesFixedExponentAndGeneralForms) {
  const EditCase cases[] = {
      {0.5f, "(f9.4)", "    .5000"},
      {1.0e6f, "(e9.3)", " .100E+07"},
      {-5.0e-4f, "(e9.3)", "-.500E-03"},
      {0.0f, "(e9.3)", " .000E+00"},
      {12.34f, "(f9.2)", "    12.34"},
      {0.125f, "(f6.2)", "   .13"},
      {-0.125f, "(f6.2)", "  -.13"},
      {1000.0f, "(f5.2)", "*****"},
      {0.3f, "(f4.0)", "  0."},
      {2.5f, "(f4.0)", "  3."},
      {12.5f, "(g11.4)", "  12.50    "},
      {0.05f, "(g11.4)", "  .5000E-01"},
      {1.0e6f, "(G11.4)", "  .1000E+07"},
      {0.5f, "(F 8. 6)", " .500000"},
      {NAN, "(f6.2)", "******"},
  };
  // 1000 under (f5.2) would need the seven characters 1000.00, so the five columns become stars.
  // The row "(F 8. 6)" shows that capital letters and blanks in a form are accepted.
  for (const auto& c : cases) EXPECT_EQ(edit(c.value, c.form), c.text) << c.value << " " << c.form;
}

TEST(EditForm, RefusesFormsItDoesNotUnderstand) {
  char out[8];
  // Each form breaks one thing: the letter, the opening bracket, the decimals, the width, the
  // closing bracket, an exponent form without digits, and text after the form.
  for (const char* form : {"(x9.2)", "f9.2", "(f9)", "(f.2)", "(f9.2", "(e9.0)", "(f9.2)x)"}) {
    EXPECT_EQ(format_edit(1.0f, form, out, sizeof out), 0u) << form;
  }
  EXPECT_EQ(format_edit(1.0f, "(f9.2)", out, sizeof out), 0u) << "wider than the room given";
  // Exactly as wide as the room: the text fills all eight bytes and no terminating zero is added.
  EXPECT_EQ(format_edit(1.0f, "(f8.2)", out, sizeof out), 8u);
}

TEST(FixedPoint, WritesTheColumnsOfATable) {
  struct Case {
    float value;
    std::size_t width;
    int decimals;
    const char* text;
  } const cases[] = {
      {0.5f, 8, 2, "     .50"},   {-0.5f, 8, 6, "-.500000"},  {5.0f, 8, 0, "      5."},
      {0.3f, 8, 0, "      0."},   {1234567.0f, 8, 0, "1234567."}, {12345678.0f, 8, 0, "********"},
      {0.999f, 8, 6, " .999000"}, {2.5f, 4, 0, "  3."},          {1.0e-30f, 15, 13, " .0000000000000"},
      {INFINITY, 5, 1, "*****"},
      // Zero of either sign never reaches the rounding: no minus sign.
      {-0.0f, 8, 2, "     .00"},  {-0.0f, 8, 0, "      0."},
  };
  // A width of 8 leaves seven digits beside the point: 1234567. fits and 12345678. does not. The
  // tie 2.5 without decimals goes to 3.
  for (const auto& c : cases) EXPECT_EQ(fixed(c.value, c.width, c.decimals), c.text) << c.value;
}

TEST(FixedPoint, AgreesWithTheExactDigits) {
  std::mt19937 gen(7);
  // Magnitudes run from 10^-9 to nearly 10^10. With 13 decimals the width of 16 leaves two columns
  // before the point, so the run covers overflow into stars as well as values that round to zero.
  std::uniform_real_distribution<float> mantissa(1.0f, 10.0f);
  std::uniform_int_distribution<int> power(-9, 9), decimals(0, 13), sign(0, 1);
  int mismatches = 0;
  for (int i = 0; i < kRandomFloats / 10; ++i) {
    float v = mantissa(gen) * std::pow(10.0f, static_cast<float>(power(gen)));
    // Multiples of 1/8 end in .125, .25, .375, .5 and so on, which gives real ties at 0, 1 and 2
    // decimals; random values would hardly hit one.
    if (i % 3 == 0) v = std::round(v * 8.0f) / 8.0f;  // dyadic ties
    if (sign(gen) != 0) v = -v;
    const int d = decimals(gen);
    const std::string want = fixed_reference(v, d, 16);
    const std::string got = fixed(v, 16, d);
    if (got != want && ++mismatches <= 10) ADD_FAILURE() << v << " d " << d << " [" << want << "] [" << got << "]";
    // The edit form is built with the same width and decimals and has to agree with the direct
    // call.
    if (edit(v, "(f16." + std::to_string(d) + ")") != got && ++mismatches <= 10) ADD_FAILURE() << v << " f form";
  }
  EXPECT_EQ(mismatches, 0);
}

// ---- Label texts --------------------------------------------------------------

TEST(NumberLabel, ChoosesTheFormByMagnitudeAndPutsTheZeroBack) {
  struct Case {
    float value;
    const char* text;
  } const labels[] = {
      {0.0f, "0.0"},        {0.125f, "0.1250"},        {-0.5f, "-0.5000"},       {12.34f, "12.34"},
      {1.0e6f, "0.100E+07"}, {0.001f, "0.100E-02"},    {-5.0e-4f, "-0.500E-03"}, {10.0f, "10.0000"},
      {99999.0f, "99999.00"}, {99999.01f, "0.100E+06"}, {-0.0f, "0.0"},
  };
  for (const auto& c : labels) {
    char result[25];
    // The forms are for middle, small and extreme values in that order: 12.34 takes (f9.2), 10.0
    // still takes (f9.4), and 0.001 and 99999.01 take (e9.3). The text is moved to the left, a
    // zero is put before a leading point, and blanks fill the rest.
    format_number(c.value, result, sizeof result, "(f9.2)", "(f9.4)", "(e9.3)");
    EXPECT_EQ(std::string(result, 25), padded(c.text, 25)) << c.value;
  }
  const struct Case legend[] = {
      {123.5f, "123.5000"}, {5.0f, "5.000000"}, {1.0e6f, "0.1000E+07"}, {5.0e-4f, "0.5000E-03"},
  };
  for (const auto& c : legend) {
    char result[12];
    // The exponent form may also be a general one: 1.0e6 under (g11.4) gives 0.1000E+07.
    format_number(c.value, result, sizeof result, "(f11.4)", "(f11.6)", "(g11.4)");
    EXPECT_EQ(std::string(result, 12), padded(c.text, 12)) << c.value;
  }
  char cut[4];
  // A result that is too short cuts the text and does not round it again: 12.34 leaves 12.3, with
  // no stars.
  format_number(12.34f, cut, sizeof cut, "(f9.2)", "(f9.4)", "(e9.3)");
  EXPECT_EQ(std::string(cut, 4), "12.3");
}

// ---- The 12-character field ----------------------------------------------------

TEST(Real12, FormatsTheFormFields) {
  struct Case {
    float value;
    const char* text;  // all 12 columns
  } const cases[] = {
      {kMissingValue, "            "}, {1.0f, "     1      "},     {1000.0f, "  1000      "},
      {12.5f, "    12.5    "},        {0.5f, "      .5    "},     {0.0f, "     0      "},
      {0.00001f, " .1E-04     "},     {-0.25f, "     -.25   "},   {500.0f, "   500      "},
      {100000.0f, " .1E+06     "},    {-100000.0f, "-.1E+06     "}, {123456.0f, " .1235E+06  "},
      {1234.5678f, "  1234.568  "},   {0.001234f, " .001234    "}, {1.0e-4f, "      .0001 "},
      {-3.0f, "    -3      "},        {-123.45678f, "  -123.45678"}, {1.5f, "     1.5    "},
  };
  // The integer digits of 1, 12.5 and 1000 all end in column 6, so the points line up when such
  // fields stand under each other. The missing value is a blank field, while zero is written as 0.
  for (const auto& c : cases) EXPECT_EQ(format_real12(c.value).view(), c.text) << c.value;
}

TEST(NumberLabel, FullDigitsKeepTheFixedFormAboveTheExponentBound) {
  struct Case {
    float value;
    const char* exponent;  // the rule's own text
    const char* fixed;     // with every integer digit
  } const labels[] = {
      {178000.0f, "0.178E+06", "178000.00"},
      {-182000.0f, "-0.182E+06", "-182000.00"},
      // 99999.0078125, the float nearest 99999.01: just past the bound.
      {99999.01f, "0.100E+06", "99999.01"},
      {1.0e6f, "0.100E+07", "1000000.00"},
      // 2^56: 17 digits, a point and 2 decimals fill the 20 characters.
      {72057594037927936.0f, "0.721E+17", "72057594037927936.00"},
      // 2^60: 19 digits do not fit; the exponent form stays.
      {1152921504606846976.0f, "0.115E+19", "0.115E+19"},
      // Below the bound, and the small values, nothing changes.
      {12.34f, "12.34", "12.34"},
      {99999.0f, "99999.00", "99999.00"},
      {-5.0e-4f, "-0.500E-03", "-0.500E-03"},
      {0.0f, "0.0", "0.0"},
  };
  for (const auto& c : labels) {
    char result[25];
    format_number(c.value, result, sizeof result, "(f9.2)", "(f9.4)", "(e9.3)");
    EXPECT_EQ(std::string(result, 25), padded(c.exponent, 25)) << c.value;
    // Written into the same buffer on purpose: 99999.01 is a character shorter than the 0.100E+06
    // before it, so the blanks must cover what was there.
    format_number(c.value, result, sizeof result, "(f9.2)", "(f9.4)", "(e9.3)", LargeNumbers::fixed);
    EXPECT_EQ(std::string(result, 25), padded(c.fixed, 25)) << c.value;
  }
  // The legend forms keep their four decimals.
  char legend[16];
  // The number of decimals comes from the first form, (f11.4), even though the value is past the
  // bound where the third form would be used.
  format_number(250000.0f, legend, sizeof legend, "(f11.4)", "(f11.6)", "(g11.4)", LargeNumbers::fixed);
  EXPECT_EQ(std::string(legend, 16), padded("250000.0000", 16));
}

TEST(Real12, FullDigitsShowTheWholeNumberFromOneHundredThousand) {
  struct Case {
    float value;
    const char* text;  // all 12 columns
  } const cases[] = {
      // Six integer digits end in column 6, as the thousands do.
      {178000.0f, "178000      "},
      {123456.0f, "123456      "},
      // 123456.703125: the three decimals of the thousands.
      {123456.7f, "123456.703  "},
      // Longer integers start in column 1.
      {-250000.0f, "-250000     "},
      {1234567.0f, "1234567     "},
      // 12345679: with three decimals the text just fits, then the zeros go.
      {12345678.9f, "12345679    "},
      // 12345678848: no room for a decimal, none is written.
      {12345678901.0f, "12345678848 "},
      // 123456790528 with its point is 13 characters: the exponent form.
      {123456789012.0f, " .1235E+12  "},
      // Below 100000, and the small values: format_real12's texts.
      {1000.0f, "  1000      "},
      {0.00001f, " .1E-04     "},
      {kMissingValue, "            "},
  };
  // The digits are those of the stored float and not of the literal: near 12345678.9 floats are 1
  // apart, so the value is 12345679.
  for (const auto& c : cases) EXPECT_EQ(format_real12_full(c.value).view(), c.text) << c.value;
}

TEST(Real12, ReadsIntegersAndRealsWithFourImpliedDecimals) {
  struct Case {
    const char* text;
    float value;
  } const cases[] = {
      {"12", 12.0f},         {"1.5", 1.5f},        {"1 2", 12.0f},         {"            ", 0.0f},
      {"  -7", -7.0f},       {"+3", 3.0f},         {"15E2", 0.15f},        {"1.5E2", 150.0f},
      {"12345E1", 12.345f},  {".5", 0.5f},         {"5.", 5.0f},           {"-1.5E-2", -0.015f},
      {"1E-99", 0.0f},       {"123456789012", 123456789012.0f},
  };
  for (const auto& c : cases) {
    // Starts at -1 so that a success has to set 0 itself; the refusals below start at 0 for the
    // same reason.
    int error = -1;
    // The four implied decimals apply to digits with an exponent and no point: 15E2 is 0.0015 *
    // 100 = 0.15, while 1.5E2 is 150 and a bare 12 stays 12. Blanks inside are skipped, and an
    // empty field is 0.
    EXPECT_EQ(parse_real12(c.text, error), c.value) << c.text;
    EXPECT_EQ(error, 0) << c.text;
  }
  // Too large a number, 1E99, is an error, whereas 1E-99 above quietly becomes 0.
  for (const char* bad : {"1,5", "E5", "1.5E", "1.2.3", "-", "1E99", "abc", "1.5E+"}) {
    int error = 0;
    parse_real12(bad, error);
    EXPECT_EQ(error, 1) << bad;
  }
}

TEST(Real12, ReadsBackWhatItWrites) {
  for (float v : {1.0f, 12.5f, -0.25f, 1234.568f, 0.001234f, 250000.0f, -3.0f}) {
    int error = 1;
    const auto text = format_real12(v);
    // The values are chosen with few enough digits to survive the field. 123456, written as
    // .1235E+06, would come back as 123500.
    EXPECT_FLOAT_EQ(parse_real12(text.view(), error), v) << text.str();
    EXPECT_EQ(error, 0);
  }
}

TEST(Upper866, FoldsLatinAndCyrillicLetters) {
  // In code page 866 the small Cyrillic letters lie in two runs with different distances to the
  // capitals: 0xA0 to 0xAF are 0x20 above them, 0xE0 to 0xEF are 0x50 above. Between the runs are
  // line-drawing characters, which must stay, and so does 0xF1.
  const std::uint8_t cases[][2] = {
      {'a', 'A'},   {'z', 'Z'},   {'Z', 'Z'},   {'1', '1'},   {0xA0, 0x80}, {0xAF, 0x8F},
      {0xE0, 0x90}, {0xEF, 0x9F}, {0x80, 0x80}, {0xB0, 0xB0}, {0xDF, 0xDF}, {0xF1, 0xF1},
  };
  for (const auto& c : cases) {
    std::uint8_t b = c[0];
    upper_866(b);
    EXPECT_EQ(b, c[1]) << int{c[0]};
  }
}

}  // namespace
}  // namespace vrk
