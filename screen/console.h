#pragma once
// The console seam: what the machine offers the text screen toolkit.  The
// toolkit owns the 80 x 25 cells (screen/screen.h); a Console only shows
// them, reads keys as the PC keyboard's (character, scan code) pairs,
// discards typed-ahead keys and gives sound signals.  The real console is
// TerminalConsole (ncursesw); tests use ScriptedConsole.

#include <array>
#include <cstdint>

namespace vrk {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenCells = kScreenRows * kScreenColumns;

// One cell of the text screen: a code page 866 character and its colour
// attribute (16 x background + foreground, bit 7 = blink).
struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  friend constexpr bool operator==(Cell, Cell) = default;
};

// Row by row, row 1 column 1 first.
using CellArray = std::array<Cell, kScreenCells>;

// A key as the PC keyboard service reports it: extended keys have
// character 0 and their scan code.
struct Key {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  friend constexpr bool operator==(Key, Key) = default;
};

// Scan codes of the PC keyboard.
inline constexpr std::uint8_t kScanEsc = 0x01;
inline constexpr std::uint8_t kScanBackspace = 0x0E;
inline constexpr std::uint8_t kScanTab = 0x0F;  // also Shift-Tab, with character 0
inline constexpr std::uint8_t kScanEnter = 0x1C;
inline constexpr std::uint8_t kScanF1 = 0x3B;  // F1 .. F10 = 0x3B .. 0x44
inline constexpr std::uint8_t kScanF10 = 0x44;
inline constexpr std::uint8_t kScanHome = 0x47;
inline constexpr std::uint8_t kScanUp = 0x48;
inline constexpr std::uint8_t kScanPgUp = 0x49;
inline constexpr std::uint8_t kScanLeft = 0x4B;
inline constexpr std::uint8_t kScanRight = 0x4D;
inline constexpr std::uint8_t kScanEnd = 0x4F;
inline constexpr std::uint8_t kScanDown = 0x50;
inline constexpr std::uint8_t kScanPgDn = 0x51;
inline constexpr std::uint8_t kScanIns = 0x52;
inline constexpr std::uint8_t kScanDel = 0x53;

inline constexpr Key kKeyEsc{27, kScanEsc};
inline constexpr Key kKeyEnter{13, kScanEnter};
inline constexpr Key kKeyBackspace{8, kScanBackspace};
inline constexpr Key kKeyTab{9, kScanTab};
inline constexpr Key kKeyShiftTab{0, kScanTab};
inline constexpr Key kKeyHome{0, kScanHome};
inline constexpr Key kKeyEnd{0, kScanEnd};
inline constexpr Key kKeyUp{0, kScanUp};
inline constexpr Key kKeyDown{0, kScanDown};
inline constexpr Key kKeyLeft{0, kScanLeft};
inline constexpr Key kKeyRight{0, kScanRight};
inline constexpr Key kKeyPgUp{0, kScanPgUp};
inline constexpr Key kKeyPgDn{0, kScanPgDn};
inline constexpr Key kKeyIns{0, kScanIns};
inline constexpr Key kKeyDel{0, kScanDel};
// F1 .. F10.
constexpr Key function_key(int n) { return Key{0, static_cast<std::uint8_t>(kScanF1 + n - 1)}; }
inline constexpr Key kKeyF1 = function_key(1);

// Cursor shapes: start scan line in the high byte, end in the low byte; the
// hide bit 0x20 in the start line means no cursor.
inline constexpr std::uint16_t kCursorUnderline = 0x0607;
inline constexpr std::uint16_t kCursorHidden = 0x2020;
constexpr bool cursor_hidden(std::uint16_t shape) { return (shape & 0x2000) != 0; }

class Console {
 public:
  virtual ~Console() = default;
  // Shows the cells and the hardware cursor (row and col from 1).
  virtual void present(const CellArray& cells, int cursor_row, int cursor_col, std::uint16_t cursor_shape) = 0;
  // Waits for one key.
  virtual Key read_key() = 0;
  // The same where Esc ends the program: a lone Esc is the key at once,
  // without the wait for the rest of a function key's sequence (a terminal
  // sends the bytes of one key together).  A console without that wait
  // reads as read_key.
  virtual Key read_key_esc_at_once() { return read_key(); }
  // Discards keys typed ahead.
  virtual void flush_keyboard() = 0;
  // Gives sound signal n (1 to 4); the toolkit asks only when sound is on.
  virtual void sound(int n) = 0;
};

}  // namespace vrk
