/*
 * Plays back queued keys and keeps what was presented, so a dialog can run without a terminal.
 * Text is queued as code page 866 bytes, and the row readers turn the last presented cells back
 * into UTF-8.
 */
#include "screen/scripted_console.h"

#include <cstdio>
#include <cstdlib>

#include "base/code_page_866.h"
#include "screen/key_mapping.h"

namespace vrk {

void ScriptedConsole::present(const CellArray& c, int row, int col, std::uint16_t shape) {
  cells = c;
  cursor_row = row;
  cursor_col = col;
  cursor_shape = shape;
  ++presents;
  if (record_frames) frames.push_back(c);
}

Key ScriptedConsole::read_key() {
  if (!keys.empty()) {
    Key k = keys.front();
    keys.pop_front();
    return k;
  }
  // Counts every fallback read of this console, not just those in a row: with a limit of 10000 the
  // 10001st aborts.
  if (++fallback_reads > fallback_limit) {
    std::fprintf(stderr, "ScriptedConsole: the script ran dry and the dialog does not end on the fallback key\n");
    std::abort();
  }
  return fallback;
}

void ScriptedConsole::push_text(std::string_view cp866) {
  for (char ch : cp866) {
    auto b = static_cast<std::uint8_t>(ch);
    keys.push_back(Key{b, scan_code_of(b)});
  }
}

void ScriptedConsole::push_utf8(std::string_view utf8) { push_text(utf8_to_cp866(utf8)); }

std::string cells_text(const CellArray& c, int r, int col, int width) {
  std::string out;
  for (int i = 0; i < width; ++i) {
    // Unchecked; row 2, column 1 is index 80. A zero byte reads as a blank.
    std::uint8_t b = c[static_cast<std::size_t>((r - 1) * kScreenColumns + col - 1 + i)].character;
    append_utf8(out, b == 0 ? U' ' : cp866_to_unicode(b));
  }
  return out;
}

std::string ScriptedConsole::row_text(int r) const { return cells_text(cells, r, 1, kScreenColumns); }

std::string ScriptedConsole::text_at(int r, int col, int width) const { return cells_text(cells, r, col, width); }

}  // namespace vrk
