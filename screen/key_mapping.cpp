#include "screen/key_mapping.h"

#include <array>

#include "base/code_page_866.h"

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

// The keys' sequences of the common terminals.  Cursor keys come as CSI or
// SS3 whichever mode the terminal is in; Home and End in the forms of
// xterm, of screen and the Linux console (1 and 4) and of rxvt (7 and 8).
struct BuiltInSequence {
  const char* bytes;
  TerminalKey key;
};
constexpr BuiltInSequence kBuiltInSequences[] = {
    {"\x1b[A", TerminalKey::up},        {"\x1bOA", TerminalKey::up},
    {"\x1b[B", TerminalKey::down},      {"\x1bOB", TerminalKey::down},
    {"\x1b[C", TerminalKey::right},     {"\x1bOC", TerminalKey::right},
    {"\x1b[D", TerminalKey::left},      {"\x1bOD", TerminalKey::left},
    {"\x1b[H", TerminalKey::home},      {"\x1bOH", TerminalKey::home},
    {"\x1b[F", TerminalKey::end},       {"\x1bOF", TerminalKey::end},
    {"\x1b[1~", TerminalKey::home},     {"\x1b[4~", TerminalKey::end},
    {"\x1b[7~", TerminalKey::home},     {"\x1b[8~", TerminalKey::end},
    {"\x1b[2~", TerminalKey::insert},   {"\x1b[3~", TerminalKey::del},
    {"\x1b[5~", TerminalKey::page_up},  {"\x1b[6~", TerminalKey::page_down},
    {"\x1bOP", TerminalKey::f1},        {"\x1bOQ", TerminalKey::f2},
    {"\x1bOR", TerminalKey::f3},        {"\x1bOS", TerminalKey::f4},
    {"\x1b[11~", TerminalKey::f1},      {"\x1b[12~", TerminalKey::f2},
    {"\x1b[13~", TerminalKey::f3},      {"\x1b[14~", TerminalKey::f4},
    {"\x1b[[A", TerminalKey::f1},       {"\x1b[[B", TerminalKey::f2},
    {"\x1b[[C", TerminalKey::f3},       {"\x1b[[D", TerminalKey::f4},
    {"\x1b[[E", TerminalKey::f5},       {"\x1b[15~", TerminalKey::f5},
    {"\x1b[17~", TerminalKey::f6},      {"\x1b[18~", TerminalKey::f7},
    {"\x1b[19~", TerminalKey::f8},      {"\x1b[20~", TerminalKey::f9},
    {"\x1b[21~", TerminalKey::f10},     {"\x1b[Z", TerminalKey::back_tab},
    {"\x1bOM", TerminalKey::enter},
};

// A CSI sequence: parameter and intermediate bytes, then a final byte.
bool csi_body_byte(std::uint8_t b) { return b >= 0x20 && b <= 0x3F; }
bool csi_final_byte(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

}  // namespace

KeyDecoder::KeyDecoder() {
  for (const BuiltInSequence& s : kBuiltInSequences) add_sequence(s.bytes, s.key);
}

void KeyDecoder::add_sequence(std::string_view bytes, TerminalKey key) {
  // Only escape sequences: a terminal's Backspace or Enter as one control
  // character is read as that character already.
  if (bytes.size() < 2 || bytes.size() > kMaxSequence || bytes[0] != '\x1b') return;
  for (const Sequence& s : table_)
    if (s.bytes == bytes) return;
  table_.push_back(Sequence{std::string(bytes), key});
}

KeyDecoder::Match KeyDecoder::match(TerminalKey& key) const {
  Match m = Match::none;
  for (const Sequence& s : table_) {
    if (s.bytes == sequence_) {
      key = s.key;
      return Match::whole;
    }
    if (s.bytes.size() > sequence_.size() && s.bytes.compare(0, sequence_.size(), sequence_) == 0) m = Match::prefix;
  }
  return m;
}

void KeyDecoder::feed(std::uint8_t byte) {
  if (!sequence_.empty()) {
    feed_sequence(byte);
  } else {
    feed_text(byte);
  }
}

