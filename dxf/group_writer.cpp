#include "dxf/group_writer.h"

#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "screen/number_text.h"

namespace vrk {
namespace {

// Code page 866 to 1251.  The 64 letters of the Russian alphabet move in two
// blocks; the letters and signs of the last row that 1251 also has go to
// their 1251 places one by one (without that, the capital Yo of 866 would
// arrive in 1251 as a small Er); the box-drawing characters and the signs
// that 1251 lacks stay as they are.
constexpr std::array<std::uint8_t, 256> make_cyrillic_table() {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = static_cast<std::uint8_t>(b);
  for (int b = 0x80; b <= 0xAF; ++b) t[b] = static_cast<std::uint8_t>(b + 0x40);
  for (int b = 0xE0; b <= 0xEF; ++b) t[b] = static_cast<std::uint8_t>(b + 0x10);
  t[0xF0] = 0xA8;  // Yo
  t[0xF1] = 0xB8;  // yo
  t[0xF2] = 0xAA;  // Ukrainian Ye
  t[0xF3] = 0xBA;  // ukrainian ye
  t[0xF4] = 0xAF;  // Yi
  t[0xF5] = 0xBF;  // yi
  t[0xF6] = 0xA1;  // short U
  t[0xF7] = 0xA2;  // short u
  t[0xF8] = 0xB0;  // degree sign
  t[0xFA] = 0xB7;  // middle dot
  t[0xFC] = 0xB9;  // numero sign
  t[0xFD] = 0xA4;  // currency sign
  t[0xFF] = 0xA0;  // no-break space
  return t;
}

constexpr std::array<std::uint8_t, 256> kCyrillic1251 = make_cyrillic_table();

// Room for the group code line and for the value line of a number.
constexpr std::size_t kCodeLineMax = 6 + 2;
// Texts up to this length are encoded on the stack.
constexpr std::size_t kShortGroup = 512;

WriteFailed put(DxfWriter& w, const void* bytes, std::size_t n) {
  return w.sink.write(bytes, n) == kOk ? 0 : 1;
}

std::size_t decimal_width(std::int32_t v) {
  std::uint32_t u = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  std::size_t n = v < 0 ? 2 : 1;
  while (u >= 10) {
    u /= 10;
    ++n;
  }
  return n;
}

// The decimal text of v right-justified in the `width` columns at p; v fits.
void put_right(char* p, std::size_t width, std::int32_t v) {
  std::uint32_t u = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  char* q = p + width;
  do {
    *--q = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (v < 0) *--q = '-';
  while (q > p) *--q = ' ';
}

// The code line: at least 3 columns (every code of the drawings fits them),
// then CR LF.  Returns its length.
std::size_t put_code_line(char* p, int code) {
  auto c = static_cast<std::int16_t>(code);
  std::size_t width = decimal_width(c);
  if (width < 3) width = 3;
  put_right(p, width, c);
  p[width] = '\r';
  p[width + 1] = '\n';
  return width + 2;
}

WriteFailed put_ascii_integer(DxfWriter& w, int code, std::int32_t value) {
  char buf[kCodeLineMax + 8];
  std::size_t n = put_code_line(buf, code);
  if (decimal_width(value) > 6) {
    std::memset(buf + n, '*', 6);
  } else {
    put_right(buf + n, 6, value);
  }
  buf[n + 6] = '\r';
  buf[n + 7] = '\n';
  return put(w, buf, n + 8);
}

WriteFailed put_binary_integer(DxfWriter& w, int code, std::uint16_t low16) {
  const std::uint8_t buf[3] = {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(low16),
                               static_cast<std::uint8_t>(low16 >> 8)};
  return put(w, buf, 3);
}

void copy_text(std::uint8_t* out, std::string_view text, bool convert) {
  const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
  if (!convert) {
    std::memcpy(out, in, text.size());
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = kCyrillic1251[in[i]];
}

}  // namespace

std::uint8_t cyrillic_1251(std::uint8_t dos_byte) { return kCyrillic1251[dos_byte]; }

WriteFailed dxf_begin_file(DxfWriter& w) {
  if (!w.target.binary_dxf) return 0;
  static constexpr char kSentinel[22] = "AutoCAD Binary DXF\r\n\x1a";  // and its 0x00
  return put(w, kSentinel, sizeof kSentinel);
}

WriteFailed dxf_put_int16(DxfWriter& w, int code, std::int16_t value) {
  if (w.target.binary_dxf) return put_binary_integer(w, code, static_cast<std::uint16_t>(value));
  return put_ascii_integer(w, code, value);
}

WriteFailed dxf_put_int32(DxfWriter& w, int code, std::int32_t value) {
  if (w.target.binary_dxf) return put_binary_integer(w, code, static_cast<std::uint16_t>(value));
  return put_ascii_integer(w, code, value);
}

WriteFailed dxf_put_real(DxfWriter& w, int code, float value) {
  if (w.target.binary_dxf) {
    // The reader takes a double; widening a float is exact.
    auto bits = std::bit_cast<std::uint64_t>(static_cast<double>(value));
    std::uint8_t buf[9];
    buf[0] = static_cast<std::uint8_t>(code);
    for (int i = 0; i < 8; ++i) buf[1 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return put(w, buf, 9);
  }
  char buf[kCodeLineMax + 17];
  std::size_t n = put_code_line(buf, code);
  format_dxf_real(value, buf + n);
  buf[n + 15] = '\r';
  buf[n + 16] = '\n';
  return put(w, buf, n + 17);
}

WriteFailed dxf_put_string(DxfWriter& w, int code, std::string_view text) {
  const bool binary = w.target.binary_dxf;
  const bool convert = w.target.windows_cyrillic;
  // ASCII: code line, text, CR LF; binary: code byte, text, 0x00.
  const std::size_t size = binary ? text.size() + 2 : text.size() + kCodeLineMax + 2;
  std::uint8_t small[kShortGroup];
  std::unique_ptr<std::uint8_t[]> large;
  std::uint8_t* buf = small;
  if (size > sizeof small) {
    large = try_allocate<std::uint8_t>(size);
    if (!large) return 1;
    buf = large.get();
  }
  if (binary) {
    buf[0] = static_cast<std::uint8_t>(code);
    copy_text(buf + 1, text, convert);
    buf[1 + text.size()] = 0;
    return put(w, buf, text.size() + 2);
  }
  std::size_t n = put_code_line(reinterpret_cast<char*>(buf), code);
  copy_text(buf + n, text, convert);
  n += text.size();
  buf[n] = '\r';
  buf[n + 1] = '\n';
  return put(w, buf, n + 2);
}

}  // namespace vrk
