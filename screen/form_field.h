#pragma once
// The field editor: a form's editable fields are the screen cells written in
// a colour of their own; the editor moves only among cells of the colour of
// the cell under the cursor.  A form reads its fields back with
// read_screen_field.
//
// A form's loop: get_key; Esc, Enter and its own keys it handles itself;
// any other key goes through the field's filter (if any), then to edit_key.

#include "screen/console.h"
#include "screen/screen.h"

namespace vrk {

// Applies the key at the hardware cursor; returns 1 when the key means
// nothing to the editor (Esc, F-keys, other control keys, a dropped key),
// 0 when it was applied.
int edit_key(Screen& s, Key key);

// File-name fields: bytes 0x80-0xFF, blank and DEL are dropped (the key
// becomes {0, 0}); everything else passes unchanged.  Letters keep their
// case: names on this system's file systems are case-sensitive.
void name_key_filter(Key& key);
// Number fields: control characters, blank, + - . 0-9 and E pass; "e" and
// the Cyrillic letters on or like the E key (0x85, 0x93, 0xA5, 0xE3) become
// "E"; 0xEE (on the full-stop key) becomes "."; all else is dropped.
void number_key_filter(Key& key);

}  // namespace vrk