void KeyDecoder::feed_sequence(std::uint8_t byte) {
  // A sequence longer than any key's keeps its first bytes only; it is
  // read to its end all the same.
  if (sequence_.size() < kMaxSequence) sequence_.push_back(static_cast<char>(byte));
  TerminalKey key{};
  Match m = match(key);
  if (m == Match::whole) {
    sequence_.clear();
    keys_.push_back(pc_key(key));
    return;
  }
  if (m == Match::prefix) return;
  const std::size_t n = sequence_.size();
  const std::uint8_t introducer = static_cast<std::uint8_t>(sequence_[1]);
  if ((introducer == '[' || introducer == 'O') && n == 2) return;
  if (introducer == '[') {
    // The Linux console's function keys: Esc [ [ and one letter.
    if (n >= 3 && sequence_[2] == '[') {
      if (n == 4) sequence_.clear();
      return;
    }
    if (csi_body_byte(byte)) return;
    sequence_.clear();
    // A byte that cannot stand in a CSI sequence ends it and counts on
    // its own.
    if (!csi_final_byte(byte)) feed_text(byte);
    return;
  }
  if (introducer == 'O') {
    if (n == 3) sequence_.clear();
    return;
  }
  // Esc and then a byte that begins no sequence.
  sequence_.clear();
  keys_.push_back(kKeyEsc);
  feed_text(byte);
}

void KeyDecoder::feed_text(std::uint8_t byte) {
  if (continuation_bytes_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      code_point_ = (code_point_ << 6) | (byte & 0x3F);
      if (--continuation_bytes_ == 0) {
        // Overlong forms, surrogates and values past Unicode are no
        // characters.
        if (code_point_ >= smallest_ && code_point_ <= 0x10FFFF && (code_point_ < 0xD800 || code_point_ > 0xDFFF))
          character(code_point_);
      }
      return;
    }
    // The character broke off: it is dropped, the byte counts on its own.
    continuation_bytes_ = 0;
  }
  if (byte == 0x1B) {
    sequence_.assign(1, '\x1b');
  } else if (byte < 0x80) {
    character(byte);
  } else if ((byte & 0xE0) == 0xC0) {
    code_point_ = byte & 0x1F;
    continuation_bytes_ = 1;
    smallest_ = 0x80;
  } else if ((byte & 0xF0) == 0xE0) {
    code_point_ = byte & 0x0F;
    continuation_bytes_ = 2;
    smallest_ = 0x800;
  } else if ((byte & 0xF8) == 0xF0) {
    code_point_ = byte & 0x07;
    continuation_bytes_ = 3;
    smallest_ = 0x10000;
  }
  // Any other byte (a lone continuation byte, 0xF8 and up) is no text.
}

void KeyDecoder::character(char32_t c) {
  switch (c) {
    case 0: return;  // Ctrl-Space and the like: no PC key
    case 13: case 10: keys_.push_back(kKeyEnter); return;
    case 127: case 8: keys_.push_back(kKeyBackspace); return;
    case 9: keys_.push_back(kKeyTab); return;
    default: break;
  }
  Key key;
  if (pc_key_for_character(c, key)) keys_.push_back(key);
}

void KeyDecoder::finish() {
  continuation_bytes_ = 0;
  // A lone Esc is the key; a sequence that broke off is nothing.
  if (sequence_.size() == 1) keys_.push_back(kKeyEsc);
  sequence_.clear();
}

bool KeyDecoder::next(Key& key) {
  if (keys_.empty()) return false;
  key = keys_.front();
  keys_.pop_front();
  return true;
}

void KeyDecoder::clear() {
  keys_.clear();
  sequence_.clear();
  continuation_bytes_ = 0;
}

std::uint8_t scan_code_of(std::uint8_t b) { return kScanOfByte[b]; }

bool pc_key_for_character(char32_t c, Key& key) {
  std::uint8_t b = 0;
  if (!unicode_to_cp866(c, b)) return false;
  key = Key{b, scan_code_of(b)};
  return true;
}

}  // namespace vrk
