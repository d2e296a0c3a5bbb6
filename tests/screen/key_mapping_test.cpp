// The constant tables of the platform: code page 866, terminal keys to PC
// key pairs, colours.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_page_866.h"
#include "screen/key_mapping.h"

namespace vrk::test {
namespace {

TEST(CodePage866, EveryByteRoundTripsThroughUnicode) {
  std::set<char32_t> glyphs;
  for (int b = 0; b < 256; ++b) {
    char32_t u = cp866_to_unicode(static_cast<std::uint8_t>(b));
    glyphs.insert(u);
    std::uint8_t back = 0;
    ASSERT_TRUE(unicode_to_cp866(u, back)) << b;
    EXPECT_EQ(back, b);
  }
  EXPECT_EQ(glyphs.size(), 256u);
}

TEST(CodePage866, GlyphsOfTheScreens) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  } cases[] = {
      {0x10, U'►'}, {0x18, U'↑'}, {0x19, U'↓'}, {0x01, U'☺'}, {0x7F, U'⌂'}, {'A', U'A'},
      {0xB3, U'│'}, {0xC4, U'─'}, {0xDA, U'┌'}, {0xD9, U'┘'}, {0xC9, U'╔'}, {0xCD, U'═'},
      {0xBC, U'╝'}, {0xBA, U'║'}, {0xB0, U'░'}, {0xDB, U'█'}, {0xDF, U'▀'}, {0x80, U'А'},
      {0x9F, U'Я'}, {0xA0, U'а'}, {0xAF, U'п'}, {0xE0, U'р'}, {0xEF, U'я'}, {0xF0, U'Ё'},
      {0xF1, U'ё'}, {0xFC, U'№'}, {0xFE, U'■'}, {0xFF, 0x00A0},
  };
  for (const Case& c : cases) EXPECT_EQ(cp866_to_unicode(c.byte), c.glyph) << int(c.byte);
}

TEST(CodePage866, TextsBothWays) {
  EXPECT_EQ(utf8_to_cp866("Привет, мир"), "\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0");
  EXPECT_EQ(cp866_to_utf8("\xC9\xCD\xBB\x18"), "╔═╗↑");
  // No byte for the euro sign; a broken sequence is one bad character.
  EXPECT_EQ(utf8_to_cp866("a€b"), "a?b");
  EXPECT_EQ(utf8_to_cp866("a\xD0"), "a?");
  EXPECT_EQ(utf8_to_cp866("\xD0" "a"), "?a");
}

// A name of one byte b (and one with b between ASCII letters): the disk
// form of every byte comes back from the disk as that byte, except for
// the bytes that are no character of a name.
TEST(CodePage866, EveryByteOfAFileNameRoundTripsThroughTheDisk) {
  for (int b = 1; b < 256; ++b) {
    const std::string name = "A" + std::string(1, static_cast<char>(b)) + ".KRG";
    const std::string disk = file_name_on_disk(name);
    if (b < 0x80) {
      EXPECT_EQ(disk, name) << b;  // ASCII, the control bytes among them, as it is
    } else {
      std::string glyph;
      append_utf8(glyph, cp866_to_unicode(static_cast<std::uint8_t>(b)));
      EXPECT_EQ(disk, "A" + glyph + ".KRG") << b;
    }
    std::string back;
    ASSERT_TRUE(file_name_in_866(disk, back)) << b;
    EXPECT_EQ(back, name) << b;
  }
}

