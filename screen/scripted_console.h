#pragma once
// The console of tests, benchmarks and fuzzers: keys come from a queue, and
// when the queue runs dry every read gives Esc, so that a short script ends
// a dialog instead of hanging.  The cells and cursor of the last present,
// the sound signals and the keyboard flushes are kept for assertions.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console.h"

namespace vrk {

class ScriptedConsole : public Console {
 public:
  ScriptedConsole() = default;
  explicit ScriptedConsole(std::initializer_list<Key> script) : keys(script) {}

  void present(const CellArray& c, int cursor_row, int cursor_col, std::uint16_t shape) override;
  Key read_key() override;
  void flush_keyboard() override { ++flushes; }
  void sound(int n) override { sounds.push_back(n); }

  // Queues keys.  push_text queues each byte of a code page 866 text with
  // the scan code of its key (Russian layout for Cyrillic letters).
  void push(Key k) { keys.push_back(k); }
  void push_text(std::string_view cp866);
  void push_utf8(std::string_view utf8);

  // Row r (from 1) of the last presented cells as UTF-8, all 80 columns.
  std::string row_text(int r) const;
  // Columns col .. col + width - 1 of row r, as UTF-8.
  std::string text_at(int r, int col, int width) const;

  std::deque<Key> keys;
  Key fallback = kKeyEsc;
  // A loop that never ends on the fallback key stops the test here rather
  // than hang it.
  int fallback_limit = 10000;
  int fallback_reads = 0;

  CellArray cells{};
  int cursor_row = 1;
  int cursor_col = 1;
  std::uint16_t cursor_shape = kCursorUnderline;
  int presents = 0;
  int flushes = 0;
  std::vector<int> sounds;

  // When set, the cells of every present are kept, one frame per present
  // (what the user saw at each key wait).
  bool record_frames = false;
  std::vector<CellArray> frames;
};

// Columns col .. col + width - 1 of row r of any cell array (a recorded
// frame, a Screen's cells) as UTF-8; a row of it when width is 80.
std::string cells_text(const CellArray& cells, int r, int col, int width);
inline std::string cells_row_text(const CellArray& cells, int r) { return cells_text(cells, r, 1, kScreenColumns); }

}  // namespace vrk
