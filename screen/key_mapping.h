#pragma once
// From terminal input to the PC keyboard's (character, scan code) pairs and
// from the PC's colours to the terminal's: constant tables and pure
// functions, so that the terminal console is only a thin adapter.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console.h"

namespace vrk {

// The keys a terminal reports by name.
enum class TerminalKey : std::uint8_t {
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10,
  up, down, left, right, home, end, page_up, page_down, insert, del,
  enter, escape, backspace, tab, back_tab,
};

constexpr Key pc_key(TerminalKey k) {
  switch (k) {
    case TerminalKey::f1: case TerminalKey::f2: case TerminalKey::f3: case TerminalKey::f4:
    case TerminalKey::f5: case TerminalKey::f6: case TerminalKey::f7: case TerminalKey::f8:
    case TerminalKey::f9: case TerminalKey::f10:
      return function_key(static_cast<int>(k) - static_cast<int>(TerminalKey::f1) + 1);
    case TerminalKey::up: return kKeyUp;
    case TerminalKey::down: return kKeyDown;
    case TerminalKey::left: return kKeyLeft;
    case TerminalKey::right: return kKeyRight;
    case TerminalKey::home: return kKeyHome;
    case TerminalKey::end: return kKeyEnd;
    case TerminalKey::page_up: return kKeyPgUp;
    case TerminalKey::page_down: return kKeyPgDn;
    case TerminalKey::insert: return kKeyIns;
    case TerminalKey::del: return kKeyDel;
    case TerminalKey::enter: return kKeyEnter;
    case TerminalKey::escape: return kKeyEsc;
    case TerminalKey::backspace: return kKeyBackspace;
    case TerminalKey::tab: return kKeyTab;
    case TerminalKey::back_tab: return kKeyShiftTab;
  }
  return Key{};
}

// A typed character (Unicode): its code page 866 byte with the scan code of
// its PC key, US layout for Latin, Russian layout for Cyrillic ("р" = 0xE0
// on scan 0x23).  Control characters 1-26 read as Ctrl+letter.  False when
// the character has no byte in code page 866.
bool pc_key_for_character(char32_t c, Key& key);
// The scan code of the key that types code page 866 byte b (0 if none).
std::uint8_t scan_code_of(std::uint8_t b);

// The bytes a terminal sends, as PC keys: UTF-8 text and the escape
// sequences of the keys the programs use.  The sequences of the common
// terminals (xterm and its kin, screen and tmux, the Linux console, rxvt,
// vt100, in both cursor key modes) are built in; a terminal's own, as its
// description names them, can be added.  An escape sequence that names no
// key the programs use (F11, a key with a modifier) is swallowed whole, so
// that it never types its tail into a field; Esc followed by some other
// byte is Esc and then that byte.  A lone Esc cannot be told from the start
// of a sequence until the terminal has been quiet for a moment: the reader
// then calls finish().
class KeyDecoder {
 public:
  KeyDecoder();

  // Another sequence for a key; the first one added for a byte string wins
  // over a later one, the built-in ones over every added one.
  void add_sequence(std::string_view bytes, TerminalKey key);

  // One byte more from the terminal; the keys it completes can be taken
  // with next().
  void feed(std::uint8_t byte);
  // The terminal has said nothing more: a lone Esc is read as the key; a
  // sequence that broke off and a character begun in UTF-8 and never ended
  // are dropped.
  void finish();
  // True while the bytes so far may be the start of an escape sequence
  // (then the reader waits a moment for more before it calls finish).
  bool waiting_for_sequence() const { return !sequence_.empty(); }
  // True while the bytes so far are a lone Esc.
  bool holds_lone_esc() const { return sequence_.size() == 1; }
  // The oldest decoded key not yet taken; false when there is none.
  bool next(Key& key);
  // Forgets the keys not yet taken and whatever was begun.
  void clear();

  // The longest escape sequence kept; longer ones are swallowed.
  static constexpr std::size_t kMaxSequence = 32;

 private:
  struct Sequence {
    std::string bytes;
    TerminalKey key;
  };
  enum class Match { none, prefix, whole };
  Match match(TerminalKey& key) const;
  void feed_sequence(std::uint8_t byte);
  void feed_text(std::uint8_t byte);
  void character(char32_t c);

  std::vector<Sequence> table_;
  std::string sequence_;  // from its Esc on
  char32_t code_point_ = 0;
  int continuation_bytes_ = 0;  // of the UTF-8 character begun
  char32_t smallest_ = 0;       // the least code point its length may carry
  std::deque<Key> keys_;
};

// How long the rest of an escape sequence may take to come before a lone
// Esc is taken as the key.
inline constexpr int kEscapeWaitMs = 25;

// How long the reader of the terminal waits for its next byte, in
// milliseconds: without end (-1) when no key is begun, kEscapeWaitMs while a
// sequence may go on; where Esc ends the program (lone_esc_at_once) a lone
// Esc waits for nothing (0): only bytes the terminal has already sent make
// it a function key's sequence.
inline int next_byte_wait_ms(const KeyDecoder& keys, bool lone_esc_at_once) {
  if (!keys.waiting_for_sequence()) return -1;
  return lone_esc_at_once && keys.holds_lone_esc() ? 0 : kEscapeWaitMs;
}

// A terminal has only its bell: the four sound signals become 1 to 4
// bells, the longest signal (1, four falling tones) the most, then the ten
// tone pairs (4), then the double tone (3), then the single tone (2).
constexpr int bells_of_signal(int n) {
  switch (n) {
    case 1: return 4;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
  }
  return 0;
}

// A PC colour (bit 0 blue, bit 1 green, bit 2 red, bit 3 bright) as an
// ANSI terminal colour (bit 0 red, bit 2 blue): red and blue swap.
constexpr int terminal_color(int pc_color) {
  return (pc_color & 0x0A) | ((pc_color & 1) << 2) | ((pc_color & 4) >> 2);
}

}  // namespace vrk
