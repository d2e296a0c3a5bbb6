#pragma once
// The field editor: a form's editable fields are the screen cells written in
// a colour of their own; the editor moves only among cells of the colour of
// the cell under the cursor.  A form reads its fields back with
// read_screen_field.
//
// A form's loop: get_key; Esc, Enter and its own keys it handles itself;
// any other key goes through the field's filter (if any), then to edit_key.

#include <array>
#include <cstdint>

#include "screen/console.h"
#include "screen/screen.h"

namespace vrk {

// Applies the key at the hardware cursor; returns 1 when the key means
// nothing to the editor (Esc, F-keys, other control keys, a dropped key),
// 0 when it was applied.  A printable character is written over the cell
// and the cursor goes to the next cell of the field; on the field's last
// cell it stays there, so that typing never runs into the next field.  End
// goes to the cell after the field's text (the last cell when the text
// fills the field).
int edit_key(Screen& s, Key key);

// What a form's editor remembers between keys, for the two rules users
// expect of a form that proposes its values:
// - a printable key typed as the first key in a field that still holds the
//   value the form proposed replaces that value: the field is cleared and
//   the key goes to its first cell (typing 5 over a proposed 1 gives 5);
// - a field takes no more characters once its last cell has been typed.
// A field is known by its first cell on its row; the cursor comes to a
// field when a key, or the form, puts it there from elsewhere.
struct FormEdit {
  static constexpr int kMaxFields = 32;
  // The first cells (screen positions from 0) of the fields the user has
  // changed.
  std::array<std::int16_t, kMaxFields> typed{};
  int typed_count = 0;
  std::int16_t field = -1;  // where the cursor stood after the last key
  bool fresh = true;        // no key applied in that field since the cursor came
  bool full = false;        // the last key typed the field's last cell
};

// edit_key with the rules of FormEdit; the same result.  A printable key
// refused by a full field counts as applied.
int edit_form_key(Screen& s, FormEdit& form, Key key);
// True when the user has changed the field that holds (row, col): a form
// that rewrites its proposals (F5) keeps what was typed.
bool field_typed(const FormEdit& form, const Screen& s, int row, int col);

// File-name fields take what the file system takes in a listed name:
// every character of code page 866, blanks and Cyrillic among them (UTF-8
// on the disk, file_name_on_disk); only DEL is dropped (the key becomes
// {0, 0}).  Letters keep their case: names on this system's file systems
// are case-sensitive.
void name_key_filter(Key& key);
// Number fields: control characters, blank, + - . 0-9 and E pass; "e" and
// the Cyrillic letters on or like the E key (0x85, 0x93, 0xA5, 0xE3) become
// "E"; 0xEE (on the full-stop key) becomes "."; all else is dropped.
void number_key_filter(Key& key);

}  // namespace vrk
