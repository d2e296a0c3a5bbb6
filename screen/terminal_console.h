#pragma once
// The console of a real terminal (ncursesw): the 80 x 25 cells centred in
// the terminal (at the top left of one of exactly that size), code page
// 866 shown as Unicode, the 16 PC colours as colour pairs
// (on 8 colours with bright as bold, without colour as reverse video and
// bold: screen/terminal_display.h), the bytes of the keys decoded to PC
// (character, scan code) pairs (screen/key_mapping.h), sound signals as
// bells.  The terminal is restored when the console ends, and also when the
// program is ended by SIGTERM, SIGHUP or SIGINT.  Ctrl-Z suspends the
// program (the terminal restored, SIGTSTP) and fg brings the screen back.
// NO_COLOR (set and not empty) shows the screens as on a terminal without
// colour.  A terminal type the host has no description of, when it names
// a terminal that emulates an xterm (or tmux, screen), is run as
// xterm-256color or xterm (screen-256color, screen), with one line on the
// standard error.
//
// A terminal smaller than 80 x 25 shows a message until it is enlarged,
// and then the screen the program was on.  Esc, Ctrl-C or q pressed there
// end the program from inside read_key: the unfinished files of an export
// being written are removed, the terminal is restored and the process exits
// with status 0.  Nothing else is unsaved while the program waits for a key.

#include <cstdint>
#include <memory>

#include "screen/console.h"

namespace vrk {

class TerminalConsole : public Console {
 public:
  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // False when the terminal could not be set up: no terminal, a terminal
  // type without a description, or one that cannot place the cursor (dumb).
  // The constructor has then told why on the standard error, and nothing
  // was sent to the terminal.
  bool ok() const;

  void present(const CellArray& cells, int cursor_row, int cursor_col, std::uint16_t cursor_shape) override;
  Key read_key() override;
  Key read_key_esc_at_once() override;
  void flush_keyboard() override;
  void sound(int n) override;

 private:
  struct State;
  Key read_key_waiting(bool lone_esc_at_once);
  std::unique_ptr<State> state_;
};

}  // namespace vrk
