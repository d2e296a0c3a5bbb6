#include "screen/keyboard.h"

namespace vrk {

Key read_key(Screen& s, LoneEsc esc) {
  present(s);
  Key k = esc == LoneEsc::at_once ? s.console.read_key_esc_at_once() : s.console.read_key();
  // The grey cursor keys come with character 0xE0; they read like their
  // numeric-pad twins.  Scan 0x23 is the Cyrillic letter 0xE0 ("р").
  if (k.character == 0xE0 && k.scan != 0 && k.scan != 0x23) k.character = 0;
  return k;
}

Key get_key(Screen& s, LoneEsc esc) {
  for (;;) {
    Key k = read_key(s, esc);
    if (k == kKeyF1) {
      if (s.on_help != nullptr) s.on_help(s, s.help_context);
      continue;
    }
    return k;
  }
}

void flush_keyboard(Screen& s) { s.console.flush_keyboard(); }

}  // namespace vrk
