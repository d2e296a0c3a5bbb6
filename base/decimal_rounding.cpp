#include "base/decimal_rounding.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace vrk {
namespace {

// ---- The exact decimal of all the digits -----------------------------------

// The exact decimal value of a finite, non-zero float magnitude:
// 0.d1 d2 ... dn times 10^exp10, d1 not 0, no trailing zeros.  A float
// widened to double is exact, and a float has at most 112 significant
// decimal digits, so 121 digits from to_chars hold all of them.
struct ExactDecimal {
  char digits[128];
  int count;
  int exp10;
};

ExactDecimal exact_decimal(float magnitude) {
  char buf[160];
  const char* end =
      std::to_chars(buf, buf + sizeof buf, static_cast<double>(magnitude), std::chars_format::scientific, 120).ptr;
  ExactDecimal x{};
  const char* p = buf;
  x.digits[x.count++] = *p++;
  if (*p == '.') ++p;
  while (*p != 'e') x.digits[x.count++] = *p++;
  ++p;
  const bool negative_exponent = *p == '-';
  ++p;
  int e = 0;
  while (p != end) e = e * 10 + (*p++ - '0');
  x.exp10 = (negative_exponent ? -e : e) + 1;
  while (x.count > 1 && x.digits[x.count - 1] == '0') --x.count;
  return x;
}

// The integer made of the first n digits of x, the rest rounded half away
// from zero (exact digits: a 5 at the cut means at least halfway).  Writes
// its digits without leading zeros to out (nothing for 0) and returns their
// number: n, n + 1 after a carry, 0 or 1 when n <= 0.
int round_digits(const ExactDecimal& x, int n, char* out) {
  if (n < 0) return 0;
  const bool up = n < x.count && x.digits[n] >= '5';
  if (n == 0) {
    if (!up) return 0;
    out[0] = '1';
    return 1;
  }
  for (int i = 0; i < n; ++i) out[i] = i < x.count ? x.digits[i] : '0';
  if (!up) return n;
  int i = n - 1;
  while (i >= 0 && out[i] == '9') out[i--] = '0';
  if (i >= 0) {
    ++out[i];
    return n;
  }
  std::memmove(out + 1, out, static_cast<std::size_t>(n));
  out[0] = '1';
  return n + 1;
}

// ---- 128-bit integer rounding ----------------------------------------------

__extension__ typedef unsigned __int128 U128;

// 5^k for k = 0 .. 55 (5^55 < 2^128) and 10^k for k = 0 .. 38.
struct Powers {
  static constexpr int kFive = 55, kTen = 38;
  U128 five[kFive + 1];
  U128 ten[kTen + 1];
  constexpr Powers() : five(), ten() {
    five[0] = 1;
    for (int k = 1; k <= kFive; ++k) five[k] = five[k - 1] * 5;
    ten[0] = 1;
    for (int k = 1; k <= kTen; ++k) ten[k] = ten[k - 1] * 10;
  }
};
constexpr Powers kPowers;

int bit_width(U128 x) {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  return high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(x));
}

// A float magnitude as m times 2^q, m below 2^24.
struct Binary {
  std::uint32_t m;
  int q;
};

Binary binary_of(float magnitude) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude);
  const std::uint32_t biased = bits >> 23, fraction = bits & 0x7FFFFFu;
  if (biased == 0) return {fraction, -149};
  return {fraction | 0x800000u, static_cast<int>(biased) - 150};
}

// The whole part of m * 2^q * 10^s and whether the rest is at least one
// half, in exact integer arithmetic: with 10^s = 5^s * 2^s the value is a
// numerator over a denominator that are both integers, one of them a power
// of five shifted by the power of two.  False when either would not fit 128
// bits.
bool scale(Binary b, int s, U128& whole, bool& half_or_more) {
  if (s > Powers::kFive || -s > Powers::kFive) return false;
  U128 num = b.m;
  U128 den = 1;
  if (s >= 0) {
    if (__builtin_mul_overflow(num, kPowers.five[s], &num)) return false;
  } else {
    den = kPowers.five[-s];
  }
  const int t = b.q + s;
  if (t >= 0) {
    if (num != 0 && bit_width(num) + t > 128) return false;
    num <<= t;
  } else if (den == 1) {
    // Division by 2^k: the whole part is a shift, the half its last bit out.
    const int k = -t;
    if (k > 128) {
      whole = 0;
      half_or_more = false;  // num < 2^128 <= 2^(k-1)
    } else if (k == 128) {
      whole = 0;
      half_or_more = (num >> 127) != 0;
    } else {
      whole = num >> k;
      half_or_more = ((num >> (k - 1)) & 1) != 0;
    }
    return true;
  } else {
    if (bit_width(den) - t > 128) return false;
    den <<= -t;
  }
  if (den == 1) {
    whole = num;
    half_or_more = false;
    return true;
  }
  whole = num / den;
  const U128 rest = num - whole * den;
  half_or_more = rest >= den - rest;
  return true;
}

