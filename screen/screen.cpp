#include "screen/screen.h"

#include <algorithm>
#include <array>

#include "screen/keyboard.h"

namespace vrk {
namespace {

// Code page 866 frame characters.
constexpr char kLight[] = {'\xDA', '\xC4', '\xBF', '\xB3', '\xC0', '\xD9'};  // ┌ ─ ┐ │ └ ┘
constexpr char kDoubleTopLeft = '\xC9', kDoubleHorizontal = '\xCD', kDoubleTopRight = '\xBB',
               kDoubleVertical = '\xBA', kDoubleBottomLeft = '\xC8', kDoubleBottomRight = '\xBC';
constexpr char kUpArrow = '\x18';

// Index of (row, col); a text running past the last cell goes on at the
// first instead of past the end of the screen.
std::size_t cell_index(int row, int col) {
  int i = ((row - 1) * kScreenColumns + (col - 1)) % kScreenCells;
  // The remainder of a negative index is negative in C++, so it is lifted back into range: row 1,
  // column 0 gives -1 and becomes the last cell.
  if (i < 0) i += kScreenCells;
  return static_cast<std::size_t>(i);
}

// A line of n characters: first, n - 2 times middle, last.
void put_line(Screen& s, int row, int col, int n, char first, char middle, char last) {
  std::array<char, kScreenColumns> line{};
  // Both ends need a cell of their own and the buffer holds one screen row; without the clamp the
  // fill below could run backwards or past the buffer.
  n = std::clamp(n, 2, kScreenColumns);
  line[0] = first;
  std::fill(line.begin() + 1, line.begin() + n - 1, middle);
  line[static_cast<std::size_t>(n - 1)] = last;
  put_text(s, row, col, std::string_view(line.data(), static_cast<std::size_t>(n)));
}

// Line i centred in the 40 columns from column 23, cut to 40 characters.
void put_box_line(Screen& s, int row, std::string_view line) {
  std::size_t n = std::min<std::size_t>(line.size(), 40);
  // An odd remainder leaves the spare blank on the right: 17 characters leave 23, half is 11, so
  // the text starts at column 34.
  put_text(s, row, 23 + static_cast<int>(40 - n) / 2, line.substr(0, n));
}

// Outer edge including a one-cell blank margin, 10 rows by 46 columns. The rows, widths and padded
// strings in message_box and the centring in put_box_line are written for exactly these numbers,
// so they must change together.
constexpr int kBoxTop = 5, kBoxLeft = 20, kBoxBottom = 14, kBoxRight = 65;

void message_box(Screen& s, std::string_view line1, std::string_view line2, bool warning, int signal) {
  std::array<Cell, area_cells(kBoxTop, kBoxLeft, kBoxBottom, kBoxRight)> saved;
  ScreenState state;
  save_area_and_state(s, saved.data(), kBoxTop, kBoxLeft, kBoxBottom, kBoxRight, state);
  cursor_off(s);
  set_colors(s, 15, 4);
  const std::string_view blanks46 = "                                              ";
  put_text(s, 5, kBoxLeft, blanks46);
  put_text(s, 6, kBoxLeft, " ");
  put_line(s, 6, 21, 44, kDoubleTopLeft, kDoubleHorizontal, kDoubleTopRight);
  put_text_here(s, " ");
  put_text(s, 7, kBoxLeft, " \xBA               ERROR  :                   \xBA ");
  for (int r = 8; r <= 11; ++r) {
    put_text(s, r, kBoxLeft, " ");
    put_line(s, r, 21, 44, kDoubleVertical, ' ', kDoubleVertical);
    put_text_here(s, " ");
  }
  put_text(s, 12, kBoxLeft, " \xBA       - Press any key to continue -      \xBA ");
  put_text(s, 13, kBoxLeft, " ");
  put_line(s, 13, 21, 44, kDoubleBottomLeft, kDoubleHorizontal, kDoubleBottomRight);
  put_text_here(s, " ");
  put_text(s, 14, kBoxLeft, blanks46);
  if (warning) put_text(s, 7, 33, "    WARNING :");
  put_box_line(s, 9, line1);
  put_box_line(s, 10, line2);
  sound_signal(s, signal);
  flush_keyboard(s);
  (void)get_key(s);
  restore_area_and_state(s, saved.data(), kBoxTop, kBoxLeft, kBoxBottom, kBoxRight, state);
}

}  // namespace

// The attribute is what put_text writes; changing fore or back without this call would leave it
// stale.
void set_colors(Screen& s, int fore, int back) {
  s.fore = static_cast<std::int16_t>(fore);
  s.back = static_cast<std::int16_t>(back);
  s.attribute = color_attribute(fore, back);
}

Colors get_colors(const Screen& s) { return Colors{s.fore, s.back}; }

void put_text(Screen& s, int row, int col, std::string_view text) {
  std::size_t start = cell_index(row, col);
  for (std::size_t i = 0; i < text.size(); ++i) {
    Cell& c = s.cells[(start + i) % kScreenCells];
    c.character = static_cast<std::uint8_t>(text[i]);
    c.attribute = s.attribute;
  }
  // The column is not wrapped here: text that fills a row leaves it one past the last column, and
  // cell_index folds it onto the next row at the next write.
  set_cursor(s, row, col + static_cast<int>(text.size()));
}

void put_text_at(Screen& s, int fore, int back, int row, int col, std::string_view text) {
  set_colors(s, fore, back);
  put_text(s, row, col, text);
}

void put_text_here(Screen& s, std::string_view text) { put_text(s, s.row, s.col, text); }

void set_cursor(Screen& s, int row, int col) {
  s.row = static_cast<std::int16_t>(row);
  s.col = static_cast<std::int16_t>(col);
}

CursorPosition get_cursor(const Screen& s) { return CursorPosition{s.row, s.col}; }

void cursor_on(Screen& s) { s.cursor_shape = kCursorUnderline; }
void cursor_off(Screen& s) { s.cursor_shape = kCursorHidden; }

// Uses the fixed attribute 0x07 instead of the current colours, and leaves the cursor where it is.
void clear_rows(Screen& s, int first, int last) {
  for (int r = first; r <= last; ++r)
    for (int c = 1; c <= kScreenColumns; ++c) s.at(r, c) = Cell{' ', 0x07};
}

// Positive n moves the text up, negative n down. Rows are copied in the order that reads each
// source before it is overwritten. Vacated rows keep their old cells: with top 5, bottom 10 and n
// 2, rows 5 to 8 take 7 to 10, while 9 and 10 stay for the caller to fill.
void scroll_rect(Screen& s, int top, int bottom, int left, int right, int n) {
  if (n > 0) {
    for (int r = top; r + n <= bottom; ++r)
      for (int c = left; c <= right; ++c) s.at(r, c) = s.at(r + n, c);
  } else if (n < 0) {
    for (int r = bottom; r + n >= top; --r)
      for (int c = left; c <= right; ++c) s.at(r, c) = s.at(r + n, c);
  }
}

// The buffer is filled row by row without its dimensions, so it needs room for the whole rectangle
// and restore_area must be given the same corners.
void save_area(const Screen& s, Cell* buffer, int top, int left, int bottom, int right) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) *buffer++ = s.at(r, c);
}