TEST(CodePage866, FileNamesFromTheDisk) {
  const struct {
    std::string disk;
    bool shown;
    std::string cp866;
  } cases[] = {
      {"MAP1.KRG", true, "MAP1.KRG"},
      {"КАРТА.KRG", true, "\x8A\x80\x90\x92\x80.KRG"},
      {"длина.krg", true, "\xA4\xAB\xA8\xAD\xA0.krg"},
      {"Ёж№.KRP", true, "\xF0\xA6\xFC.KRP"},
      {"", true, ""},
      {"a€.KRG", false, ""},        // no euro sign in the code page
      {"日本.KRG", false, ""},       // nor CJK
      {"☺.KRG", false, ""},          // the screen glyph of byte 0x01, not a character of names
      {"a⌂.KRG", false, ""},         // the glyph of 0x7F
      {"\xD0.KRG", false, ""},       // a sequence cut short
      {"\x8A\x80.KRG", false, ""},   // code page 866 bytes, not UTF-8
      {"\xC1\x81.KRG", false, ""},   // "A" in an overlong form
      {"\xE0\x81\x81.KRG", false, ""},
      {"\xED\xA0\x80.KRG", false, ""},  // a surrogate
      {"КАРТА.KR\xD0", false, ""},    // cut at the very end
  };
  for (const auto& c : cases) {
    std::string cp866 = "?";
    EXPECT_EQ(file_name_in_866(c.disk, cp866), c.shown) << c.disk;
    if (c.shown) {
      EXPECT_EQ(cp866, c.cp866) << c.disk;
      EXPECT_EQ(file_name_on_disk(cp866), c.disk) << c.disk;
    }
  }
}

TEST(KeyMapping, TerminalKeysArePcPairs) {
  struct Case {
    TerminalKey key;
    Key pc;
  } cases[] = {
      {TerminalKey::f1, {0, 0x3B}},        {TerminalKey::f10, {0, 0x44}},      {TerminalKey::f2, {0, 0x3C}},
      {TerminalKey::up, {0, 0x48}},        {TerminalKey::down, {0, 0x50}},     {TerminalKey::left, {0, 0x4B}},
      {TerminalKey::right, {0, 0x4D}},     {TerminalKey::home, {0, 0x47}},     {TerminalKey::end, {0, 0x4F}},
      {TerminalKey::page_up, {0, 0x49}},   {TerminalKey::page_down, {0, 0x51}}, {TerminalKey::insert, {0, 0x52}},
      {TerminalKey::del, {0, 0x53}},       {TerminalKey::enter, {13, 0x1C}},   {TerminalKey::escape, {27, 0x01}},
      {TerminalKey::backspace, {8, 0x0E}}, {TerminalKey::tab, {9, 0x0F}},      {TerminalKey::back_tab, {0, 0x0F}},
  };
  for (const Case& c : cases) EXPECT_EQ(pc_key(c.key), c.pc) << int(c.key);
}

TEST(KeyMapping, TypedCharactersCarryTheirKeysScanCode) {
  struct Case {
    char32_t typed;
    Key pc;
  } cases[] = {
      {U'a', {'a', 0x1E}}, {U'A', {'A', 0x1E}}, {U'1', {'1', 0x02}}, {U'!', {'!', 0x02}},
      {U' ', {' ', 0x39}}, {U'.', {'.', 0x34}}, {U'/', {'/', 0x35}}, {U'\\', {'\\', 0x2B}},
      {U'р', {0xE0, 0x23}},  // never a grey cursor key
      {U'Р', {0x90, 0x23}}, {U'й', {0xA9, 0x10}}, {U'у', {0xE3, 0x12}}, {U'Е', {0x85, 0x14}},
      {U'ю', {0xEE, 0x34}}, {U'я', {0xEF, 0x2C}}, {U'ё', {0xF1, 0x29}}, {U'ж', {0xA6, 0x27}},
      {U'б', {0xA1, 0x33}}, {U'э', {0xED, 0x28}}, {U'ъ', {0xEA, 0x1B}},
  };
  for (const Case& c : cases) {
    Key k;
    ASSERT_TRUE(pc_key_for_character(c.typed, k)) << std::uint32_t(c.typed);
    EXPECT_EQ(k, c.pc) << std::uint32_t(c.typed);
  }
  Key k;
  EXPECT_FALSE(pc_key_for_character(U'€', k));
  // Every Cyrillic letter of the alphabet has its key, shared by both cases.
  for (int i = 0; i < 32; ++i) {
    std::uint8_t capital = static_cast<std::uint8_t>(0x80 + i);
    std::uint8_t small = static_cast<std::uint8_t>(i < 16 ? 0xA0 + i : 0xE0 + i - 16);
    EXPECT_NE(scan_code_of(capital), 0) << i;
    EXPECT_EQ(scan_code_of(capital), scan_code_of(small)) << i;
  }
}

