#include "dxf/group_writer.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "base/dxf_real_text.h"
#include "base/little_endian.h"
#include "base/number_text.h"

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

Status put(DxfWriter& w, const void* bytes, std::size_t n) { return w.sink.write(bytes, n); }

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

// The code lines of the codes 0 .. 999 (every code of the drawings): three
// columns and CR LF, as the low five bytes of a little-endian word.
struct CodeLines {
  std::uint64_t word[1000];
  constexpr CodeLines() : word() {
    for (int c = 0; c < 1000; ++c) {
      const std::uint64_t hundreds = c >= 100 ? '0' + c / 100 : ' ';
      const std::uint64_t tens = c >= 10 ? '0' + c / 10 % 10 : ' ';
      const std::uint64_t ones = '0' + c % 10;
      word[c] = hundreds | tens << 8 | ones << 16 | std::uint64_t{'\r'} << 24 | std::uint64_t{'\n'} << 32;
    }
  }
};
constexpr CodeLines kCodeLines;

// The code line: at least 3 columns (every code of the drawings fits them),
// then CR LF.  Returns its length.  p has room for kCodeLineMax bytes: the
// codes of the drawings take one 8-byte store, the bytes after the line
// being overwritten by the value that follows.
inline std::size_t put_code_line(char* p, int code) {
  auto c = static_cast<std::int16_t>(code);
  if (c >= 0 && c <= 999) [[likely]] {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(p, &kCodeLines.word[c], 8);  // one store, not eight
    } else {
      put_le64(reinterpret_cast<std::uint8_t*>(p), kCodeLines.word[c]);
    }
    return 5;
  }
  std::size_t width = decimal_width(c);
  if (width < 3) width = 3;
  put_right(p, width, c);
  p[width] = '\r';
  p[width + 1] = '\n';
  return width + 2;
}

// A group of at most Max bytes: encoded straight into the sink's buffer when
// it has the room (handed over there as one piece), else on the stack and
// written.  `encode` gives the group's length.
template <std::size_t Max, typename Encode>
Status put_group(DxfWriter& w, Encode encode) {
  ByteSink& sink = w.sink;
  if (sink.room() >= Max) {
    sink.take(encode(sink.free_bytes()));
    return Status::ok;
  }
  std::uint8_t buf[Max];
  return put(w, buf, encode(buf));
}

Status put_ascii_integer(DxfWriter& w, int code, std::int32_t value) {
  return put_group<kCodeLineMax + 8>(w, [&](std::uint8_t* out) {
    char* buf = reinterpret_cast<char*>(out);
    std::size_t n = put_code_line(buf, code);
    if (decimal_width(value) > 6) {
      std::memset(buf + n, '*', 6);
    } else {
      put_right(buf + n, 6, value);
    }
    buf[n + 6] = '\r';
    buf[n + 7] = '\n';
    return n + 8;
  });
}

Status put_binary_integer(DxfWriter& w, int code, std::uint16_t low16) {
  return put_group<3>(w, [&](std::uint8_t* buf) {
    buf[0] = static_cast<std::uint8_t>(code);
    put_le16(buf + 1, low16);
    return std::size_t{3};
  });
}

void copy_text(std::uint8_t* out, std::string_view text, bool convert) {
  // An empty text may come without any bytes at all (a null data pointer).
  if (text.empty()) return;
  const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
  if (!convert) {
    std::memcpy(out, in, text.size());
  } else {
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = kCyrillic1251[in[i]];
  }
  // Texts from the files (a zero-padded area name, say) may hold control
  // bytes; a CR LF would end the ASCII value line early and a 0x00 the
  // binary text, and the rest of the drawing would no longer read.  They
  // are written as blanks.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (out[i] < 0x20) out[i] = ' ';
}

}  // namespace

std::uint8_t cyrillic_1251(std::uint8_t dos_byte) { return kCyrillic1251[dos_byte]; }

Status dxf_begin_file(DxfWriter& w) {
  if (!w.target.binary_dxf) return Status::ok;
  static constexpr char kSentinel[22] = "AutoCAD Binary DXF\r\n\x1a";  // and its 0x00
  return put(w, kSentinel, sizeof kSentinel);
}

Status dxf_put_int16(DxfWriter& w, int code, std::int16_t value) {
  if (w.target.binary_dxf) return put_binary_integer(w, code, static_cast<std::uint16_t>(value));
  return put_ascii_integer(w, code, value);
}

