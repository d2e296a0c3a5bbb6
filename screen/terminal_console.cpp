// The only file that includes curses.
#include "screen/terminal_console.h"

#include "screen/critical_error.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>

#include "screen/code_page_866.h"
#include "screen/key_mapping.h"

namespace vrk {
namespace {

// The curses names of the keys the programs use.
struct CursesKey {
  int code;
  TerminalKey key;
};
const CursesKey kCursesKeys[] = {
    {KEY_F(1), TerminalKey::f1},   {KEY_F(2), TerminalKey::f2},     {KEY_F(3), TerminalKey::f3},
    {KEY_F(4), TerminalKey::f4},   {KEY_F(5), TerminalKey::f5},     {KEY_F(6), TerminalKey::f6},
    {KEY_F(7), TerminalKey::f7},   {KEY_F(8), TerminalKey::f8},     {KEY_F(9), TerminalKey::f9},
    {KEY_F(10), TerminalKey::f10}, {KEY_UP, TerminalKey::up},       {KEY_DOWN, TerminalKey::down},
    {KEY_LEFT, TerminalKey::left}, {KEY_RIGHT, TerminalKey::right}, {KEY_HOME, TerminalKey::home},
    {KEY_END, TerminalKey::end},   {KEY_PPAGE, TerminalKey::page_up}, {KEY_NPAGE, TerminalKey::page_down},
    {KEY_IC, TerminalKey::insert}, {KEY_DC, TerminalKey::del},      {KEY_ENTER, TerminalKey::enter},
    {KEY_BACKSPACE, TerminalKey::backspace}, {KEY_BTAB, TerminalKey::back_tab},
    // The keypad's corners, as some terminals name Home, PgUp, End, PgDn.
    {KEY_A1, TerminalKey::home},   {KEY_A3, TerminalKey::page_up},  {KEY_C1, TerminalKey::end},
    {KEY_C3, TerminalKey::page_down},
};

bool g_curses_active = false;
struct sigaction g_old_term, g_old_hup, g_old_int;

void end_curses() {
  if (g_curses_active) {
    g_curses_active = false;
    endwin();
  }
}

// The files of an unfinished export are removed and the terminal is given
// back before the program ends on a signal; then the signal does what it
// would have done.
void on_fatal_signal(int sig) {
  remove_unfinished_files();
  end_curses();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

struct TerminalConsole::State {
  SCREEN* term = nullptr;
  bool many_colors = false;  // 16 colours and 128 pairs, or 8 colours and bold
  CellArray cells{};
  int cursor_row = 1, cursor_col = 1;
  std::uint16_t cursor_shape = kCursorUnderline;
  bool presented = false;

  bool too_small() const { return LINES < kScreenRows || COLS < kScreenColumns; }

  void define_colors() {
    if (!has_colors()) return;
    start_color();
    many_colors = COLORS >= 16 && COLOR_PAIRS > 128;
    for (int back = 0; back < 8; ++back) {
      if (many_colors) {
        for (int fore = 0; fore < 16; ++fore)
          init_pair(static_cast<short>(1 + back * 16 + fore), static_cast<short>(terminal_color(fore)),
                    static_cast<short>(terminal_color(back)));
      } else if (COLOR_PAIRS > 64) {
        for (int fore = 0; fore < 8; ++fore)
          init_pair(static_cast<short>(1 + back * 8 + fore), static_cast<short>(terminal_color(fore)),
                    static_cast<short>(terminal_color(back)));
      }
    }
  }

  void attributes_of(std::uint8_t a, attr_t& attrs, short& pair) const {
    int fore = a & 0x0F, back = (a >> 4) & 0x07;
    attrs = A_NORMAL;
    if (a & 0x80) attrs |= A_BLINK;
    if (!has_colors()) {
      pair = 0;
      if (back != 0) attrs |= A_REVERSE;
      return;
    }
    if (many_colors) {
      pair = static_cast<short>(1 + back * 16 + fore);
    } else if (COLOR_PAIRS > 64) {
      pair = static_cast<short>(1 + back * 8 + (fore & 7));
      if (fore & 8) attrs |= A_BOLD;
    } else {
      pair = 0;
    }
  }

  void draw() {
    erase();
    if (too_small()) {
      curs_set(0);
      mvaddstr(0, 0, "This program needs a terminal of at least 80 x 25 characters.");
      mvaddstr(1, 0, "Please enlarge the window.");
      refresh();
      return;
    }
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenColumns; ++c) {
        const Cell& cell = cells[static_cast<std::size_t>(r * kScreenColumns + c)];
        wchar_t text[2] = {static_cast<wchar_t>(cell.character == 0 ? U' ' : cp866_to_unicode(cell.character)), 0};
        attr_t attrs;
        short pair;
        attributes_of(cell.attribute, attrs, pair);
        cchar_t cc;
        setcchar(&cc, text, attrs, pair, nullptr);
        mvadd_wch(r, c, &cc);
      }
    }
    // The hardware cursor may stand past the last column after a text.
    int row = cursor_row < 1 ? 1 : cursor_row > kScreenRows ? kScreenRows : cursor_row;
    int col = cursor_col < 1 ? 1 : cursor_col > kScreenColumns ? kScreenColumns : cursor_col;
    move(row - 1, col - 1);
    curs_set(cursor_hidden(cursor_shape) ? 0 : 1);
    refresh();
  }
};

TerminalConsole::TerminalConsole() : state_(std::make_unique<State>()) {
  // UTF-8 in and out; numbers never go through the locale.
  if (std::setlocale(LC_CTYPE, "") == nullptr || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
    std::setlocale(LC_CTYPE, "C.UTF-8");
  state_->term = newterm(nullptr, stdout, stdin);
  if (state_->term == nullptr) return;
  g_curses_active = true;
  std::atexit(end_curses);
  struct sigaction sa {};
  sa.sa_handler = on_fatal_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, &g_old_term);
  sigaction(SIGHUP, &sa, &g_old_hup);
  sigaction(SIGINT, &sa, &g_old_int);
  // A lone Esc is a key of its own: wait only briefly for the rest of a
  // function key's sequence.
  set_escdelay(25);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  state_->define_colors();
  state_->draw();
}

TerminalConsole::~TerminalConsole() {
  if (state_->term == nullptr) return;
  end_curses();
  sigaction(SIGTERM, &g_old_term, nullptr);
  sigaction(SIGHUP, &g_old_hup, nullptr);
  sigaction(SIGINT, &g_old_int, nullptr);
  delscreen(state_->term);
}

bool TerminalConsole::ok() const { return state_->term != nullptr; }

void TerminalConsole::present(const CellArray& cells, int cursor_row, int cursor_col, std::uint16_t cursor_shape) {
  if (!ok()) return;
  State& s = *state_;
  s.cells = cells;
  s.cursor_row = cursor_row;
  s.cursor_col = cursor_col;
  s.cursor_shape = cursor_shape;
  s.presented = true;
  s.draw();
}

Key TerminalConsole::read_key() {
  if (!ok()) return kKeyEsc;
  for (;;) {
    wint_t ch = 0;
    errno = 0;
    int kind = get_wch(&ch);
    if (kind == ERR) {
      // A signal interrupted the wait: wait on.  Anything else means the
      // terminal has gone (hang-up, end of input): answer Esc so every
      // dialog ends and the program comes to its end instead of spinning.
      if (errno == EINTR && !isendwin()) continue;
      return kKeyEsc;
    }
    if (kind == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        state_->draw();
        continue;
      }
      if (state_->too_small()) continue;
      for (const CursesKey& k : kCursesKeys)
        if (static_cast<int>(ch) == k.code) return pc_key(k.key);
      continue;
    }
    if (state_->too_small()) continue;
    switch (ch) {
      case 27: return kKeyEsc;
      case 13: case 10: return kKeyEnter;
      case 127: case 8: return kKeyBackspace;
      case 9: return kKeyTab;
      default: break;
    }
    Key key;
    if (pc_key_for_character(static_cast<char32_t>(ch), key)) return key;
  }
}

void TerminalConsole::flush_keyboard() {
  if (ok()) flushinp();
}

void TerminalConsole::sound(int n) {
  if (!ok()) return;
  for (int i = 0; i < bells_of_signal(n); ++i) {
    if (i > 0) napms(120);
    beep();
  }
}

}  // namespace vrk
