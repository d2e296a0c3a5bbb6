#pragma once
// How the terminal shows the cells, whatever it offers: the 16 PC colours
// on a terminal of 16 or more colours, 8 colours with bright foregrounds
// as bold, or no colour at all, where reverse video and bold keep visible
// what the screens mark by colour (the bar of the file list, the chosen
// option, the fields, the message boxes).  Pure functions and one small
// table, so that the terminal console only hands the results to curses.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vrk {

enum class ColorDepth : std::uint8_t { sixteen, eight, none };

// One attribute byte (16 x background + foreground, bit 7 blink) as the
// terminal shows it.  fore and back are ANSI terminal colours (red and blue
// swapped from the PC's), -1 when the terminal has none.
struct CellLook {
  int fore = -1;
  int back = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  friend constexpr bool operator==(CellLook, CellLook) = default;
};

// Without colour: the light backgrounds (grey, cyan) that the screens
// raise their lists, choices and fields on, and the red of the message
// boxes, become reverse video; a bright foreground becomes bold; the
// darker backgrounds (black, blue, green, brown, magenta) stay plain, so
// the brown bar stands out of the grey file list.
CellLook cell_look(std::uint8_t attribute, ColorDepth depth);

// The colour pairs of a terminal with fewer pairs than colour
// combinations, given out as the screens need them: pair numbers 1 to
// slots, a combination keeps its pair while it is in use, and a pair comes
// free for another combination only when no cell of the frame being drawn
// uses it.  When a frame needs more combinations than there are pairs, the
// rest get pair 0 (the terminal's own colours).
class ColorPairs {
 public:
  explicit ColorPairs(int slots);

  // A frame (a whole redraw of the screen) begins.
  void new_frame();
  // The pair of terminal colours (fore, back), each 0 to 15; define is set
  // when the pair has to be given these colours (init_pair) before use.
  int pair_of(int fore, int back, bool& define);

 private:
  static constexpr int kCombinations = 256;
  int slots_;
  std::vector<int> combination_of_slot_;  // -1: free
  std::vector<std::uint32_t> frame_of_slot_;  // the last frame that used it
  std::vector<int> slot_of_combination_;  // 0: none
  std::uint32_t frame_ = 1;
};

// The terminal types to try, in order, for a type that the host has no
// description of: xterm-256color then xterm for the terminals that
// emulate an xterm (xterm-kitty, alacritty, foot, st-256color, wezterm,
// ...), screen-256color then screen for tmux and screen; none for others.
std::vector<std::string> fallback_terminal_types(std::string_view term);

// NO_COLOR set and not empty (no-color.org): the screens are shown as on a
// terminal without colour.
bool no_color_asked(const char* no_color);

// The first row and column (from 0) of the 80 x 25 screen in a terminal of
// lines x cols: centred in a larger one, at the top left otherwise.
struct ScreenPlace {
  int row = 0;
  int col = 0;
  friend constexpr bool operator==(ScreenPlace, ScreenPlace) = default;
};
ScreenPlace screen_place(int lines, int cols);

// The message of a terminal smaller than 80 x 25, in lines of at most width
// characters (words are not broken unless one is longer than a line; "80 x
// 25" stays on one line).
std::vector<std::string> too_small_message(int width);

}  // namespace vrk
