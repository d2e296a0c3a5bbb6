#pragma once
// The console of a real terminal (ncursesw): the 80 x 25 cells at the top
// left, code page 866 shown as Unicode, the 16 PC colours as colour pairs,
// terminal keys as PC (character, scan code) pairs, sound signals as bells.
// The terminal is restored when the console ends, and also when the program
// is ended by SIGTERM, SIGHUP or SIGINT.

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

  // False when the terminal could not be set up (no terminal).
  bool ok() const;

  void present(const CellArray& cells, int cursor_row, int cursor_col, std::uint16_t cursor_shape) override;
  Key read_key() override;
  void flush_keyboard() override;
  void sound(int n) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vrk