// The digits of x without leading zeros into out (nothing for 0); returns
// their number (at most 39).
int put_decimal(U128 x, char* out) {
  char buf[40];
  char* p = buf + sizeof buf;
  constexpr std::uint64_t kChunk = 10000000000000000000u;  // 10^19
  const U128 kLargest64 = ~std::uint64_t{0};
  while (x > kLargest64) {
    auto low = static_cast<std::uint64_t>(x % kChunk);
    x /= kChunk;
    for (int i = 0; i < 19; ++i, low /= 10) *--p = static_cast<char>('0' + low % 10);
  }
  auto v = static_cast<std::uint64_t>(x);
  while (v >= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * v, 2);
  } else if (v > 0) {
    *--p = static_cast<char>('0' + v);
  }
  const int n = static_cast<int>(buf + sizeof buf - p);
  std::memcpy(out, p, static_cast<std::size_t>(n));
  return n;
}

}  // namespace

namespace rounding_paths {

bool decimals_fast(float magnitude, int decimals, char* out, int& count) {
  U128 whole = 0;
  bool up = false;
  if (!scale(binary_of(magnitude), decimals, whole, up)) return false;
  count = put_decimal(whole + (up ? 1 : 0), out);
  return true;
}

int decimals_exact(float magnitude, int decimals, char* out) {
  const ExactDecimal x = exact_decimal(magnitude);
  const int keep = x.exp10 + decimals;
  if (keep > 200) return -1;
  return round_digits(x, keep, out);
}

bool significant_fast(float magnitude, int nsig, char* digits, int& e) {
  if (nsig < 1 || nsig > Powers::kTen - 1) return false;
  const Binary b = binary_of(magnitude);
  const int binary_exponent = b.q + std::bit_width(b.m) - 1;
  // floor(log10 2^x) + 1: the decimal exponent, or one short of it.
  int exponent = ((binary_exponent * 1233) >> 12) + 1;
  U128 whole = 0;
  bool up = false;
  if (!scale(b, nsig - exponent, whole, up)) return false;
  if (whole >= kPowers.ten[nsig]) {
    ++exponent;
    if (!scale(b, nsig - exponent, whole, up)) return false;
  }
  // The whole part has exactly nsig digits when the exponent is right.
  if (whole < kPowers.ten[nsig - 1] || whole >= kPowers.ten[nsig]) return false;
  if (up) ++whole;
  if (whole == kPowers.ten[nsig]) {
    whole = kPowers.ten[nsig - 1];
    ++exponent;
  }
  put_decimal(whole, digits);
  e = exponent;
  return true;
}

void significant_exact(float magnitude, int nsig, char* digits, int& e) {
  // The rounded digits and a carry into a new leading digit fit buf only for
  // the digit counts the callers may ask for.
  char buf[kMostSignificantDigits + 1];
  e = 0;
  if (nsig < 1 || nsig > kMostSignificantDigits) return;
  const ExactDecimal x = exact_decimal(magnitude);
  const int n = round_digits(x, nsig, buf);
  std::memcpy(digits, buf, static_cast<std::size_t>(nsig));
  e = n > nsig ? x.exp10 + 1 : x.exp10;
}

}  // namespace rounding_paths

int round_to_decimals(float magnitude, int decimals, char* out) {
  int count = 0;
  if (rounding_paths::decimals_fast(magnitude, decimals, out, count)) return count;
  return rounding_paths::decimals_exact(magnitude, decimals, out);
}

void round_to_significant(float magnitude, int nsig, char* digits, int& e) {
  if (rounding_paths::significant_fast(magnitude, nsig, digits, e)) return;
  rounding_paths::significant_exact(magnitude, nsig, digits, e);
}

}  // namespace vrk
