#include "screen/line_field.h"

#include <algorithm>

#include "base/code_page_866.h"

namespace vrk {
namespace {

constexpr std::uint8_t kLeftMark = 0x11;   // "◄"
constexpr std::uint8_t kRightMark = 0x10;  // "►"

std::size_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

std::size_t utf8_length(const std::u32string& t) {
  std::size_t n = 0;
  for (char32_t c : t) n += utf8_length(c);
  return n;
}

// The window follows the cursor: the cursor's cell is always one of the
// field's cells.
void scroll_to_cursor(LineField& f) {
  const std::size_t cells = static_cast<std::size_t>(std::max(f.cells, 1));
  if (f.cursor < f.first) f.first = f.cursor;
  if (f.cursor >= f.first + cells) f.first = f.cursor - cells + 1;
  f.first = std::min(f.first, f.text.size());
}

}  // namespace

void propose_line_text(LineField& f, std::string_view utf8) {
  f.text.clear();
  for (std::size_t pos = 0; pos < utf8.size();) f.text += next_utf8(utf8, pos);
  f.cursor = f.text.size();
  f.first = 0;
  f.proposed = true;
}

std::string line_text(const LineField& f) {
  std::string out;
  for (char32_t c : f.text) append_utf8(out, c);
  return out;
}

void show_line_field(Screen& s, LineField& f) {
  scroll_to_cursor(f);
  std::string shown(static_cast<std::size_t>(f.cells), ' ');
  for (std::size_t i = 0; i < shown.size() && f.first + i < f.text.size(); ++i) {
    std::uint8_t b = '?';
    const char32_t c = f.text[f.first + i];
    if (c < 0x20 || !unicode_to_cp866(c, b)) b = '?';
    shown[i] = static_cast<char>(b);
  }
  put_text_at(s, f.fore, f.back, f.row, f.col, shown);
  const bool before = f.first > 0;
  const bool after = f.first + static_cast<std::size_t>(f.cells) < f.text.size();
  put_text_at(s, f.mark_fore, f.mark_back, f.row, f.col - 1, std::string(1, before ? char(kLeftMark) : ' '));
  put_text_at(s, f.mark_fore, f.mark_back, f.row, f.col + f.cells, std::string(1, after ? char(kRightMark) : ' '));
  set_colors(s, f.fore, f.back);
  set_cursor(s, f.row, f.col + static_cast<int>(f.cursor - f.first));
}

int edit_line_field(Screen& s, LineField& f, Key key) {
  if (key.character >= 0x20 && key.character != 0x7F) {
    if (f.proposed) {
      f.text.clear();
      f.cursor = 0;
      f.first = 0;
    }
    const char32_t c = cp866_to_unicode(key.character);
    if (utf8_length(f.text) + utf8_length(c) > f.max_bytes) {
      f.proposed = false;
      show_line_field(s, f);
      return 0;
    }
    f.text.insert(f.cursor++, 1, c);
  } else if (key.character == 8) {
    if (f.cursor > 0) f.text.erase(--f.cursor, 1);
  } else if (key.character != 0) {
    return 1;
  } else {
    switch (key.scan) {
      case kScanLeft: if (f.cursor > 0) --f.cursor; break;
      case kScanRight: if (f.cursor < f.text.size()) ++f.cursor; break;
      case kScanHome: f.cursor = 0; break;
      case kScanEnd: f.cursor = f.text.size(); break;
      case kScanDel: if (f.cursor < f.text.size()) f.text.erase(f.cursor, 1); break;
      default: return 1;
    }
  }
  f.proposed = false;
  show_line_field(s, f);
  return 0;
}

}  // namespace vrk
