#include "screen/terminal_display.h"

#include <string_view>

#include "screen/key_mapping.h"

namespace vrk {
namespace {

constexpr int kGrey = 7, kCyan = 3, kRed = 4;

// "80_x_25" keeps its blanks through the wrapping.
constexpr std::string_view kTooSmallParagraphs[] = {
    "This program needs a terminal of at least 80_x_25 characters.",
    "Please enlarge the window.",
    "Esc, Ctrl-C or q ends the program.",
};

}  // namespace

// Bit 7 is blink, so only three bits remain for the background. For example 0x1E has foreground 14
// and background 1: at eight colours it becomes colour 6 in bold, and without colour just bold.
CellLook cell_look(std::uint8_t attribute, ColorDepth depth) {
  const int fore = attribute & 0x0F, back = (attribute >> 4) & 0x07;
  CellLook look;
  look.blink = (attribute & 0x80) != 0;
  switch (depth) {
    case ColorDepth::sixteen:
      look.fore = terminal_color(fore);
      look.back = terminal_color(back);
      break;
    case ColorDepth::eight:
      look.fore = terminal_color(fore & 7);
      look.back = terminal_color(back);
      look.bold = (fore & 8) != 0;
      break;
    case ColorDepth::none:
      look.bold = (fore & 8) != 0;
      look.reverse = back == kGrey || back == kCyan || back == kRed;
      break;
  }
  return look;
}

// The slot tables have one entry more than there are slots, so a pair number is its own index and
// 0 can mean none.
ColorPairs::ColorPairs(int slots)
    : slots_(slots < 0 ? 0 : slots),
      combination_of_slot_(static_cast<std::size_t>(slots_) + 1, -1),
      frame_of_slot_(static_cast<std::size_t>(slots_) + 1, 0),
      slot_of_combination_(kCombinations, 0) {}

void ColorPairs::new_frame() { ++frame_; }

int ColorPairs::pair_of(int fore, int back, bool& define) {
  define = false;
  // Background in the high four bits: fore 7 on back 1 gives 23.
  const int combination = ((back & 15) << 4) | (fore & 15);
  int slot = slot_of_combination_[static_cast<std::size_t>(combination)];
  if (slot != 0) {
    frame_of_slot_[static_cast<std::size_t>(slot)] = frame_;
    return slot;
  }
  // A free pair, else the one left unused the longest, but never one this
  // frame has drawn with.
  int best = 0;
  for (int i = 1; i <= slots_; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    if (combination_of_slot_[k] < 0) {
      best = i;
      break;
    }
    // Pairs of the current frame are passed over, since redefining one would recolour cells
    // already drawn; on a tie the lowest number wins.
    if (frame_of_slot_[k] != frame_ && (best == 0 || frame_of_slot_[k] < frame_of_slot_[static_cast<std::size_t>(best)]))
      best = i;
  }
  if (best == 0) return 0;
  const std::size_t k = static_cast<std::size_t>(best);
  // The old combination must forget this pair, or its next lookup would return the new colours.
  if (combination_of_slot_[k] >= 0) slot_of_combination_[static_cast<std::size_t>(combination_of_slot_[k])] = 0;
  combination_of_slot_[k] = combination;
  frame_of_slot_[k] = frame_;
  slot_of_combination_[static_cast<std::size_t>(combination)] = best;
  define = true;
  return best;
}

std::vector<std::string> too_small_message(int width) {
  // At least 1, or the cutting loop below would never end.
  const std::size_t w = width < 1 ? 1 : static_cast<std::size_t>(width);
  std::vector<std::string> lines;
  for (std::string_view paragraph : kTooSmallParagraphs) {
    std::string line;
    while (!paragraph.empty()) {
      std::size_t end = paragraph.find(' ');
      std::string_view word = paragraph.substr(0, end);
      paragraph.remove_prefix(end == std::string_view::npos ? paragraph.size() : end + 1);
      // The 1 is the blank before the word.
      if (!line.empty() && line.size() + 1 + word.size() > w) {
        lines.push_back(line);
        line.clear();
      }
      if (!line.empty()) line += ' ';
      line += word;
      // A word longer than a line is cut into pieces of a line.
      while (line.size() > w) {
        lines.push_back(line.substr(0, w));
        line.erase(0, w);
      }
    }
    if (!line.empty()) lines.push_back(line);
  }
  // Only after wrapping, when the blanks can no longer split a line.
  for (std::string& line : lines)
    for (char& c : line)
      if (c == '_') c = ' ';
  return lines;
}

std::vector<std::string> fallback_terminal_types(std::string_view term) {
  // Names as the terminals set TERM, and the families they belong to.
  constexpr std::string_view kXtermLike[] = {"xterm", "kitty", "alacritty", "foot", "st", "wezterm", "ghostty",
                                             "rxvt", "konsole", "gnome", "vte", "terminator", "contour", "iterm",
                                             "mlterm", "termite"};
  constexpr std::string_view kScreenLike[] = {"tmux", "screen"};
  auto family = [term](std::string_view name) {
    return term.substr(0, name.size()) == name && (term.size() == name.size() || term[name.size()] == '-');
  };
  for (std::string_view name : kScreenLike)
    if (family(name)) return {"screen-256color", "screen"};
  for (std::string_view name : kXtermLike)
    if (family(name)) return {"xterm-256color", "xterm"};
  return {};
}

bool no_color_asked(const char* no_color) { return no_color != nullptr && *no_color != 0; }

ScreenPlace screen_place(int lines, int cols) {
  ScreenPlace p;
  if (lines > 25) p.row = (lines - 25) / 2;
  if (cols > 80) p.col = (cols - 80) / 2;
  return p;
}

}  // namespace vrk
