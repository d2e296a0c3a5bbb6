#include "base/number_text.h"

#include "base/decimal_rounding.h"
#include "base/dxf_real_text.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cstring>
#include <system_error>

namespace vrk {
namespace {

// Longest field any edit form may ask for.
constexpr int kMaxField = 100;

// v rounded to nsig significant digits: digits[0..nsig) and the exponent e of
// 0.ddd times 10^e (after a carry into a new leading digit).  Zero gives
// nsig zeros and e = 0.
void round_significant(float v, int nsig, char* digits, int& e) {
  e = 0;
  if (nsig < 1 || nsig > kMaxField) return;  // the callers keep 1 .. kMaxField
  const float a = v < 0 ? -v : v;
  if (a == 0) {
    std::memset(digits, '0', static_cast<std::size_t>(nsig));
    return;
  }
  round_to_significant(a, nsig, digits, e);
}

// Fixed-point text of v with d decimals into text; returns its length, or -1
// when longer than limit.
int fixed_text(float v, int d, char* text, int limit) {
  const float a = v < 0 ? -v : v;
  char r[2 * kMaxField + 2];
  int n = 0;
  if (a != 0) {
    n = round_to_decimals(a, d, r);
    if (n < 0) return -1;
  }
  const int int_digits = n > d ? n - d : 0;
  const int length = (v < 0 ? 1 : 0) + (int_digits > 0 ? int_digits : (d == 0 ? 1 : 0)) + 1 + d;
  if (length > limit) return -1;
  int p = 0;
  if (v < 0) text[p++] = '-';
  if (int_digits > 0) {
    std::memcpy(text + p, r, static_cast<std::size_t>(int_digits));
    p += int_digits;
  } else if (d == 0) {
    text[p++] = '0';
  }
  text[p++] = '.';
  for (int i = 0; i < d; ++i) {
    const int from = n - d + i;  // fraction digit i, zero where r is short
    text[p++] = from >= 0 ? r[from] : '0';
  }
  return p;
}

// Exponent form of v: optional minus, the point, nsig digits, E, the sign and
// two exponent digits; value 0.ddd times 10^e.
int exponent_text(float v, int nsig, char* text) {
  int p = 0;
  if (v < 0) text[p++] = '-';
  text[p++] = '.';
  int e = 0;
  round_significant(v, nsig, text + p, e);
  p += nsig;
  text[p++] = 'E';
  text[p++] = e < 0 ? '-' : '+';
  const int m = e < 0 ? -e : e;
  text[p++] = static_cast<char>('0' + m / 10 % 10);
  text[p++] = static_cast<char>('0' + m % 10);
  return p;
}

// Right-justifies text (length n, or -1 when it did not fit) in width
// columns of out, asterisks when it does not fit.
void right_justify(const char* text, int n, int width, char* out) {
  if (n < 0 || n > width) {
    std::memset(out, '*', static_cast<std::size_t>(width));
    return;
  }
  std::memset(out, ' ', static_cast<std::size_t>(width - n));
  std::memcpy(out + (width - n), text, static_cast<std::size_t>(n));
}

bool finite(float v) { return (std::bit_cast<std::uint32_t>(v) & 0x7F800000u) != 0x7F800000u; }

// The general form with nsig significant digits: fixed in width - 4 columns
// and 4 blanks when 0 <= e <= nsig, else the exponent form in width columns.
void general_text(float v, int nsig, int width, char* out) {
  char digits[kMaxField + 2];
  int e = 0;
  round_significant(v, nsig, digits, e);
  char text[kMaxField + 8];
  if (e < 0 || e > nsig) {
    right_justify(text, exponent_text(v, nsig, text), width, out);
    return;
  }
  int p = 0;
  if (v < 0) text[p++] = '-';
  std::memcpy(text + p, digits, static_cast<std::size_t>(e));
  p += e;
  text[p++] = '.';
  std::memcpy(text + p, digits + e, static_cast<std::size_t>(nsig - e));
  p += nsig - e;
  if (width < 4) {
    std::memset(out, '*', static_cast<std::size_t>(width));
    return;
  }
  right_justify(text, p, width - 4, out);
  if (out[0] != '*') {
    std::memset(out + width - 4, ' ', 4);
  } else {
    std::memset(out, '*', static_cast<std::size_t>(width));
  }
}

// ---- The DXF real ---------------------------------------------------------

// Powers of ten as doubles, 10^k for k = -46 .. 51: the bounds of a float's
// decimal exponent and the scale that brings it to six integer digits.
// Each entry lies within a few ulps of the true power, far inside the margin
// that the double path leaves around a tie.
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

// The six significant digits of a (> 0, a float's value) and the exponent e
// of 0.dddddd times 10^e, from one double product.  The product is within
// 3e-10 of the exact scaled value, so only a fraction within 1e-6 of one half
// leaves the decision to the exact path (returns false).  A wrong exponent
// guess at a power of ten is harmless: both sides round to 100000.
inline bool dxf_digits_by_double(double a, std::uint32_t& digits, int& e) {
  const int binary_exponent = static_cast<int>((std::bit_cast<std::uint64_t>(a) >> 52) & 0x7FF) - 1023;
  int e0 = ((binary_exponent * 1233) >> 12) + 1;  // floor(log10 2^x) + 1
  if (a >= kPow10(e0)) ++e0;
  const double s = a * kPow10(6 - e0);
  std::uint32_t d = static_cast<std::uint32_t>(s);
  const double f = s - static_cast<double>(d);
  if (f > 0.5 - 1e-6 && f < 0.5 + 1e-6) return false;
  if (f > 0.5) ++d;
  if (d == 1000000) {
    d = 100000;
    ++e0;
  }
  if (d < 100000 || d > 999999) return false;
  digits = d;
  e = e0;
  return true;
}

// ---- The 12-character field ------------------------------------------------

using Field12 = char[12];

// Trailing-zero rule on t[0..n) with the decimal point at index d.
void trim_trailing_zeros(char* t, int n, int d) {
  int k = n - 1;
  while (k >= 0 && (t[k] == '0' || t[k] == ' ')) --k;
  if (k > d) {
    for (int i = k + 1; i < n; ++i) t[i] = ' ';
  } else if (k == d) {
    if (d > 0 && t[d - 1] >= '0' && t[d - 1] <= '9') {
      for (int i = d; i < n; ++i) t[i] = ' ';
    } else {
      if (d + 1 < n) t[d + 1] = '0';
      for (int i = d + 2; i < n; ++i) t[i] = ' ';
    }
  }
}

int find_char(const char* t, int n, char c) {
  for (int i = 0; i < n; ++i)
    if (t[i] == c) return i;
  return -1;
}

// Moves the 12 characters by delta columns (right when positive), blanks
// coming in, what passes either end dropped.
void shift12(Field12& t, int delta) {
  Field12 moved;
  std::memset(moved, ' ', 12);
  for (int i = 0; i < 12; ++i) {
    const int to = i + delta;
    if (to >= 0 && to < 12) moved[to] = t[i];
  }
  std::memcpy(t, moved, 12);
}

void tidy_exponent(Field12& t, bool negative) {
  const int e_at = find_char(t, 12, 'E');
  const int point = find_char(t, e_at, '.');
  trim_trailing_zeros(t, e_at, point);
  char joined[12];
  int n = 0;
  joined[n++] = negative ? '-' : ' ';
  for (int i = point; i < e_at && t[i] != ' '; ++i) joined[n++] = t[i];
  for (int i = e_at; i < 12; ++i) joined[n++] = t[i];
  std::memset(t, ' ', 12);
  std::memcpy(t, joined, static_cast<std::size_t>(n));
}

void tidy_fixed(Field12& t) {
  trim_trailing_zeros(t, 12, find_char(t, 12, '.'));
  const int point = find_char(t, 12, '.');
  int first = 0;
  while (first < 12 && t[first] == ' ') ++first;
  int last = 11;
  while (last >= 0 && t[last] == ' ') --last;
  // Columns counted from 1 as the form lays them out.
  const int d = point + 1, f = first + 1, l = last + 1;
  const int ip = d - f, fp = l - d;
  int delta;
  if (point < 0) {
    delta = 6 - l;
  } else if (fp <= 5 && ip <= 6) {
    delta = 7 - d;
  } else if (ip <= 1) {
    delta = 2 - d;
  } else {
    delta = 4 - d;
  }
  shift12(t, delta);
}

bool is_blank_text(std::string_view s) {
  for (char c : s)
    if (c != ' ') return false;
  return true;
}

// Decimal text (sign, digits, point, exponent) to the nearest float; false
// when out of the float range or not a number.
bool decimal_to_float(const char* first, const char* last, float& value) {
  if (first != last && *first == '+') ++first;
  auto r = std::from_chars(first, last, value, std::chars_format::general);
  if (r.ptr != last) return false;
  if (r.ec == std::errc()) return true;
  if (r.ec != std::errc::result_out_of_range) return false;
  // Out of range: below the smallest float it is read as what the double
  // rounds to (0 or a tiny value); above the largest it is not a number.
  double wide = 0;
  auto rd = std::from_chars(first, last, wide, std::chars_format::general);
  if (rd.ptr != last) return false;
  if (rd.ec != std::errc() && rd.ec != std::errc::result_out_of_range) return false;
  const double mag = wide < 0 ? -wide : wide;
  if (rd.ec == std::errc::result_out_of_range) {
    // The double overflowed or underflowed: decide by the exponent sign.
    const char* e = first;
    while (e != last && *e != 'E' && *e != 'e') ++e;
    if (e != last && e + 1 != last && e[1] == '-') {
      value = (first != last && *first == '-') ? -0.0f : 0.0f;
      return true;
    }
    return false;
  }
  if (mag > static_cast<double>(FLT_MAX)) return false;
  value = static_cast<float>(wide);
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

namespace dxf_real_text {

DxfRealWords words_outside(std::uint32_t bits) {
  const std::uint32_t magnitude_bits = bits & 0x7FFFFFFFu;
  if (magnitude_bits >= 0x7F800000u) return kNoNumberLine;
  if (magnitude_bits == 0) return kZeroLine;  // of either sign
  const float a = std::bit_cast<float>(magnitude_bits);
  std::uint32_t digits = 0;
  int e = 0;
  if (!dxf_digits_by_double(static_cast<double>(a), digits, e)) {
    char d[6];
    round_significant(a, 6, d, e);
    digits = 0;
    for (char c : d) digits = digits * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return compose(bits, digits, e);
}

}  // namespace dxf_real_text

void format_dxf_real(float v, char out[15]) {
  using namespace dxf_real_text;
  const DxfRealWords w = words(v);
  // Bytes 0 .. 7, then 7 .. 14 overlapping: no 16th byte.
  store_word(out, w.first);
  store_word(out + 7, w.first >> 56 | w.second << 8);
}

void format_fixed(float v, std::size_t width, int decimals, char* out) {
  const int w = static_cast<int>(width > static_cast<std::size_t>(kMaxField) ? kMaxField : width);
  if (width > static_cast<std::size_t>(kMaxField)) std::memset(out, ' ', width - kMaxField);
  char* field = out + (width - static_cast<std::size_t>(w));
  if (!finite(v) || decimals < 0 || decimals > kMaxField) {
    std::memset(field, '*', static_cast<std::size_t>(w));
    return;
  }
  char text[kMaxField + 2];
  right_justify(text, fixed_text(v, decimals, text, w), w, field);
}

std::size_t format_edit(float v, std::string_view form, char* out, std::size_t capacity) {
  char compact[32];
  std::size_t n = 0;
  for (char c : form) {
    if (c == ' ') continue;
    if (n == sizeof compact) return 0;
    compact[n++] = c;
  }
  if (n < 5 || compact[0] != '(' || compact[n - 1] != ')') return 0;
  const char letter = static_cast<char>(compact[1] | 0x20);
  if (letter != 'f' && letter != 'e' && letter != 'g') return 0;
  std::size_t i = 2;
  int w = 0, d = 0;
  if (!is_digit(compact[i])) return 0;
  while (i < n && is_digit(compact[i])) {
    w = w * 10 + (compact[i++] - '0');
    if (w > kMaxField) return 0;
  }
  if (compact[i++] != '.' || !is_digit(compact[i])) return 0;
  while (i < n && is_digit(compact[i])) {
    d = d * 10 + (compact[i++] - '0');
    if (d > kMaxField) return 0;
  }
  if (i != n - 1 || w == 0 || static_cast<std::size_t>(w) > capacity) return 0;
  if (letter != 'f' && d == 0) return 0;
  if (!finite(v)) {
    std::memset(out, '*', static_cast<std::size_t>(w));
    return static_cast<std::size_t>(w);
  }
  char text[kMaxField + 8];
  switch (letter) {
    case 'f':
      right_justify(text, fixed_text(v, d, text, w), w, out);
      break;
    case 'e':
      right_justify(text, exponent_text(v, d, text), w, out);
      break;
    default:
      general_text(v, d, w, out);
      break;
  }
  return static_cast<std::size_t>(w);
}

namespace {

// The work text of a label holds 20 characters.
constexpr std::size_t kLabelWork = 20;

// `form` widened to the whole work text, "(f9.2)" becoming "(f20.2)"; empty
// when it has no decimals to keep.
std::string_view widened(std::string_view form, char (&out)[16]) {
  const std::size_t point = form.find('.');
  const std::size_t close = form.find(')', point);
  if (form.size() < 2 || point == std::string_view::npos || close == std::string_view::npos ||
      close - point > 4)
    return {};
  const std::string_view decimals = form.substr(point + 1, close - point - 1);
  std::size_t n = 0;
  out[n++] = '(';
  out[n++] = form[1];
  out[n++] = '2';
  out[n++] = '0';
  out[n++] = '.';
  for (char c : decimals) out[n++] = c;
  out[n++] = ')';
  return {out, n};
}

}  // namespace

void format_number(float v, char* result, std::size_t result_length, std::string_view form_mid,
                   std::string_view form_small, std::string_view form_other, LargeNumbers large) {
  char work[kMaxField + 2];
  std::size_t n = 0;
  if (v == 0) {
    std::memcpy(work, "0.0", 3);
    n = 3;
  } else {
    const float a = v < 0 ? -v : v;
    std::string_view form = form_other;
    if (a > 10.0f && a <= 99999.0f) {
      form = form_mid;
    } else if (a > 0.001f && a <= 10.0f) {
      form = form_small;
    }
    char edited[kMaxField];
    std::size_t w = 0;
    char wide[16];
    if (large == LargeNumbers::fixed && a > 99999.0f && finite(v)) {
      const std::string_view fixed = widened(form_mid, wide);
      if (!fixed.empty()) w = format_edit(v, fixed, edited, sizeof edited);
      if (w != kLabelWork || edited[0] == '*') w = 0;  // too long for the work text: the exponent form
    }
    if (w == 0) w = format_edit(v, form, edited, sizeof edited);
    if (w > kLabelWork) w = kLabelWork;
    std::size_t first = 0;
    while (first < w && edited[first] == ' ') ++first;
    std::size_t last = w;
    while (last > first && edited[last - 1] == ' ') --last;
    // Left-justified; a 0 goes back before a leading point, also after a
    // minus sign.
    const char* t = edited + first;
    std::size_t len = last - first;
    if (len > 1 && t[0] == '-' && t[1] == '.') {
      work[n++] = '-';
      ++t;
      --len;
    }
    if (len > 0 && t[0] == '.') work[n++] = '0';
    std::memcpy(work + n, t, len);
    n += len;
  }
  for (std::size_t i = 0; i < result_length; ++i) result[i] = i < n ? work[i] : ' ';
}

FixedText<12> format_real12(float v) {
  FixedText<12> result;
  if (v == kMissingValue) return result;
  Field12 t;
  std::memset(t, ' ', 12);
  if (!finite(v)) {
    std::memset(t, '*', 12);
  } else if (v == 0) {
    std::memcpy(t + 3, ".0000", 5);
    tidy_fixed(t);
  } else {
    const float a = v < 0 ? -v : v;
    char text[kMaxField + 8];
    if (a >= 100000.0f || a < 1.0E-4f) {
      right_justify(text, exponent_text(v, 4, text), 12, t);
      tidy_exponent(t, v < 0);
    } else {
      const int decimals = a >= 1000.0f ? 3 : a >= 0.1f ? 5 : 8;
      right_justify(text, fixed_text(v, decimals, text, 12), 12, t);
      tidy_fixed(t);
    }
  }
  if (t[5] == ' ' && t[6] == '.' && t[7] == '0' && t[8] == ' ') std::memcpy(t + 5, "0   ", 4);
  result.assign(reinterpret_cast<const std::uint8_t*>(t), 12);
  return result;
}

FixedText<12> format_real12_full(float v) {
  const float a = v < 0 ? -v : v;
  if (!finite(v) || a < 100000.0f) return format_real12(v);
  char text[kMaxField + 2];
  int n = -1;
  for (int decimals = 3; decimals >= 0 && n < 0; --decimals) n = fixed_text(v, decimals, text, 12);
  if (n < 0) return format_real12(v);
  // Trailing zeros of the fraction go, and the point with them when no
  // fraction digit is left.
  while (text[n - 1] == '0' && std::memchr(text, '.', static_cast<std::size_t>(n)) != nullptr) --n;
  if (text[n - 1] == '.') --n;
  const char* point = static_cast<const char*>(std::memchr(text, '.', static_cast<std::size_t>(n)));
  const int whole = point ? static_cast<int>(point - text) : n;
  const int at = whole <= 6 ? 6 - whole : 0;
  Field12 t;
  std::memset(t, ' ', 12);
  if (at + n > 12) return format_real12(v);
  std::memcpy(t + at, text, static_cast<std::size_t>(n));
  FixedText<12> result;
  result.assign(reinterpret_cast<const std::uint8_t*>(t), 12);
  return result;
}

float parse_real12(std::string_view text, int& error) {
  error = 0;
  if (is_blank_text(text)) return 0;
  // Blanks are ignored wherever they stand.
  char s[64];
  std::size_t n = 0;
  for (char c : text) {
    if (c == ' ') continue;
    if (n == sizeof s - 8) {
      error = 1;
      return 0;
    }
    s[n++] = c;
  }
  float value = 0;
  // An integer: optional sign and digits only.  Its digits are taken in full
  // (as an exact decimal), so a long integer is never cut or wrapped.
  std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  std::size_t digits = 0;
  while (i + digits < n && is_digit(s[i + digits])) ++digits;
  if (digits > 0 && i + digits == n) {
    if (decimal_to_float(s, s + n, value)) return value;
    error = 1;
    return 0;
  }
  // A real with four implied decimals: sign, digits with an optional point,
  // then an optional exponent.
  std::size_t mantissa_end = i;
  bool point = false;
  std::size_t mantissa_digits = 0;
  while (mantissa_end < n && (is_digit(s[mantissa_end]) || (s[mantissa_end] == '.' && !point))) {
    if (s[mantissa_end] == '.') {
      point = true;
    } else {
      ++mantissa_digits;
    }
    ++mantissa_end;
  }
  if (mantissa_digits == 0) {
    error = 1;
    return 0;
  }
  std::size_t j = mantissa_end;
  if (j < n) {
    if (s[j] != 'E' && s[j] != 'e') {
      error = 1;
      return 0;
    }
    ++j;
    if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
    std::size_t exponent_digits = 0;
    while (j < n && is_digit(s[j])) {
      ++j;
      ++exponent_digits;
    }
    if (exponent_digits == 0 || j != n) {
      error = 1;
      return 0;
    }
  }
  char number[80];
  std::size_t m = 0;
  for (std::size_t k = 0; k < i; ++k) number[m++] = s[k];
  if (point) {
    for (std::size_t k = i; k < mantissa_end; ++k) number[m++] = s[k];
  } else {
    // The point goes four digits from the right end of the digit string,
    // with zeros in front when there are fewer than four.
    const std::size_t whole = mantissa_digits > 4 ? mantissa_digits - 4 : 0;
    for (std::size_t k = 0; k < whole; ++k) number[m++] = s[i + k];
    number[m++] = '.';
    for (std::size_t k = mantissa_digits; k < 4; ++k) number[m++] = '0';
    for (std::size_t k = whole; k < mantissa_digits; ++k) number[m++] = s[i + k];
  }
  for (std::size_t k = mantissa_end; k < n; ++k) number[m++] = s[k];
  if (!decimal_to_float(number, number + m, value)) {
    error = 1;
    return 0;
  }
  return value;
}

void upper_866(std::uint8_t& c) {
  if (c >= 'a' && c <= 'z') {
    c = static_cast<std::uint8_t>(c - 0x20);
  } else if (c >= 0xA0 && c <= 0xAF) {
    c = static_cast<std::uint8_t>(c - 0x20);
  } else if (c >= 0xE0 && c <= 0xEF) {
    c = static_cast<std::uint8_t>(c - 0x50);
  }
}

}  // namespace vrk
