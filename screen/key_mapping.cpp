#include "screen/key_mapping.h"

#include <array>

#include "screen/code_page_866.h"

namespace vrk {
namespace {

// The scan code of the key that types each byte: US layout for ASCII,
// Russian layout for Cyrillic.
constexpr std::array<std::uint8_t, 256> kScanOfByte = [] {
  std::array<std::uint8_t, 256> t{};
  auto row = [&t](const char* keys, std::uint8_t first) {
    for (std::uint8_t i = 0; keys[i] != 0; ++i) t[static_cast<unsigned char>(keys[i])] = static_cast<std::uint8_t>(first + i);
  };
  row("1234567890-=", 0x02);
  row("!@#$%^&*()_+", 0x02);
  row("qwertyuiop[]", 0x10);
  row("QWERTYUIOP{}", 0x10);
  row("asdfghjkl;'`", 0x1E);
  row("ASDFGHJKL:\"~", 0x1E);
  row("zxcvbnm,./", 0x2C);
  row("ZXCVBNM<>?", 0x2C);
  t['\\'] = 0x2B;
  t['|'] = 0x2B;
  t[' '] = 0x39;
  t[8] = kScanBackspace;
  t[9] = kScanTab;
  t[13] = kScanEnter;
  t[27] = kScanEsc;
  t[0x7F] = kScanBackspace;
  // Ctrl+letter.
  for (int c = 1; c <= 26; ++c) {
    if (c != 8 && c != 9 && c != 13) t[static_cast<std::size_t>(c)] = t[static_cast<std::size_t>('a' + c - 1)];
  }
  // Cyrillic, in the order of code page 866 (А..Я = 0x80.., а..п = 0xA0..,
  // р..я = 0xE0..): the Latin key each letter sits on in the Russian layout.
  constexpr char kRussianKeys[] = "f,dult;pbqrkvyjghcnea[wxio]sm'.z";
  for (int i = 0; i < 32; ++i) {
    std::uint8_t scan = t[static_cast<unsigned char>(kRussianKeys[i])];
    t[static_cast<std::size_t>(0x80 + i)] = scan;
    t[static_cast<std::size_t>(i < 16 ? 0xA0 + i : 0xE0 + i - 16)] = scan;
  }
  t[0xF0] = t['`'];  // Ё
  t[0xF1] = t['`'];  // ё
  return t;
}();

}  // namespace

std::uint8_t scan_code_of(std::uint8_t b) { return kScanOfByte[b]; }

bool pc_key_for_character(char32_t c, Key& key) {
  std::uint8_t b = 0;
  if (!unicode_to_cp866(c, b)) return false;
  key = Key{b, scan_code_of(b)};
  return true;
}

}  // namespace vrk
