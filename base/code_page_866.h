#pragma once
// Code page 866, the character set of the package's texts and screens, and
// Unicode: one constant table per direction.  Bytes 0x01-0x1F and 0x7F are
// shown as the PC's screen glyphs (smileys, arrows, the house), since the
// screens use them as pictures (the arrows 0x18, 0x19, 0x10).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vrk {

// The glyph of every byte as the PC's text screen shows it (0 = blank).
extern const std::array<char32_t, 256> kCp866ToUnicode;

char32_t cp866_to_unicode(std::uint8_t byte);
// The byte whose glyph is c; false when code page 866 has none.  Plain
// ASCII control characters map to themselves.
bool unicode_to_cp866(char32_t c, std::uint8_t& byte);

// Whole texts, for tests and the terminal: bytes to UTF-8, and UTF-8 to
// bytes (characters without a byte become "?").
std::string cp866_to_utf8(std::string_view cp866);
std::string utf8_to_cp866(std::string_view utf8);
// Appends the UTF-8 form of c.
void append_utf8(std::string& out, char32_t c);
// Decodes one UTF-8 character from text at pos, advancing pos; a bad
// sequence gives U+FFFD and skips one byte.
char32_t next_utf8(std::string_view text, std::size_t& pos);

// File names: the programs hold them in code page 866, the disk holds them
// in UTF-8.
//
// The real name of a name held in code page 866: ASCII bytes (the control
// range 0x01-0x1F and 0x7F among them) stay as they are, every byte from
// 0x80 on becomes the UTF-8 form of its glyph.  "\x8A\x80\x90\x92\x80.KRG"
// is the name "КАРТА.KRG" on the disk.
std::string file_name_on_disk(std::string_view cp866);
// The code page 866 form of a name on the disk, the one file_name_on_disk
// turns back into it.  False (cp866 then undefined) when the name is not
// valid UTF-8 or holds a character that code page 866 lacks, or one that
// the code page has only as a screen glyph of a control byte ("☺", "⌂"):
// such a name cannot be shown and opened again.
bool file_name_in_866(std::string_view disk, std::string& cp866);

}  // namespace vrk
