#include "dxf/group_writer.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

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

Status dxf_put_real(DxfWriter& w, int code, float value) {
  // An infinity or a not-a-number (from a damaged result or model data
  // file) has no text a DXF reader takes: refusing the group ends the
  // drawing as a failed write, so such a file is never kept as complete.
  if (!std::isfinite(value)) return Status::failed;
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
