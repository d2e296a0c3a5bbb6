/*
 * Formats a float as 15 characters with six significant digits, in plain decimal or with an
 * exponent. One double multiplication yields the digits; when the product lies too close to a
 * rounding tie, round_to_significant works them out instead. Both give digits and an exponent e
 * meaning 0.dddddd times 10^e, from which the layout is chosen.
 */
#include "tests/support/dxf_real_reference.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "base/decimal_rounding.h"

namespace vrk {
namespace {

// Powers of ten as doubles, 10^k for k = -46 .. 51.
struct PowersOfTen {
  static constexpr int kLow = -46, kHigh = 51;
  double value[kHigh - kLow + 1];
  constexpr PowersOfTen() : value() {
    double p = 1;
    for (int k = 0; k <= kHigh; ++k, p *= 10) value[k - kLow] = p;
    for (int k = 1; k <= -kLow; ++k) value[-k - kLow] = 1 / value[k - kLow];
  }
  constexpr double operator()(int k) const { return value[k - kLow]; }
};
constexpr PowersOfTen kPow10;

void put_six(std::uint32_t d, char* p) {
  const std::uint32_t hi = d / 10000, mid = d / 100 % 100, lo = d % 100;
  std::memcpy(p, kDigitPairs + 2 * hi, 2);
  std::memcpy(p + 2, kDigitPairs + 2 * mid, 2);
  std::memcpy(p + 4, kDigitPairs + 2 * lo, 2);
}

// Six digits and the exponent of 0.dddddd times 10^e from one double
// product; false within 1e-6 of a tie (the exact path decides).
bool digits_by_double(double a, std::uint32_t& digits, int& e) {
  const int binary_exponent = static_cast<int>((std::bit_cast<std::uint64_t>(a) >> 52) & 0x7FF) - 1023;
  // 1233/4096 approximates log10(2), and the shift rounds down for negative exponents too, so e0
  // is right or one too small; the next line settles it. For 2.5 the binary exponent is 1, e0 is 1
  // and the digits are 250000.
  int e0 = ((binary_exponent * 1233) >> 12) + 1;
  if (a >= kPow10(e0)) ++e0;
  const double s = a * kPow10(6 - e0);
  std::uint32_t d = static_cast<std::uint32_t>(s);
  const double f = s - static_cast<double>(d);
  if (f > 0.5 - 1e-6 && f < 0.5 + 1e-6) return false;
  if (f > 0.5) ++d;
  // 999999.625 rounds up to seven digits, so it becomes 100000 with e 7.
  if (d == 1000000) {
    d = 100000;
    ++e0;
  }
  if (d < 100000 || d > 999999) return false;
  digits = d;
  e = e0;
  return true;
}

}  // namespace

void reference_dxf_real(float v, char out[15]) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  const std::uint32_t magnitude_bits = bits & 0x7FFFFFFFu;
  if (magnitude_bits >= 0x7F800000u) {
    std::memset(out, '*', 15);
    return;
  }
  std::memcpy(out, "               ", 15);
  // Negative zero is caught here too and prints without a sign.
  if (magnitude_bits == 0) {
    std::memcpy(out + 4, ".000000", 7);
    return;
  }
  const bool negative = (bits >> 31) != 0;
  const float a = std::bit_cast<float>(magnitude_bits);
  std::uint32_t digits = 0;
  int e = 0;
  char d[6];
  if (digits_by_double(static_cast<double>(a), digits, e)) {
    put_six(digits, d);
  } else {
    round_to_significant(a, 6, d, e);
  }
  // Here the point fits among the six digits: 2.5 has e 1 and gives 2.50000.
  if (e >= 0 && e <= 6) {
    char* p = out + 4;
    if (negative) p[-1] = '-';
    for (int k = 0; k < 7; ++k) p[k] = k < e ? d[k] : k == e ? '.' : d[k - 1];
    return;
  }
  char* p = out + 4;
  if (negative) out[3] = '-';
  p[0] = '.';
  std::memcpy(p + 1, d, 6);
  p[7] = 'E';
  p[8] = e < 0 ? '-' : '+';
  const int m = e < 0 ? -e : e;
  p[9] = static_cast<char>('0' + m / 10);
  p[10] = static_cast<char>('0' + m % 10);
}

}  // namespace vrk