Status dxf_put_int32(DxfWriter& w, int code, std::int32_t value) {
  if (w.target.binary_dxf) return put_binary_integer(w, code, static_cast<std::uint16_t>(value));
  return put_ascii_integer(w, code, value);
}

namespace {

// The longest text of a model real: a sign, "0.", four zeros and 17
// digits in fixed notation, or the exponent form of the others.
constexpr std::size_t kModelRealMax = 32;

// The text of x in fixed notation wherever it stays short (every
// coordinate and size), so that the numbers read as the model's; the
// shortest that reads back as x.
template <typename Real>
std::size_t shortest_text(Real x, char* out) {
  const double magnitude = std::fabs(static_cast<double>(x));
  const bool fixed = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e16);
  const auto r = fixed ? std::to_chars(out, out + kModelRealMax, x, std::chars_format::fixed)
                       : std::to_chars(out, out + kModelRealMax, x);
  return static_cast<std::size_t>(r.ptr - out);
}

// The model value a drawn value v came from, as its text at out
// (kModelRealMax bytes) and as the double that text reads as.  The model's
// coordinates and sizes are single-precision numbers that the drawing
// divides by `per_mm`: the single-precision number that gives v back so,
// the nearest to v times per_mm, is the model's own, and its shortest text
// is the model's text (a 7-digit northing to the unit, a half unit as a
// half).  A value no such number gives (a position computed on the sheet)
// is the shortest decimal that gives v back: rounding v times per_mm to p
// significant digits finds one whenever the range that gives v back holds
// one (the nearest to its middle is in it); at 17 digits the scaled double
// itself is the answer.
std::size_t model_real_text(float v, double per_mm, char* out, double& value) {
  if (v == 0) return shortest_text(value = 0.0, out);  // no "-0"
  const double scaled = static_cast<double>(v) * per_mm;
  const auto gives_back = [&](double model) { return static_cast<float>(model / per_mm) == v; };
  const float nearest = static_cast<float>(scaled);
  float below = std::nextafter(nearest, -INFINITY), above = std::nextafter(nearest, INFINITY);
  if (std::fabs(above - scaled) < std::fabs(below - scaled)) std::swap(below, above);
  for (float model : {nearest, below, above}) {
    if (std::isfinite(model) && gives_back(model)) {
      const std::size_t length = shortest_text(model, out);
      std::from_chars(out, out + length, value);
      return length;
    }
  }
  value = scaled;
  char digits[kModelRealMax];
  for (int p = 1; p <= 17; ++p) {
    const auto end = std::to_chars(digits, digits + sizeof digits, scaled, std::chars_format::scientific, p).ptr;
    double candidate = 0;
    std::from_chars(digits, end, candidate);
    if (gives_back(candidate)) {
      value = candidate;
      break;
    }
  }
  return shortest_text(value, out);
}

// A real group at full precision: `per_mm` times the drawn value, written
// as model_real_text finds it.
Status put_model_real(DxfWriter& w, int code, float drawn, double per_mm) {
  if (!std::isfinite(drawn)) return Status::failed;
  char text[kModelRealMax];
  double value = 0;
  const std::size_t length = model_real_text(drawn, per_mm, text, value);
  if (!std::isfinite(value)) return Status::failed;
  if (w.target.binary_dxf) {
    return put_group<9>(w, [&](std::uint8_t* buf) {
      buf[0] = static_cast<std::uint8_t>(code);
      put_le_double(buf + 1, value);
      return std::size_t{9};
    });
  }
  return put_group<kCodeLineMax + kModelRealMax + 2>(w, [&](std::uint8_t* out) {
    char* buf = reinterpret_cast<char*>(out);
    std::size_t n = put_code_line(buf, code);
    std::memcpy(buf + n, text, length);
    n += length;
    buf[n] = '\r';
    buf[n + 1] = '\n';
    return n + 2;
  });
}

}  // namespace

void use_model_units(DxfWriter& w, float units_per_mm, float vert_units_per_mm) {
  if (!w.target.model_coordinates) return;
  w.units.x_per_mm = units_per_mm;
  w.units.y_per_mm = vert_units_per_mm;
}

