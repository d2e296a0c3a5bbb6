#pragma once
// The key readers every screen uses.  Each shows the cells first, so what
// the user sees at a key wait is the toolkit's screen.

#include <cstdint>

#include "screen/console.h"
#include "screen/screen.h"

namespace vrk {

// How a lone Esc is read: after the console's wait for the rest of a
// function key's sequence, or at once where Esc ends the program.
enum class LoneEsc : std::uint8_t { after_wait, at_once };

// One key from the keyboard; a 0xE0 character with a scan code other than
// 0 and 0x23 (the grey cursor keys) reads as character 0, while the Cyrillic
// letter 0xE0 (scan 0x23) stays.  The help viewer reads its keys here.
Key read_key(Screen& s, LoneEsc esc = LoneEsc::after_wait);
// As read_key, but F1 shows the help on the current topic (Screen::on_help)
// and the wait goes on; the help reads its own keys as always.
Key get_key(Screen& s, LoneEsc esc = LoneEsc::after_wait);
void flush_keyboard(Screen& s);

}  // namespace vrk
