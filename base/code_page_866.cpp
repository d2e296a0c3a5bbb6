/*
 * Converts between code page 866 bytes, Unicode characters and UTF-8 text through one constant
 * table of 256 glyphs. The reverse direction uses arithmetic for ASCII and the two contiguous
 * Cyrillic runs, and searches the same table for the rest. Whole texts are decoded by next_utf8
 * and encoded by append_utf8, one character at a time. Texts and file names differ in the control
 * range: cp866_to_utf8 turns those bytes into glyphs, while file_name_on_disk keeps them.
 */
#include "base/code_page_866.h"

namespace vrk {

const std::array<char32_t, 256> kCp866ToUnicode = [] {
  std::array<char32_t, 256> t{};
  // The PC's glyphs of the control range.
  constexpr char32_t low[32] = {
      0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
      0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
      0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
  for (int i = 0; i < 32; ++i) t[static_cast<std::size_t>(i)] = low[i];
  for (int i = 0x20; i < 0x7F; ++i) t[static_cast<std::size_t>(i)] = static_cast<char32_t>(i);
  t[0x7F] = 0x2302;
  // А..Я, а..п
  for (int i = 0; i < 48; ++i) t[static_cast<std::size_t>(0x80 + i)] = static_cast<char32_t>(0x0410 + i);
  // Shades, box drawing and blocks.
  constexpr char32_t box[48] = {
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
      0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
      0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
      0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580};
  for (int i = 0; i < 48; ++i) t[static_cast<std::size_t>(0xB0 + i)] = box[i];
  // р..я
  for (int i = 0; i < 16; ++i) t[static_cast<std::size_t>(0xE0 + i)] = static_cast<char32_t>(0x0440 + i);
  // Ё and ё sit here, outside the two letter runs, so unicode_to_cp866 finds them by search.
  constexpr char32_t high[16] = {0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
                                 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};
  for (int i = 0; i < 16; ++i) t[static_cast<std::size_t>(0xF0 + i)] = high[i];
  return t;
}();

char32_t cp866_to_unicode(std::uint8_t byte) { return kCp866ToUnicode[byte]; }

bool unicode_to_cp866(char32_t c, std::uint8_t& byte) {
  // Answered before the table search, so U+0001 gives byte 0x01 just as its glyph U+263A does: two
  // characters can share one byte.
  if (c < 0x80) {
    byte = static_cast<std::uint8_t>(c);
    return true;
  }
  // U+0436 is 0x26 past U+0410 and gives 0xA6. The run stops at U+043F because box drawing fills
  // 0xB0 to 0xDF.
  if (c >= 0x0410 && c <= 0x043F) {
    byte = static_cast<std::uint8_t>(0x80 + (c - 0x0410));
    return true;
  }
  if (c >= 0x0440 && c <= 0x044F) {
    byte = static_cast<std::uint8_t>(0xE0 + (c - 0x0440));
    return true;
  }
  for (int i = 1; i < 256; ++i) {
    if (kCp866ToUnicode[static_cast<std::size_t>(i)] == c) {
      byte = static_cast<std::uint8_t>(i);
      return true;
    }
  }
  return false;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // U+0416 gives 0xD0 0x96: the upper five bits, then the lower six.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t next_utf8(std::string_view text, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char b = byte(pos);
  // The number of continuation bytes, from the lead byte's high bits; 9 marks a byte that cannot
  // lead, such as a stray 0x80.
  std::size_t extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 9;
  if (extra == 0) {
    ++pos;
    return b;
  }
  // The last continuation byte must lie inside the text. The caller keeps pos below text.size(),
  // since the lead byte is read unchecked.
  if (extra == 9 || pos + extra >= text.size()) {
    ++pos;
    return 0xFFFD;
  }
  // The mask leaves 5, 4 or 3 payload bits for 1, 2 or 3 extra bytes. 0xD0 0x90 gives 0x10 << 6 |
  // 0x10, which is U+0410.
  char32_t c = b & (0x3F >> extra);
  for (std::size_t k = 1; k <= extra; ++k) {
    unsigned char n = byte(pos + k);
    if ((n & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    c = (c << 6) | (n & 0x3F);
  }
  pos += extra + 1;
  return c;
}

std::string cp866_to_utf8(std::string_view cp866) {
  std::string out;
  out.reserve(cp866.size());
  for (char ch : cp866) append_utf8(out, cp866_to_unicode(static_cast<std::uint8_t>(ch)));
  return out;
}

std::string utf8_to_cp866(std::string_view utf8) {
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    std::uint8_t b = '?';
    if (!unicode_to_cp866(next_utf8(utf8, pos), b)) b = '?';
    out += static_cast<char>(b);
  }
  return out;
}

std::string file_name_on_disk(std::string_view cp866) {
  std::string out;
  out.reserve(cp866.size() * 2);
  for (char ch : cp866) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (byte < 0x80) out += ch;
    else append_utf8(out, cp866_to_unicode(byte));
  }
  return out;
}

bool file_name_in_866(std::string_view disk, std::string& cp866) {
  cp866.clear();
  std::size_t pos = 0;
  std::string again;
  while (pos < disk.size()) {
    const std::size_t start = pos;
    const char32_t c = next_utf8(disk, pos);
    std::uint8_t byte = 0;
    // next_utf8 steps one byte both for ASCII and for a broken sequence, so the disk byte itself
    // tells them apart.
    if (pos - start == 1) {
      // A lone byte from 0x80 on is a broken sequence.
      if (static_cast<std::uint8_t>(disk[start]) >= 0x80) return false;
      byte = static_cast<std::uint8_t>(c);
    } else {
      // An overlong form would not come back from the code page form as
      // the same name; a control glyph would come back as its byte.
      again.clear();
      append_utf8(again, c);
      if (again != disk.substr(start, pos - start)) return false;
      if (!unicode_to_cp866(c, byte) || byte < 0x80) return false;
    }
    cp866 += static_cast<char>(byte);
  }
  return true;
}

}  // namespace vrk