// Bytes through the decoder, then finish() as the terminal falls quiet.
std::vector<Key> decode(std::string_view bytes, KeyDecoder decoder = KeyDecoder()) {
  for (char c : bytes) decoder.feed(static_cast<std::uint8_t>(c));
  decoder.finish();
  std::vector<Key> keys;
  Key k;
  while (decoder.next(k)) keys.push_back(k);
  return keys;
}

std::string printable(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == 0x1B) out += "ESC";
    else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) out += "\\x" + std::to_string(static_cast<unsigned char>(c));
    else out += c;
  }
  return out;
}

TEST(KeyDecoder, SequencesOfTheCommonTerminals) {
  const Key f1 = function_key(1), f5 = function_key(5), f10 = function_key(10);
  struct Case {
    std::string_view bytes;
    std::vector<Key> keys;
  } cases[] = {
      // xterm, normal and application cursor mode; screen and tmux.
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {kKeyHome, kKeyEnd, kKeyHome, kKeyEnd}},
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {kKeyHome, kKeyEnd, kKeyHome, kKeyEnd}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {kKeyIns, kKeyDel, kKeyPgUp, kKeyPgDn}},
      {"\x1bOP\x1bOS\x1b[11~\x1b[15~\x1b[21~", {f1, function_key(4), f1, f5, f10}},
      {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~", {function_key(6), function_key(7), function_key(8), function_key(9)}},
      // The Linux console's F1 to F5.
      {"\x1b[[A\x1b[[E", {f1, f5}},
      {"\x1b[Z\t", {kKeyShiftTab, kKeyTab}},
      {"\r\n\x1bOM", {kKeyEnter, kKeyEnter, kKeyEnter}},
      {"\x7f\b", {kKeyBackspace, kKeyBackspace}},
      // A lone Esc, two in a row, Esc before a letter.
      {"\x1b", {kKeyEsc}},
      {"\x1b\x1b", {kKeyEsc, kKeyEsc}},
      {"\x1b" "a", {kKeyEsc, {'a', 0x1E}}},
      // Sequences of keys the programs do not use are swallowed whole:
      // F11, Ctrl-Up, F12 of the Linux console, an SS3 key.
      {"\x1b[23~x", {{'x', 0x2D}}},
      {"\x1b[1;5Ax", {{'x', 0x2D}}},
      {"\x1b[[Jx", {{'x', 0x2D}}},
      {"\x1bOxy", {{'y', 0x15}}},
      // A control byte breaks a sequence off and counts itself.
      {"\x1b[1\r", {kKeyEnter}},
      {"\x1b[1\x1b[A", {kKeyUp}},
      // Broken off by the quiet terminal: nothing.
      {"\x1b[1", {}},
      {"\x1bO", {}},
      // Ctrl-C, Ctrl-A; Ctrl-Space is no key.
      {"\x03\x01", {{3, 0x2E}, {1, 0x1E}}},
      {std::string_view("\0", 1), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << printable(c.bytes);
}

TEST(KeyDecoder, Utf8TextToCodePage866) {
  struct Case {
    std::string_view bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"a\xD1\x80\xD0\x95:", {{'a', 0x1E}, {0xE0, 0x23}, {0x85, 0x14}, {':', 0x27}}},
      {"\xE2\x96\x91", {{0xB0, 0}}},  // a block character: no key types it
      // No byte in code page 866; an overlong form; a surrogate; a
      // character past Unicode; stray continuation bytes.
      {"\xE2\x82\xAC" "b", {{'b', 0x30}}},
      {"\xC0\xAF" "b", {{'b', 0x30}}},
      {"\xED\xA0\x80" "b", {{'b', 0x30}}},
      {"\xF4\x90\x80\x80" "b", {{'b', 0x30}}},
      {"\x80\xBF\xFF" "b", {{'b', 0x30}}},
      // A character broken off: the byte that broke it counts.
      {"\xD1" "b", {{'b', 0x30}}},
      {"\xD1\x1b[A", {kKeyUp}},
      {"\xD1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << printable(c.bytes);
}

TEST(KeyDecoder, TheTerminalsOwnSequences) {
  KeyDecoder decoder;
  decoder.add_sequence("\x1b[M", TerminalKey::f1);
  decoder.add_sequence("\x1b[A", TerminalKey::f2);  // taken already: stays Up
  decoder.add_sequence("\x7f", TerminalKey::del);   // one byte: stays Backspace
  EXPECT_EQ(decode("\x1b[M\x1b[A\x7f", decoder), (std::vector<Key>{function_key(1), kKeyUp, kKeyBackspace}));
}

TEST(KeyDecoder, WaitsOnlyWhileASequenceMayGoOn) {
  KeyDecoder d;
  Key k;
  d.feed(0x1B);
  EXPECT_TRUE(d.waiting_for_sequence());
  EXPECT_FALSE(d.next(k));
  d.feed('[');
  d.feed('A');
  EXPECT_FALSE(d.waiting_for_sequence());
  ASSERT_TRUE(d.next(k));
  EXPECT_EQ(k, kKeyUp);
  // Half a UTF-8 character waits without the escape wait.
  d.feed(0xD1);
  EXPECT_FALSE(d.waiting_for_sequence());
  d.feed(0x80);
  ASSERT_TRUE(d.next(k));
  EXPECT_EQ(k, (Key{0xE0, 0x23}));
  // A sequence longer than any key's is swallowed to its final byte.
  d.feed(0x1B);
  d.feed('[');
  for (int i = 0; i < 40; ++i) d.feed('1');
  EXPECT_TRUE(d.waiting_for_sequence());
  d.feed('~');
  EXPECT_FALSE(d.waiting_for_sequence());
  EXPECT_FALSE(d.next(k));
  d.feed('x');
  ASSERT_TRUE(d.next(k));
  EXPECT_EQ(k, (Key{'x', 0x2D}));
  // clear forgets what was begun and what was not taken.
  d.feed('a');
  d.feed(0x1B);
  d.clear();
  EXPECT_FALSE(d.waiting_for_sequence());
  EXPECT_FALSE(d.next(k));
}

TEST(KeyDecoder, WhereEscEndsTheProgramALoneEscAsksForNoMoreInput) {
  // Each step: the bytes fed so far, and the wait for the next byte where
  // Esc waits for a sequence's rest and where Esc ends the program.
  struct Step {
    std::string_view bytes;
    int wait, wait_where_esc_ends;
  } steps[] = {
      {"", -1, -1},                         // nothing begun: wait for a key
      {"\x1B", kEscapeWaitMs, 0},           // a lone Esc: decided at once
      {"[", kEscapeWaitMs, kEscapeWaitMs},  // a sequence already sent goes on
      {"A", -1, -1},                        // and ends as its key
      {"\xD1", -1, -1},                     // half a UTF-8 character
      {"\x80\x1B", kEscapeWaitMs, 0},       // the character ends; a lone Esc again
  };
  KeyDecoder d;
  for (const Step& step : steps) {
    for (char c : step.bytes) d.feed(static_cast<std::uint8_t>(c));
    EXPECT_EQ(next_byte_wait_ms(d, false), step.wait) << step.bytes.size();
    EXPECT_EQ(next_byte_wait_ms(d, true), step.wait_where_esc_ends) << step.bytes.size();
  }
}

TEST(ColorMapping, RedAndBlueSwap) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(terminal_color(c), expected[c]) << c;
}

TEST(SoundMapping, BellsInTheOrderOfTheSignalsLengths) {
  EXPECT_GT(bells_of_signal(1), bells_of_signal(4));
  EXPECT_GT(bells_of_signal(4), bells_of_signal(3));
  EXPECT_GT(bells_of_signal(3), bells_of_signal(2));
  EXPECT_GT(bells_of_signal(2), 0);
  EXPECT_EQ(bells_of_signal(0), 0);
  EXPECT_EQ(bells_of_signal(5), 0);
}

}  // namespace
}  // namespace vrk::test
