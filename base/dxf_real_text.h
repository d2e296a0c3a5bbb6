#pragma once
// The ASCII DXF real's value line inline, for the group writer's hot path:
// the 15 characters of format_dxf_real (base/number_text.h) and CR LF, put
// together in two 64-bit words.  The floats from 2^-19 to below 999999.5
// take an exact integer path here; the others, the zeros and the values
// that are not finite an out-of-line one.

#include <bit>
#include <cstdint>
#include <cstring>

#include "base/little_endian.h"

namespace vrk {
namespace dxf_real_text {

// The exact integer path takes the floats from 2^-19 up to the last one
// below 999999.5 (every coordinate of a drawing in millimetres): biased
// exponent fields 108 .. 146.  A float there is m / 2^t with t = 150 - field
// and m its 24-bit significand; the binade's lowest value has k digits
// before the point (k <= 0: -k zeros after it), so the value times
// 10^(6-k) lies in [100000, 2000000) and m times 10^(6-k) stays below 2^61.
// From the significand `carry` on, the rounded value has a seventh digit
// and takes one power of ten less (k < 6 there, 999999.5 being the end).
inline constexpr int kExactFirst = 108, kExactLast = 146;
inline constexpr std::uint32_t kExactLowBits = 0x36000000u;  // 2^-19
inline constexpr std::uint32_t kExactEndBits = 0x497423F8u;  // 999999.5
static_assert(std::bit_cast<std::uint32_t>(0x1p-19f) == kExactLowBits &&
              std::bit_cast<std::uint32_t>(999999.5f) == kExactEndBits);
struct ExactBinade {
  std::uint64_t scale;        // 10^(6-k)
  std::uint64_t carry_scale;  // 10^(5-k)
  std::uint32_t carry;        // 2^24 in a binade without a carry
  std::int32_t digits_before; // k
};
struct ExactBinades {
  ExactBinade binade[kExactLast - kExactFirst + 1];
  constexpr ExactBinades() : binade() {
    for (int field = kExactFirst; field <= kExactLast; ++field) {
      const int x = field - 127;  // the binade starts at 2^x
      // The decimal digits of 2^|x|; 2^n is never a power of ten for n > 0,
      // so below 1 the count of zeros after the point is one less.
      std::uint64_t p = std::uint64_t{1} << (x < 0 ? -x : x);
      int n = 0;
      for (; p != 0; p /= 10) ++n;
      const int k = x >= 0 ? n : 1 - n;
      std::uint64_t scale = 1;
      for (int j = 0; j < 6 - k; ++j) scale *= 10;
      // The least m with m 10^(6-k) + 2^(t-1) >= 10^6 2^t.
      const int t = 150 - field;
      const std::uint64_t need = (std::uint64_t{1000000} << t) - (std::uint64_t{1} << (t - 1));
      const std::uint64_t carry = (need + scale - 1) / scale;
      ExactBinade& b = binade[field - kExactFirst];
      b.scale = scale;
      b.carry_scale = scale / 10;
      b.carry = static_cast<std::uint32_t>(carry < (1u << 24) ? carry : (1u << 24));
      b.digits_before = k;
    }
  }
};
inline constexpr ExactBinades kExactBinades;

// The two ASCII digits of 0 .. 99 as a little-endian 16-bit word.
struct DigitPairWords {
  std::uint16_t word[100];
  constexpr DigitPairWords() : word() {
    for (int i = 0; i < 100; ++i) word[i] = static_cast<std::uint16_t>(('0' + i / 10) | ('0' + i % 10) << 8);
  }
};
inline constexpr DigitPairWords kPairWords;

// d (< 10^6) as six ASCII digits in the low six bytes of a little-endian
// word, the leading digit first.  d times 429497 (2^32 / 10^4 rounded up)
// holds d / 10^4 above bit 32 and the rest as a 32-bit fraction, too large
// by less than 10^-4 of a unit of its last pair: each multiplication by 100
// lifts the next pair above bit 32, so the three pairs take two short
// products in a row and no division.
inline std::uint64_t six_digit_word(std::uint32_t d) {
  constexpr std::uint64_t kLow32 = 0xFFFFFFFFu;
  const std::uint64_t y0 = std::uint64_t{d} * 429497u;
  const std::uint64_t y1 = (y0 & kLow32) * 100;
  const std::uint64_t y2 = (y1 & kLow32) * 100;
  return std::uint64_t{kPairWords.word[y0 >> 32]} | std::uint64_t{kPairWords.word[y1 >> 32]} << 16 |
         std::uint64_t{kPairWords.word[y2 >> 32]} << 32;
}

// The 15 characters and CR as two little-endian words: bytes 0 .. 7 and
// 8 .. 15 of the value line.
struct DxfRealWords {
  std::uint64_t first, second;
};

// Eight characters as a little-endian word.
constexpr std::uint64_t word_of(const char (&text)[9]) {
  std::uint64_t w = 0;
  for (int i = 7; i >= 0; --i) w = w << 8 | static_cast<unsigned char>(text[i]);
  return w;
}
inline constexpr std::uint64_t kBlanks4 = word_of("    \0\0\0\0");
inline constexpr std::uint64_t kCarriageReturn = word_of("\0\0\0\0\0\0\0\r");
inline constexpr DxfRealWords kZeroLine = {word_of("    .000"), word_of("000    \r")};
inline constexpr DxfRealWords kNoNumberLine = {word_of("********"), word_of("*******\r")};

// One 8-byte store of a little-endian word.
inline void store_word(char* p, std::uint64_t w) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &w, 8);
  } else {
    put_le64(reinterpret_cast<std::uint8_t*>(p), w);
  }
}

