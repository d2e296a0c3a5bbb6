// How the terminal shows the cells on 16, 8 and no colours, the colour
// pairs given out on demand, and the message of a too small terminal.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "screen/terminal_display.h"

namespace vrk::test {
namespace {

std::string hex(unsigned a) {
  const char* d = "0123456789ABCDEF";
  return std::string("0x") + d[(a >> 4) & 15] + d[a & 15];
}

TEST(TerminalDisplay, SixteenAndEightColours) {
  struct Case {
    std::uint8_t attribute;
    CellLook sixteen, eight;
  } cases[] = {
      // grey on black; the bar black on brown; white on red; bright blue on
      // grey; blinking white on red.
      {0x07, {7, 0, false, false, false}, {7, 0, false, false, false}},
      {0x60, {0, 3, false, false, false}, {0, 3, false, false, false}},
      {0x4F, {15, 1, false, false, false}, {7, 1, true, false, false}},
      {0x79, {12, 7, false, false, false}, {4, 7, true, false, false}},
      {0xCF, {15, 1, false, true, false}, {7, 1, true, true, false}},
      {0x1E, {11, 4, false, false, false}, {3, 4, true, false, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cell_look(c.attribute, ColorDepth::sixteen), c.sixteen) << hex(c.attribute);
    EXPECT_EQ(cell_look(c.attribute, ColorDepth::eight), c.eight) << hex(c.attribute);
  }
}

// Without colour, every mark of the screens differs from what stands
// around it: the pairs below are the colours that meet on one screen.
TEST(TerminalDisplay, WithoutColourEveryMarkDiffersFromItsNeighbours) {
  struct Neighbours {
    const char* where;
    std::uint8_t mark, around;
  } cases[] = {
      {"file list: the bar in the list", 0x60, 0x70},
      {"file list: the list on the title screen", 0x70, 0x0E},
      {"file list: the keys panel on the title screen", 0x30, 0x0E},
      {"output target: the chosen option beside the other", 0x70, 0x20},
      {"output target: the field in the window", 0x74, 0x20},
      {"output target: Exists ! in the window", 0xAF, 0x20},
      {"parameter forms: a field beside its label", 0x34, 0x17},
      {"parameter forms: the note among the labels", 0x1E, 0x17},
      {"directory dialog: the field in the window", 0x74, 0x17},
      {"message box over a form", 0x4F, 0x17},
      {"message box over the output target", 0x4F, 0x20},
      {"confirmation box over a form", 0x4E, 0x17},
      {"error pop-up under a field", 0xCF, 0x17},
      {"error pop-up in the output target", 0xCF, 0x20},
      {"help window over a form", 0x35, 0x17},
      {"progress box text", 0xAE, 0x2E},
  };
  for (const Neighbours& c : cases)
    EXPECT_NE(cell_look(c.mark, ColorDepth::none), cell_look(c.around, ColorDepth::none)) << c.where;
}

TEST(TerminalDisplay, WithoutColourLightBackgroundsReverseBrightIsBold) {
  struct Case {
    std::uint8_t attribute;
    bool reverse, bold, blink;
  } cases[] = {
      {0x07, false, false, false}, {0x0E, false, true, false}, {0x70, true, false, false},
      {0x79, true, true, false},   {0x30, true, false, false}, {0x34, true, false, false},
      {0x60, false, false, false}, {0x20, false, false, false}, {0x17, false, false, false},
      {0x4F, true, true, false},   {0xCF, true, true, true},   {0xE2, false, false, true},
      {0x50, false, false, false}, {0x00, false, false, false},
  };
  for (const Case& c : cases) {
    const CellLook look = cell_look(c.attribute, ColorDepth::none);
    EXPECT_EQ(look.reverse, c.reverse) << hex(c.attribute);
    EXPECT_EQ(look.bold, c.bold) << hex(c.attribute);
    EXPECT_EQ(look.blink, c.blink) << hex(c.attribute);
    EXPECT_EQ(look.fore, -1) << hex(c.attribute);
    EXPECT_EQ(look.back, -1) << hex(c.attribute);
  }
}

TEST(ColorPairs, EachCombinationKeepsItsPair) {
  ColorPairs pairs(63);
  bool define = false;
  pairs.new_frame();
  const int a = pairs.pair_of(0, 7, define);
  EXPECT_TRUE(define);
  const int b = pairs.pair_of(7, 1, define);
  EXPECT_TRUE(define);
  EXPECT_NE(a, b);
  EXPECT_GE(a, 1);
  EXPECT_LE(b, 63);
  EXPECT_EQ(pairs.pair_of(0, 7, define), a);
  EXPECT_FALSE(define);
  pairs.new_frame();
  EXPECT_EQ(pairs.pair_of(7, 1, define), b);
  EXPECT_FALSE(define);
}

TEST(ColorPairs, FewSlotsAreGivenAgainOnlyWhenTheFrameDoesNotUseThem) {
  ColorPairs pairs(2);
  bool define = false;
  pairs.new_frame();
  const int a = pairs.pair_of(1, 0, define);
  const int b = pairs.pair_of(2, 0, define);
  // A third combination in the same frame: no pair left, the terminal's
  // own colours.
  EXPECT_EQ(pairs.pair_of(3, 0, define), 0);
  EXPECT_FALSE(define);
  // Next frame uses b and a new one: the new one takes a's pair, b keeps
  // its own.
  pairs.new_frame();
  EXPECT_EQ(pairs.pair_of(2, 0, define), b);
  EXPECT_FALSE(define);
  EXPECT_EQ(pairs.pair_of(3, 0, define), a);
  EXPECT_TRUE(define);
  // The frame after: a's old combination comes back and takes the pair
  // left unused longest (b was used in the last frame as much as 3, so
  // the older one of the two goes).
  pairs.new_frame();
  EXPECT_EQ(pairs.pair_of(3, 0, define), a);
  EXPECT_FALSE(define);
  EXPECT_EQ(pairs.pair_of(1, 0, define), b);
  EXPECT_TRUE(define);

  ColorPairs none(0);
  none.new_frame();
  EXPECT_EQ(none.pair_of(1, 2, define), 0);
  EXPECT_FALSE(define);
}

TEST(TooSmallMessage, FitsEveryWidthAndKeepsItsWords) {
  const std::vector<std::string> wide = too_small_message(80);
  EXPECT_EQ(wide, (std::vector<std::string>{"This program needs a terminal of at least 80 x 25 characters.",
                                            "Please enlarge the window.", "Esc, Ctrl-C or q ends the program."}));
  EXPECT_EQ(too_small_message(20),
            (std::vector<std::string>{"This program needs a", "terminal of at least", "80 x 25 characters.",
                                      "Please enlarge the", "window.", "Esc, Ctrl-C or q", "ends the program."}));
  for (int width = 1; width <= 80; ++width) {
    std::string joined;
    for (const std::string& line : too_small_message(width)) {
      EXPECT_LE(static_cast<int>(line.size()), width) << width;
      EXPECT_FALSE(line.empty()) << width;
      joined += line;
    }
    std::string all;
    for (const std::string& line : wide)
      for (char c : line)
        if (c != ' ') all += c;
    std::string compact;
    for (char c : joined)
      if (c != ' ') compact += c;
    EXPECT_EQ(compact, all) << width;
  }
}

TEST(TerminalTypes, XtermLikeTypesFallBackToXterm) {
  using Types = std::vector<std::string>;
  const Types xterm{"xterm-256color", "xterm"}, screen{"screen-256color", "screen"};
  struct Case {
    const char* term;
    Types fallback;
  } cases[] = {
      {"xterm-kitty", xterm}, {"alacritty", xterm},      {"foot", xterm},     {"foot-extra", xterm},
      {"st-256color", xterm}, {"wezterm", xterm},        {"xterm-ghostty", xterm},
      {"tmux-256color", screen}, {"screen.xterm-256color", {}},  // not of the family's own names
      {"dumb", {}},           {"stterm", {}},            {"vt100", {}},       {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(fallback_terminal_types(c.term), c.fallback) << c.term;
}

TEST(TerminalTypes, NoColorAndTheScreensPlace) {
  EXPECT_FALSE(no_color_asked(nullptr));
  EXPECT_FALSE(no_color_asked(""));
  EXPECT_TRUE(no_color_asked("1"));
  EXPECT_TRUE(no_color_asked("0"));  // any value but the empty one
  EXPECT_EQ(screen_place(25, 80), (ScreenPlace{0, 0}));
  EXPECT_EQ(screen_place(24, 79), (ScreenPlace{0, 0}));  // too small: the message at the top left
  EXPECT_EQ(screen_place(40, 120), (ScreenPlace{7, 20}));
  EXPECT_EQ(screen_place(26, 81), (ScreenPlace{0, 0}));
  EXPECT_EQ(screen_place(60, 200), (ScreenPlace{17, 60}));
}

}  // namespace
}  // namespace vrk::test
