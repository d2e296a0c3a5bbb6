#pragma once
// A field of a few cells on one row that holds a longer text, scrolled
// within its cells so that the cursor stays in view: the directory of the
// change drive/path window, which takes paths up to the system's limit.
// Unlike the fields of the forms, its text lives here and not in the
// screen's cells; the cells only show a window of it, with a mark in the
// cell left of the field when text lies before the window and in the cell
// right of it when text lies after.
//
// The text is held as Unicode characters, so that a path with characters
// code page 866 lacks is kept whole (they show as "?").  Keys: printable
// characters are inserted at the cursor (the first one replaces a text the
// field proposed, as in the forms), Backspace and Del remove, Left, Right,
// Home and End move.

#include <cstddef>
#include <string>
#include <string_view>

#include "screen/console.h"
#include "screen/screen.h"

namespace vrk {

struct LineField {
  int row = 1, col = 1, cells = 1;
  int fore = 0, back = 7;            // the field's colours
  int mark_fore = 7, mark_back = 0;  // the colours of the cells beside it
  std::size_t max_bytes = 4095;      // the longest text, in UTF-8 bytes
  std::u32string text;
  std::size_t cursor = 0;  // 0 to text.size()
  std::size_t first = 0;   // the first character shown
  bool proposed = false;   // still the text the field proposed
};

// The text (UTF-8) as the field's proposal, the cursor after its end.
void propose_line_text(LineField& f, std::string_view utf8);
std::string line_text(const LineField& f);
// Draws the window of the text and the marks, and puts the cursor there.
void show_line_field(Screen& s, LineField& f);
// Applies a key and shows the field; 1 when the key means nothing to the
// field (Esc, Enter, F-keys, other control keys), 0 when it was applied.
// A character that would make the text longer than max_bytes is refused.
int edit_line_field(Screen& s, LineField& f, Key key);

}  // namespace vrk
