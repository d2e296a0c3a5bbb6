// The terminal test program: shows a framed window with box characters and
// Cyrillic text, and the (character, scan code) pair of every key read, as
// the programs' screens receive it.  Esc twice in a row or F10 ends it.

#include <cstdio>
#include <string>

#include "base/code_page_866.h"
#include "base/critical_error.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/terminal_console.h"

namespace {

constexpr int kFirstLogRow = 8, kLastLogRow = 21;

std::string hex2(unsigned v) {
  const char* digits = "0123456789ABCDEF";
  return {digits[(v >> 4) & 15], digits[v & 15]};
}

}  // namespace

int main() {
  vrk::install_critical_error_handler();
  vrk::TerminalConsole console;
  if (!console.ok()) {
    std::fputs("keytest: no terminal\n", stderr);
    return 1;
  }
  vrk::Screen s(console);
  vrk::set_colors(s, 15, 1);
  vrk::draw_window(s, 1, 1, 24, 80, " Key test ");
  vrk::set_colors(s, 14, 1);
  vrk::put_text(s, 3, 4, vrk::utf8_to_cp866("Проверка клавиатуры: Esc Esc или F10 - выход"));
  vrk::put_text(s, 4, 4, vrk::utf8_to_cp866("Рамки ╔═╗ ║ ╚═╝ ┌─┐ │ └─┘  блоки ░▒▓█▄▀  стрелки ↑↓►◄"));
  vrk::set_colors(s, 30, 4);
  vrk::put_text(s, 5, 4, " blinking ");
  vrk::set_colors(s, 15, 1);
  vrk::put_text(s, 6, 4, "Keys read:");
  vrk::cursor_off(s);

  int count = 0;
  int row = kFirstLogRow;
  bool last_was_esc = false;
  for (;;) {
    vrk::Key k = vrk::read_key(s);
    ++count;
    std::string line = "key " + std::to_string(count) + ": char " + hex2(k.character) + " scan " + hex2(k.scan);
    line.resize(30, ' ');
    if (row > kLastLogRow) {
      vrk::scroll_rect(s, kFirstLogRow, kLastLogRow, 4, 33, 1);
      row = kLastLogRow;
    }
    vrk::put_text(s, row++, 4, line);
    std::string total = "Keys read: " + std::to_string(count);
    vrk::put_text(s, 6, 4, total);
    if (k == vrk::function_key(10)) break;
    if (k == vrk::kKeyEsc) {
      if (last_was_esc) break;
      last_was_esc = true;
    } else {
      last_was_esc = false;
    }
  }
  return 0;
}
