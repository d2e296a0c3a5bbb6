// Whatever a terminal sends, through the key decoder into the field editor
// of a form: the output file form, with its name field, a second name field
// further down and a number field of its own colour (F5 goes over to it, as
// a form's own key does).  The first byte says how often the terminal falls
// quiet (bit 7 set: after every (low four bits + 1) bytes; else only at the
// end); the rest is the byte stream.
//
// Promised: every decoded key is a pair the PC keyboard gives; no more keys
// than bytes; the editor moves and writes only among the cells of the
// field's colour, never changes an attribute, and leaves every other cell
// as it was.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "screen/form_field.h"
#include "screen/key_mapping.h"
#include "screen/scripted_console.h"
#include "screen/screen.h"

namespace {

constexpr int kNameFore = 4, kNameBack = 7, kNumberFore = 4, kNumberBack = 3;
constexpr int kNameRow = 15, kSecondNameRow = 17, kNumberRow = 16, kFieldCol = 41;

bool pc_keyboard_pair(vrk::Key k) {
  if (k.character != 0) return k.scan == vrk::scan_code_of(k.character);
  if (k.scan >= vrk::kScanF1 && k.scan <= vrk::kScanF10) return true;
  switch (k.scan) {
    case vrk::kScanTab: case vrk::kScanHome: case vrk::kScanUp: case vrk::kScanPgUp: case vrk::kScanLeft:
    case vrk::kScanRight: case vrk::kScanEnd: case vrk::kScanDown: case vrk::kScanPgDn: case vrk::kScanIns:
    case vrk::kScanDel:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t quiet = data[0];
  const std::size_t quiet_every = (quiet & 0x80) != 0 ? (quiet & 0x0F) + 1u : 0;

  vrk::ScriptedConsole console;
  vrk::Screen s(console);
  vrk::set_colors(s, 0, 2);
  vrk::draw_window(s, 12, 23, 19, 70, "Map export :");
  vrk::put_text_at(s, 0, 2, 15, 25, "  Output file : ");
  vrk::put_text_at(s, kNameFore, kNameBack, kNameRow, kFieldCol, "WALKERB                 ");
  vrk::put_text_at(s, kNameFore, kNameBack, kSecondNameRow, kFieldCol, "MAP1.DXF    ");
  vrk::put_text_at(s, kNumberFore, kNumberBack, kNumberRow, kFieldCol, "     100.5  ");
  vrk::set_colors(s, kNameFore, kNameBack);
  vrk::set_cursor(s, kNameRow, kFieldCol);
  vrk::cursor_on(s);
  const vrk::CellArray before = s.cells;

  vrk::KeyDecoder decoder;
  // A terminal's own sequences beside the built-in ones.
  decoder.add_sequence("\x1b[M", vrk::TerminalKey::f1);
  decoder.add_sequence("\x1b[G", vrk::TerminalKey::page_down);
  std::size_t keys = 0;
  bool in_number = false;
  auto edit = [&]() {
    vrk::Key k;
    while (decoder.next(k)) {
      ++keys;
      VRK_FUZZ_CHECK(pc_keyboard_pair(k));
      if (k == vrk::function_key(5)) {
        in_number = !in_number;
        vrk::set_colors(s, in_number ? kNumberFore : kNameFore, in_number ? kNumberBack : kNameBack);
        vrk::set_cursor(s, in_number ? kNumberRow : kNameRow, kFieldCol);
        continue;
      }
      if (in_number) vrk::number_key_filter(k);
      else vrk::name_key_filter(k);
      (void)vrk::edit_key(s, k);
      VRK_FUZZ_CHECK(s.row >= 1 && s.row <= vrk::kScreenRows && s.col >= 1 && s.col <= vrk::kScreenColumns);
      VRK_FUZZ_CHECK(s.at(s.row, s.col).attribute == s.attribute);
    }
  };
  for (std::size_t i = 1; i < size; ++i) {
    decoder.feed(data[i]);
    if (quiet_every != 0 && i % quiet_every == 0) decoder.finish();
    edit();
  }
  decoder.finish();
  edit();
  VRK_FUZZ_CHECK(keys <= size - 1);

  const std::uint8_t name = vrk::color_attribute(kNameFore, kNameBack);
  const std::uint8_t number = vrk::color_attribute(kNumberFore, kNumberBack);
  for (std::size_t i = 0; i < s.cells.size(); ++i) {
    VRK_FUZZ_CHECK(s.cells[i].attribute == before[i].attribute);
    if (before[i].attribute != name && before[i].attribute != number) VRK_FUZZ_CHECK(s.cells[i] == before[i]);
  }
  return 0;
}