void restore_area(Screen& s, const Cell* buffer, int top, int left, int bottom, int right) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) s.at(r, c) = *buffer++;
}

// The attribute is left out because restore_state derives it again through set_colors. The help
// topic is not included either; boxes that change it put it back themselves.
void save_state(const Screen& s, ScreenState& state) {
  state = ScreenState{s.fore, s.back, s.row, s.col, s.cursor_shape};
}

void restore_state(Screen& s, const ScreenState& state) {
  set_colors(s, state.fore, state.back);
  set_cursor(s, state.row, state.col);
  s.cursor_shape = state.cursor_shape;
}

void save_area_and_state(const Screen& s, Cell* buffer, int top, int left, int bottom, int right, ScreenState& state) {
  save_area(s, buffer, top, left, bottom, right);
  save_state(s, state);
}

void restore_area_and_state(Screen& s, const Cell* buffer, int top, int left, int bottom, int right,
                            const ScreenState& state) {
  restore_area(s, buffer, top, left, bottom, right);
  restore_state(s, state);
}

// Wraps past the last cell as put_text does. Exactly width bytes are written, with no terminator.
void read_screen_field(const Screen& s, int row, int col, int width, std::uint8_t* out) {
  std::size_t start = cell_index(row, col);
  for (int i = 0; i < width; ++i) out[i] = s.cells[(start + static_cast<std::size_t>(i)) % kScreenCells].character;
}

void draw_window(Screen& s, int top, int left, int bottom, int right, std::string_view title) {
  int w = right - left + 1;
  put_line(s, top, left, w, kLight[0], kLight[1], kLight[2]);
  if (!title.empty()) {
    // Counted from 1 within the frame: width 21 and an 8-character title give 7, so a window at
    // column 25 has its title at 31. A title wider than the window starts at its left edge.
    int at = (w - static_cast<int>(title.size())) / 2 + 1;
    put_text(s, top, left + std::max(at, 1) - 1, title);
  }
  for (int r = top + 1; r < bottom; ++r) put_line(s, r, left, w, kLight[3], ' ', kLight[3]);
  put_line(s, bottom, left, w, kLight[4], kLight[1], kLight[5]);
}

void error_box(Screen& s, std::string_view line1, std::string_view line2) { message_box(s, line1, line2, false, 3); }

void warning_box(Screen& s, std::string_view line1, std::string_view line2) { message_box(s, line1, line2, true, 2); }