Status dxf_put_measure(DxfWriter& w, int code, float value, SheetMeasure measure) {
  const double per_mm = measure == SheetMeasure::y ? w.units.y_per_mm
                        : measure == SheetMeasure::none ? 0.0
                                                        : w.units.x_per_mm;
  // A scale that is no positive number (a form never lets one through)
  // leaves the value as drawn.
  if (!(per_mm > 0) || !std::isfinite(per_mm)) return dxf_put_real(w, code, value);
  return put_model_real(w, code, value, per_mm);
}

Status dxf_put_real(DxfWriter& w, int code, float value) {
  // An infinity or a not-a-number (from a damaged result or model data
  // file) has no text a DXF reader takes: refusing the group ends the
  // drawing as a failed write, so such a file is never kept as complete.
  if (!std::isfinite(value)) return Status::failed;
  if (w.target.model_coordinates) return put_model_real(w, code, value, 1.0);
  if (w.target.binary_dxf) {
    return put_group<9>(w, [&](std::uint8_t* buf) {
      // The reader takes a double; widening a float is exact.
      buf[0] = static_cast<std::uint8_t>(code);
      put_le_double(buf + 1, static_cast<double>(value));
      return std::size_t{9};
    });
  }
  return put_group<kCodeLineMax + 17>(w, [&](std::uint8_t* out) {
    char* buf = reinterpret_cast<char*>(out);
    const std::size_t n = put_code_line(buf, code);
    format_dxf_real_line(value, buf + n);
    return n + 17;
  });
}

namespace {

// The bytes of a string group at `buf`, which holds them; their count.
std::size_t encode_string(const OutputTarget& target, int code, std::string_view text, std::uint8_t* buf) {
  const bool convert = target.windows_cyrillic;
  // ASCII: code line, text, CR LF; binary: code byte, text, 0x00.
  if (target.binary_dxf) {
    buf[0] = static_cast<std::uint8_t>(code);
    copy_text(buf + 1, text, convert);
    buf[1 + text.size()] = 0;
    return text.size() + 2;
  }
  std::size_t n = put_code_line(reinterpret_cast<char*>(buf), code);
  copy_text(buf + n, text, convert);
  n += text.size();
  buf[n] = '\r';
  buf[n + 1] = '\n';
  return n + 2;
}

std::size_t string_group_room(const OutputTarget& target, std::string_view text) {
  return target.binary_dxf ? text.size() + 2 : text.size() + kCodeLineMax + 2;
}

}  // namespace

Status dxf_put_string(DxfWriter& w, int code, std::string_view text) {
  const std::size_t size = string_group_room(w.target, text);
  ByteSink& sink = w.sink;
  if (sink.room() >= size) {
    sink.take(encode_string(w.target, code, text, sink.free_bytes()));
    return Status::ok;
  }
  std::uint8_t small[kShortGroup];
  Memory<std::uint8_t> large;
  std::uint8_t* buf = small;
  if (size > sizeof small) {
    large = try_allocate<std::uint8_t>(size);
    if (!large) return failure(ENOMEM);
    buf = large.get();
  }
  return put(w, buf, encode_string(w.target, code, text, buf));
}

bool dxf_encode_string(const OutputTarget& target, int code, std::string_view text, DxfGroupBytes& out) {
  out.size = 0;
  if (string_group_room(target, text) > sizeof out.bytes) return false;
  out.size = static_cast<std::uint8_t>(encode_string(target, code, text, out.bytes));
  return true;
}

bool dxf_encode_int16(const OutputTarget& target, int code, std::int16_t value, DxfGroupBytes& out) {
  // Encoded through a one-group sink of its own.
  class Capture final : public ByteSink {
   public:
    explicit Capture(DxfGroupBytes& g) : g_(g) {}
    Status write(const void* bytes, std::size_t n) override {
      if (n > sizeof g_.bytes) return Status::failed;
      std::memcpy(g_.bytes, bytes, n);
      g_.size = static_cast<std::uint8_t>(n);
      return Status::ok;
    }

   private:
    DxfGroupBytes& g_;
  } capture(out);
  out.size = 0;
  DxfWriter w{capture, target};
  return !failed(dxf_put_int16(w, code, value));
}

Status dxf_put_group_bytes(DxfWriter& w, const DxfGroupBytes& group) {
  ByteSink& sink = w.sink;
  if (sink.room() >= sizeof group.bytes) {
    // The whole fixed array in one move; only the group's bytes are taken.
    std::memcpy(sink.free_bytes(), group.bytes, sizeof group.bytes);
    sink.take(group.size);
    return Status::ok;
  }
  return put(w, group.bytes, group.size);
}

}  // namespace vrk
