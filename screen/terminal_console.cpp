// The only file that includes curses.
#include "screen/terminal_console.h"

#include "base/critical_error.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <langinfo.h>
#include <string>

#include "base/code_page_866.h"
#include "screen/key_mapping.h"
#include "screen/terminal_display.h"

// After every other header: its capability names are macros, and the one
// that is also a key's name here goes.
#include <term.h>
#undef back_tab

namespace vrk {
namespace {

// The key capabilities of the terminal's description: its own sequences
// join the built-in ones of the key decoder.
struct KeyCapability {
  const char* name;
  TerminalKey key;
};
const KeyCapability kKeyCapabilities[] = {
    {"kf1", TerminalKey::f1},     {"kf2", TerminalKey::f2},    {"kf3", TerminalKey::f3},
    {"kf4", TerminalKey::f4},     {"kf5", TerminalKey::f5},    {"kf6", TerminalKey::f6},
    {"kf7", TerminalKey::f7},     {"kf8", TerminalKey::f8},    {"kf9", TerminalKey::f9},
    {"kf10", TerminalKey::f10},   {"kcuu1", TerminalKey::up},  {"kcud1", TerminalKey::down},
    {"kcub1", TerminalKey::left}, {"kcuf1", TerminalKey::right}, {"khome", TerminalKey::home},
    {"kend", TerminalKey::end},   {"kpp", TerminalKey::page_up}, {"knp", TerminalKey::page_down},
    {"kich1", TerminalKey::insert}, {"kdch1", TerminalKey::del}, {"kent", TerminalKey::enter},
    {"kcbt", TerminalKey::back_tab},
    // The keypad's corners, as some terminals name Home, PgUp, End, PgDn.
    {"ka1", TerminalKey::home},   {"ka3", TerminalKey::page_up}, {"kc1", TerminalKey::end},
    {"kc3", TerminalKey::page_down},
};

// The byte of Ctrl-Z: the terminal is in raw mode, so the key comes as a
// byte and the program stops itself.
constexpr int kCtrlZ = 0x1A;

// The colour pairs a terminal needs for the 8-colour look: as many as the
// colour combinations of the busiest screen (the title screen with the
// file list and a message box over it).
constexpr int kFewestPairs = 16;

// A string capability of the current terminal, or null.
const char* capability(const char* name) {
  const char* s = tigetstr(name);
  return s == nullptr || s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

// The program can only draw where the terminal can place the cursor; a
// terminal without a description, or one that cannot (dumb, a printing
// terminal), is refused before anything is sent to it.
bool terminal_can_address(const char* type) {
  int error = 0;
  if (setupterm(type, fileno(stdout), &error) != OK) return false;
  const bool ok = capability("cup") != nullptr && tigetflag("hc") <= 0;
  del_curterm(cur_term);
  return ok;
}

// A terminal that emulates another one whose description the host lacks
// (xterm-kitty, alacritty, foot, st-256color without ncurses-term) is run
// as that one, as other full-screen programs run there, and told so in one
// line.
bool choose_terminal_type() {
  if (terminal_can_address(nullptr)) return true;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == 0) return false;
  const std::string asked = term;
  for (const std::string& other : fallback_terminal_types(asked)) {
    if (other == asked || !terminal_can_address(other.c_str())) continue;
    setenv("TERM", other.c_str(), 1);
    std::fprintf(stderr,
                 "vrkacad: no description of the terminal type \"%s\" here; using %s (install the terminal's own "
                 "description, e.g. the package ncurses-term, to use it)\n",
                 asked.c_str(), other.c_str());
    return true;
  }
  return false;
}

void refuse_terminal() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == 0) {
    std::fputs("vrkacad: the terminal type is not set: set TERM to your terminal's type (for example "
               "TERM=xterm-256color) and start the program in a terminal.\n",
               stderr);
    return;
  }
  std::fprintf(stderr,
               "The terminal type \"%s\" is unknown here or cannot place the cursor: set TERM to the type of a "
               "terminal that can (for example TERM=xterm-256color, or xterm, screen, linux) and start the program "
               "in it.\n",
               term);
}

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
  // 16 colours and 128 pairs: every pair is defined once, back * 16 + fore
  // + 1.  Fewer: 8 colours, bright as bold, the pairs given out on demand.
  // None: reverse video and bold.
  ColorDepth depth = ColorDepth::none;
  ColorPairs pairs{0};
  KeyDecoder keys;
  CellArray cells{};
  int cursor_row = 1, cursor_col = 1;
  std::uint16_t cursor_shape = kCursorUnderline;
  bool presented = false;

  bool too_small() const { return LINES < kScreenRows || COLS < kScreenColumns; }

  void define_colors() {
    if (no_color_asked(std::getenv("NO_COLOR")) || !has_colors()) return;
    start_color();
    if (COLORS >= 16 && COLOR_PAIRS > 128) {
      depth = ColorDepth::sixteen;
      for (int back = 0; back < 8; ++back)
        for (int fore = 0; fore < 16; ++fore)
          init_pair(static_cast<short>(1 + back * 16 + fore), static_cast<short>(terminal_color(fore)),
                    static_cast<short>(terminal_color(back)));
    } else if (COLOR_PAIRS > kFewestPairs) {
      depth = ColorDepth::eight;
      pairs = ColorPairs(COLOR_PAIRS > 32767 ? 32766 : COLOR_PAIRS - 1);
    }
    // With fewer pairs than one screen's colours some marks would lose
    // theirs: such a terminal is drawn as one without colour.
  }

  void attributes_of(std::uint8_t a, attr_t& attrs, short& pair) {
    const CellLook look = cell_look(a, depth);
    attrs = A_NORMAL;
    if (look.blink) attrs |= A_BLINK;
    if (look.bold) attrs |= A_BOLD;
    if (look.reverse) attrs |= A_REVERSE;
    pair = 0;
    if (depth == ColorDepth::sixteen) {
      pair = static_cast<short>(1 + ((a >> 4) & 7) * 16 + (a & 15));
    } else if (depth == ColorDepth::eight) {
      bool define = false;
      pair = static_cast<short>(pairs.pair_of(look.fore, look.back, define));
      if (define) init_pair(pair, static_cast<short>(look.fore), static_cast<short>(look.back));
    }
  }

  void draw() {
    erase();
    if (too_small()) {
      curs_set(0);
      int row = 0;
      for (const std::string& line : too_small_message(COLS)) {
        if (row >= LINES) break;
        mvaddnstr(row++, 0, line.c_str(), COLS);
      }
      refresh();
      return;
    }
    pairs.new_frame();
    const ScreenPlace at = screen_place(LINES, COLS);
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenColumns; ++c) {
        const Cell& cell = cells[static_cast<std::size_t>(r * kScreenColumns + c)];
        wchar_t text[2] = {static_cast<wchar_t>(cell.character == 0 ? U' ' : cp866_to_unicode(cell.character)), 0};
        attr_t attrs;
        short pair;
        attributes_of(cell.attribute, attrs, pair);
        cchar_t cc;
        setcchar(&cc, text, attrs, pair, nullptr);
        mvadd_wch(at.row + r, at.col + c, &cc);
      }
    }
    // The hardware cursor may stand past the last column after a text.
    int row = cursor_row < 1 ? 1 : cursor_row > kScreenRows ? kScreenRows : cursor_row;
    int col = cursor_col < 1 ? 1 : cursor_col > kScreenColumns ? kScreenColumns : cursor_col;
    move(at.row + row - 1, at.col + col - 1);
    curs_set(cursor_hidden(cursor_shape) ? 0 : 1);
    refresh();
  }

  // Ctrl-Z, under a shell with job control: the terminal is given back and
  // the process stops as any program does there; on fg the screen comes
  // back as it was and the wait for the key goes on.
  bool job_control = false;
  void suspend() {
    def_prog_mode();
    endwin();
    std::fflush(stdout);
    struct sigaction stop {}, old {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &old);
    std::raise(SIGTSTP);
    sigaction(SIGTSTP, &old, nullptr);
    reset_prog_mode();
    clearok(curscr, TRUE);
    draw();
  }

  void learn_key_sequences() {
    for (const KeyCapability& k : kKeyCapabilities)
      if (const char* s = capability(k.name)) keys.add_sequence(s, k.key);
  }
};