// The line of the float with these bits, digits (100000 .. 999999) and e:
// the value is 0.digits times 10^e.
[[gnu::always_inline]] inline DxfRealWords compose(std::uint32_t bits, std::uint32_t digits, int e) {
  // '-' is ' ' + 13.
  const std::uint64_t sign = 0x20u + (bits >> 31) * 0x0Du;
  const std::uint64_t word = six_digit_word(digits);
  if (static_cast<unsigned>(e) <= 6) {
    // Seven characters in columns 5 .. 11: the digits with the point after
    // the first e of them, by masks.
    const unsigned at = 8 * static_cast<unsigned>(e);
    const std::uint64_t before = (std::uint64_t{1} << at) - 1;
    const std::uint64_t fixed =
        (word & before) | std::uint64_t{'.'} << at | ((word << 8) & (~std::uint64_t{0} << (at + 8)));
    return {kBlanks4 >> 8 | sign << 24 | fixed << 32, fixed >> 32 | kBlanks4 << 24 | kCarriageReturn};
  }
  // Eleven characters in columns 5 .. 15: .dddddd, E, the exponent's sign
  // and two digits.
  const unsigned magnitude = static_cast<unsigned>(e < 0 ? -e : e);
  const std::uint64_t exponent = kPairWords.word[magnitude];
  const std::uint64_t exponent_sign = e < 0 ? '-' : '+';
  return {kBlanks4 >> 8 | sign << 24 | std::uint64_t{'.'} << 32 | (word & 0xFFFFFFu) << 40,
          (word >> 24 & 0xFFFFFFu) | std::uint64_t{'E'} << 24 | exponent_sign << 32 | exponent << 40 | kCarriageReturn};
}

// Every float outside the exact path.
DxfRealWords words_outside(std::uint32_t bits);

[[gnu::always_inline]] inline DxfRealWords words(float v) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  const std::uint32_t magnitude_bits = bits & 0x7FFFFFFFu;
  if (magnitude_bits - kExactLowBits >= kExactEndBits - kExactLowBits) [[unlikely]] return words_outside(bits);
  // Exact: round(m 10^j / 2^t) in integers, a tie going up.
  const std::uint32_t field = magnitude_bits >> 23;
  const ExactBinade& b = kExactBinades.binade[field - kExactFirst];
  const std::uint64_t m = (magnitude_bits & 0x7FFFFFu) | 0x800000u;
  const int t = 150 - static_cast<int>(field);
  const bool carry = m >= b.carry;
  const std::uint64_t n = m * (carry ? b.carry_scale : b.scale);
  const auto digits = static_cast<std::uint32_t>((n + (std::uint64_t{1} << (t - 1))) >> t);
  return compose(bits, digits, b.digits_before + (carry ? 1 : 0));
}

}  // namespace dxf_real_text

// The value line of an ASCII DXF real group: the 15 characters of
// format_dxf_real, then CR LF, in 17 bytes at out.
inline void format_dxf_real_line(float v, char* out) {
  const dxf_real_text::DxfRealWords w = dxf_real_text::words(v);
  dxf_real_text::store_word(out, w.first);
  dxf_real_text::store_word(out + 8, w.second);
  out[16] = '\n';
}

}  // namespace vrk
