#pragma once
// The progress line of vrkexport on a terminal: one line that overwrites
// itself, never wider than the terminal, so that it never wraps and leaves
// no line behind.

#include <string>

namespace vrk {

// The columns of the terminal on standard error: its window size as the
// kernel knows it, else COLUMNS, else 80.
int terminal_columns();

// `line` cut to fit `columns` columns less one (a terminal that wraps at
// its last column would move down a line); a cut line ends in "...".  Each
// UTF-8 character takes one column; a control character is shown as "?".
std::string fitted_line(const std::string& line, int columns);

}  // namespace vrk
