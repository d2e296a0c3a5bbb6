#pragma once
// Reading the toolkit's cells back in tests: code page 866 bytes and
// attributes of a stretch of one row, from a Screen or from a frame that a
// ScriptedConsole recorded.

#include <string>

#include "screen/console.h"
#include "screen/scripted_console.h"

namespace vrk::test {

inline const Cell& cell_of(const CellArray& cells, int row, int col) {
  return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + (col - 1))];
}

// The characters of columns col .. col + width - 1 of row `row`.
inline std::string cell_text(const CellArray& cells, int row, int col, int width) {
  std::string out;
  for (int c = col; c < col + width; ++c) out.push_back(static_cast<char>(cell_of(cells, row, c).character));
  return out;
}

// True when every cell of the stretch carries `attribute`.
inline bool all_attribute(const CellArray& cells, int row, int col, int width, std::uint8_t attribute) {
  for (int c = col; c < col + width; ++c) {
    if (cell_of(cells, row, c).attribute != attribute) return false;
  }
  return true;
}

// Every frame the console was shown, row after row, each row ending in a
// newline: what the user saw in the course of a run, to search for texts.
inline std::string frames_text(const ScriptedConsole& console) {
  std::string out;
  for (const CellArray& frame : console.frames)
    for (int r = 1; r <= kScreenRows; ++r) out += cells_row_text(frame, r) + "\n";
  return out;
}

}  // namespace vrk::test