void io_error_box(Screen& s) { io_error_box(s, "data is lost !"); }

void io_error_box(Screen& s, std::string_view cause) {
  std::int32_t topic = get_help_topic(s);
  set_help_topic(s, 51);
  message_box(s, "SORRY,  I/O ERROR", cause, false, 4);
  set_help_topic(s, topic);
}

void write_error_box(Screen& s) { error_box(s, "Write error !", "Maybe, disk full"); }

void damaged_result_box(Screen& s) { error_box(s, "Damaged result file !", "A value is not a number"); }

void too_large_box(Screen& s, std::string_view cause) { error_box(s, "Drawing too large !", cause); }

void show_writing_file(Screen& s) {
  set_colors(s, 2, 14);
  draw_window(s, 9, 25, 13, 45, "Export :");
  put_text_at(s, 29, 2, 11, 29, "WRITING FILE");
  // No key wait follows to show the cells, so they are sent now. The window stays up and its
  // colours stay current.
  present(s);
}

int confirm_box(Screen& s, std::string_view question) { return confirm_box(s, question, {}); }

int confirm_box(Screen& s, std::string_view question, std::string_view remedy) {
  constexpr int top = 10, left = 10, bottom = 13, right = 64;
  std::array<Cell, area_cells(top, left, bottom, right)> saved;
  ScreenState state;
  save_area_and_state(s, saved.data(), top, left, bottom, right, state);
  flush_keyboard(s);
  std::int32_t topic = get_help_topic(s);
  set_help_topic(s, 55);
  cursor_off(s);
  set_colors(s, 14, 4);
  put_line(s, 10, left, 55, kLight[0], kLight[1], kLight[2]);
  put_line(s, 11, left, 55, kLight[3], ' ', kLight[3]);
  put_line(s, 12, left, 55, kLight[3], ' ', kLight[3]);
  put_line(s, 13, left, 25, kLight[4], kLight[1], kLight[1]);
  put_text_here(s, " Enter-confirm, Esc-cancel ");
  put_line(s, 13, s.col, 3, kLight[1], kLight[1], kLight[5]);
  while (!question.empty() && question.back() == ' ') question.remove_suffix(1);
  // A question longer than the box is cut at its frame.
  question = question.substr(0, std::min<std::size_t>(question.size(), 51));
  put_text(s, 11, 12 + (51 - static_cast<int>(question.size())) / 2, question);
  remedy = remedy.substr(0, std::min<std::size_t>(remedy.size(), 51));
  if (!remedy.empty()) put_text(s, 12, 12 + (51 - static_cast<int>(remedy.size())) / 2, remedy);
  sound_signal(s, 2);
  int result = 0;
  for (;;) {
    Key k = get_key(s);
    if (k.character == 13) break;
    if (k.character == 27) {
      result = 1;
      break;
    }
  }
  restore_area_and_state(s, saved.data(), top, left, bottom, right, state);
  set_help_topic(s, topic);
  return result;
}

// Returns the key that ended the wait so the caller can still act on it; nothing is flushed
// beforehand. The message is cut to one screen row, which keeps the two saved rows within the
// buffer.
Key error_popup(Screen& s, int row, int col, std::string_view message) {
  int width = std::min<int>(static_cast<int>(message.size()), kScreenColumns);
  message = message.substr(0, static_cast<std::size_t>(width));
  Colors colors = get_colors(s);
  std::array<Cell, 2 * kScreenColumns> saved;
  const int left = col - 4, right = col + width - 5;
  save_area(s, saved.data(), row, left, row + 1, right);
  cursor_off(s);
  set_colors(s, 30, 4);
  std::array<char, kScreenColumns> pointer;
  pointer.fill(' ');
  if (width >= 4) pointer[3] = kUpArrow;
  put_text(s, row, left, std::string_view(pointer.data(), static_cast<std::size_t>(width)));
  put_text(s, row + 1, left, message);
  set_cursor(s, row - 1, col);
  // The caller's colours and a visible cursor on the row above return before the wait, so the user
  // sees the cursor at the entry being complained about.
  set_colors(s, colors.fore, colors.back);
  cursor_on(s);
  sound_signal(s, 2);
  Key key = get_key(s);
  cursor_off(s);
  restore_area(s, saved.data(), row, left, row + 1, right);
  // Set again because help shown during the wait may have moved it. The cursor ends up on,
  // whatever its shape was before the call.
  set_cursor(s, row - 1, col);
  set_colors(s, colors.fore, colors.back);
  cursor_on(s);
  return key;
}

void sound_signal(Screen& s, int n) {
  if (s.sound_on && n >= 1 && n <= 4) s.console.sound(n);
}

void present(Screen& s) { s.console.present(s.cells, s.row, s.col, s.cursor_shape); }

}  // namespace vrk