namespace {

// Esc, Ctrl-C and q end the program on the too small screen: nothing is
// left unsaved while it waits there, except an export being written, whose
// unfinished files go first.
[[noreturn]] void leave_too_small_terminal() {
  remove_unfinished_files();
  end_curses();
  std::exit(0);
}

bool ends_program_when_too_small(Key k) {
  return k == kKeyEsc || k.character == 3 || k.character == 'q' || k.character == 'Q';
}

}  // namespace

TerminalConsole::TerminalConsole() : state_(std::make_unique<State>()) {
  // UTF-8 in and out; numbers never go through the locale.
  if (std::setlocale(LC_CTYPE, "") == nullptr || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
    std::setlocale(LC_CTYPE, "C.UTF-8");
  if (!choose_terminal_type()) {
    refuse_terminal();
    return;
  }
  state_->term = newterm(nullptr, stdout, stdin);
  if (state_->term == nullptr) {
    refuse_terminal();
    return;
  }
  g_curses_active = true;
  std::atexit(end_curses);
  // A shell without job control starts its programs with SIGTSTP ignored:
  // nobody would bring a stopped program back there.
  struct sigaction tstp {};
  state_->job_control = sigaction(SIGTSTP, nullptr, &tstp) == 0 && tstp.sa_handler != SIG_IGN;
  struct sigaction sa {};
  sa.sa_handler = on_fatal_signal;
  // One of the three at a time: a second one never cuts into the removal
  // of the files or the restoring of the terminal.
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&sa.sa_mask, sig);
  sigaction(SIGTERM, &sa, &g_old_term);
  sigaction(SIGHUP, &sa, &g_old_hup);
  sigaction(SIGINT, &sa, &g_old_int);
  // The bytes of the keys come as they are, to the key decoder.
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  state_->learn_key_sequences();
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

Key TerminalConsole::read_key() { return read_key_waiting(false); }

Key TerminalConsole::read_key_esc_at_once() { return read_key_waiting(true); }

Key TerminalConsole::read_key_waiting(bool lone_esc_at_once) {
  if (!ok()) return kKeyEsc;
  State& s = *state_;
  for (;;) {
    Key key;
    if (s.keys.next(key)) {
      if (!s.too_small()) return key;
      if (ends_program_when_too_small(key)) leave_too_small_terminal();
      continue;
    }
    // A lone Esc is a key of its own: wait only briefly for the rest of a
    // function key's sequence, and not at all where Esc ends the program
    // (also on a terminal too small, where it is one of the keys that end).
    const int wait_ms = next_byte_wait_ms(s.keys, lone_esc_at_once || s.too_small());
    const bool waiting = wait_ms >= 0;
    wtimeout(stdscr, wait_ms);
    errno = 0;
    int ch = wgetch(stdscr);
    if (ch == ERR) {
      if (waiting) {
        s.keys.finish();
        continue;
      }
      // A signal interrupted the wait: wait on.  Anything else means the
      // terminal has gone (hang-up, end of input): answer Esc so every
      // dialog ends and the program comes to its end instead of spinning.
      if (errno == EINTR && !isendwin()) continue;
      return kKeyEsc;
    }
    if (ch == KEY_RESIZE) {
      s.draw();
      continue;
    }
    if (ch == kCtrlZ && s.job_control) {
      s.suspend();
      continue;
    }
    if (ch >= 0 && ch <= 0xFF) s.keys.feed(static_cast<std::uint8_t>(ch));
  }
}

void TerminalConsole::flush_keyboard() {
  if (!ok()) return;
  flushinp();
  state_->keys.clear();
}

void TerminalConsole::sound(int n) {
  if (!ok()) return;
  for (int i = 0; i < bells_of_signal(n); ++i) {
    if (i > 0) napms(120);
    beep();
  }
}

}  // namespace vrk
