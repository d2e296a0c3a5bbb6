#pragma once
// The text screen toolkit: the 80 x 25 cells and every operation on them.
// Each operation is a plain function that writes the cells of a Screen;
// the Console only shows the cells at every key wait.  Rows and columns
// count from 1.  Texts are code page 866 bytes of their full declared
// length (a FixedText's view(), or a string_view).
// None of the operations checks its coordinates: callers keep rectangles
// and texts inside the screen.

#include <cstdint>
#include <string_view>

#include "screen/console.h"
#include "base/fixed_text.h"

namespace vrk {

struct Screen;

// Shows the help window on the current topic (the help viewer installs it).
using HelpHook = void (*)(Screen& screen, void* context);

struct Screen {
  explicit Screen(Console& c) : console(c) {}
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  CellArray cells{};  // blanks in grey on black, as after the mode switch
  std::int16_t fore = 0;
  std::int16_t back = 0;
  std::uint8_t attribute = 0;
  std::int16_t row = 1;
  std::int16_t col = 1;
  std::uint16_t cursor_shape = kCursorUnderline;

  Console& console;
  // The sound flag of the configuration.
  bool sound_on = true;
  // The current help topic, 1 at start-up; screens save it, select their own
  // and restore it.
  std::int32_t help_topic = 1;
  // Called by get_key on F1; nothing happens while it is empty.
  HelpHook on_help = nullptr;
  void* help_context = nullptr;

  Cell& at(int r, int c) { return cells[static_cast<std::size_t>((r - 1) * kScreenColumns + (c - 1))]; }
  const Cell& at(int r, int c) const { return cells[static_cast<std::size_t>((r - 1) * kScreenColumns + (c - 1))]; }
};

inline void set_help_topic(Screen& s, std::int32_t topic) { s.help_topic = topic; }
inline std::int32_t get_help_topic(const Screen& s) { return s.help_topic; }

struct Colors {
  std::int16_t fore = 0;
  std::int16_t back = 0;
};
struct CursorPosition {
  std::int16_t row = 1;
  std::int16_t col = 1;
};

// What every pop-up saves and restores.
struct ScreenState {
  std::int16_t fore = 0;
  std::int16_t back = 0;
  std::int16_t row = 1;
  std::int16_t col = 1;
  std::uint16_t cursor_shape = kCursorUnderline;
};

// --- text and colour ---
// The attribute is 16 x back + fore; fore 16 + n blinks in colour n + 1.
constexpr std::uint8_t color_attribute(int fore, int back) {
  return static_cast<std::uint8_t>(fore < 16 ? 16 * back + fore : (16 * back + fore + 0x71) % 256);
}
void set_colors(Screen& s, int fore, int back);
Colors get_colors(const Screen& s);
// Writes the whole text in the current attribute, running on into the next
// row past column 80; then col += length and the cursor goes there.
void put_text(Screen& s, int row, int col, std::string_view text);
void put_text_at(Screen& s, int fore, int back, int row, int col, std::string_view text);
void put_text_here(Screen& s, std::string_view text);
void set_cursor(Screen& s, int row, int col);
CursorPosition get_cursor(const Screen& s);
void cursor_on(Screen& s);
void cursor_off(Screen& s);
// Rows first to last, all 80 columns, blanks in grey on black.
void clear_rows(Screen& s, int first, int last);
// Moves the cells of the rectangle n rows up (n > 0) or down (n < 0); the
// freed rows keep what they held until the caller rewrites them.
void scroll_rect(Screen& s, int top, int bottom, int left, int right, int n);

// --- screen areas ---
// A buffer holds (bottom - top + 1) x (right - left + 1) cells, row by row.
constexpr int area_cells(int top, int left, int bottom, int right) { return (bottom - top + 1) * (right - left + 1); }
void save_area(const Screen& s, Cell* buffer, int top, int left, int bottom, int right);
void restore_area(Screen& s, const Cell* buffer, int top, int left, int bottom, int right);
void save_state(const Screen& s, ScreenState& state);
void restore_state(Screen& s, const ScreenState& state);
void save_area_and_state(const Screen& s, Cell* buffer, int top, int left, int bottom, int right, ScreenState& state);
void restore_area_and_state(Screen& s, const Cell* buffer, int top, int left, int bottom, int right,
                            const ScreenState& state);
// The characters shown at (row, col) .. (row, col + width - 1) into out.
void read_screen_field(const Screen& s, int row, int col, int width, std::uint8_t* out);
template <std::size_t N>
FixedText<N> read_screen_field(const Screen& s, int row, int col) {
  FixedText<N> t;
  read_screen_field(s, row, col, static_cast<int>(N), t.data());
  return t;
}

// --- windows and boxes ---
// A single-line frame, the title centred in its top border, blank interior,
// in the current colours.
void draw_window(Screen& s, int top, int left, int bottom, int right, std::string_view title);
// Message boxes: wait for any key; each leaves cells, colours, cursor
// position and shape as it found them.
void error_box(Screen& s, std::string_view line1, std::string_view line2);
void warning_box(Screen& s, std::string_view line1, std::string_view line2);
// "SORRY,  I/O ERROR" over "data is lost !", or over the cause the system
// gave.
void io_error_box(Screen& s);
void io_error_box(Screen& s, std::string_view cause);
// "Write error !" / "Maybe, disk full": a drawing could not be written
// whole, and is not kept.
void write_error_box(Screen& s);
// "Damaged result file !": a value of a result is not a number or is
// infinite, so no drawing of it is made.
void damaged_result_box(Screen& s);
// "Drawing too large !": the steps or extent of a result would need more
// grid lines than any drawing can hold, or its positions lie too far out
// to be told apart, so none is written; `cause` says which.
void too_large_box(Screen& s, std::string_view cause);
// The "Export :" window with a blinking "WRITING FILE" that the block map
// and profile exports show while they write, shown at once; it stays until
// the screen is redrawn.  Leaves the colours (29, 2) current.
void show_writing_file(Screen& s);
// 0 when the user pressed Enter, 1 when Esc.
int confirm_box(Screen& s, std::string_view question);
// The same with a second line under the question: what to change.
int confirm_box(Screen& s, std::string_view question, std::string_view remedy);
// The blinking pop-up under the field above (row - 1, col); returns the key
// that closed it, which the caller treats as the next key of its form.
Key error_popup(Screen& s, int row, int col, std::string_view message);
// Whether the key that closed an error pop-up only closes it: a printable
// character or Enter (neither is typed into the field, nor checks the form
// again); any other key (Esc, Tab, an arrow, a function key) does its own
// work too.
constexpr bool closes_only(Key key) { return key.character >= 0x20 || key.character == 13; }
// Signal n (1 to 4), when sound is on.
void sound_signal(Screen& s, int n);

// Hands the cells and the cursor to the console (every key wait does it).
void present(Screen& s);

}  // namespace vrk
