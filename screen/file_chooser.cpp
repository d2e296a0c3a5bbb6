#include "screen/file_chooser.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/code_page_866.h"
#include "screen/keyboard.h"
#include "base/number_text.h"
#include "screen/wildcard.h"

namespace vrk {
namespace {

// The column of names: rows 8 to 20 at column 10.
constexpr int kFirstRow = 8;
constexpr int kLastRow = 20;
constexpr int kWindowRows = kLastRow - kFirstRow + 1;
constexpr int kNameColumn = 10;
constexpr int kColumnRight = 23;
constexpr int kPageSteps = 12;
// The scroll marks under the column.
constexpr int kMarkRow = 22;

constexpr std::uint8_t kUpArrow = 0x18;
constexpr std::uint8_t kDownArrow = 0x19;

bool name_greater(const FileName& a, const FileName& b) {
  return std::memcmp(a.data(), b.data(), FileName::width) > 0;
}

// The plain exchange sort, with the entry after the last name as the
// intermediate.
void sort_names(std::span<FileName> names, int count) {
  FileName& spare = names[static_cast<std::size_t>(count)];
  for (int i = 0; i < count - 1; ++i) {
    for (int j = i + 1; j < count; ++j) {
      auto& a = names[static_cast<std::size_t>(i)];
      auto& b = names[static_cast<std::size_t>(j)];
      if (name_greater(a, b)) {
        spare = a;
        a = b;
        b = spare;
      }
    }
  }
}

struct ListView {
  Screen& s;
  std::span<const FileName> names;
  int count;
  int bar = 1;  // window row of the selected name, 1 to 13
  int sel = 1;  // index of the selected name, from 1

  const FileName& name(int index) const { return names[static_cast<std::size_t>(index - 1)]; }
  void write_name(int index, int row) { put_text(s, row, kNameColumn, name(index).view()); }

  void up(int n) {
    for (; n > 0; --n) {
      if (bar == 1) {
        if (sel == 1) return;
        scroll_rect(s, kFirstRow, kLastRow, kNameColumn, kColumnRight, -1);
        --sel;
        write_name(sel, kFirstRow);
      } else {
        --bar;
        --sel;
      }
    }
  }
  void down(int n) {
    for (; n > 0; --n) {
      if (sel >= count) return;
      if (bar == kWindowRows) {
        scroll_rect(s, kFirstRow, kLastRow, kNameColumn, kColumnRight, 1);
        ++sel;
        write_name(sel, kLastRow);
      } else {
        ++bar;
        ++sel;
      }
    }
  }
  void move_to(int j) {
    if (j < sel) up(sel - j);
    else down(j - sel);
  }

  void draw_marks() {
    put_text_at(s, 1, 7, kMarkRow, 15, "    ");
    if (sel - bar > 0) put_text(s, kMarkRow, 14, std::string{' ', static_cast<char>(kUpArrow)});
    if (sel - bar + kWindowRows < count) put_text(s, kMarkRow, 16, std::string{' ', static_cast<char>(kDownArrow)});
  }

  // The first name, from name 1 on, that begins with the capital c; 0 when
  // none does.  Names keep their case on this system, so their first
  // letter is folded as the typed one is.
  int first_with(std::uint8_t c) const {
    for (int j = 1; j <= count; ++j) {
      std::uint8_t first = static_cast<std::uint8_t>(name(j)[0]);
      upper_866(first);
      if (first == c) return j;
    }
    return 0;
  }
};

}  // namespace

int list_directory(Screen& s, FileSystem& files, std::string_view mask, std::span<FileName> names, int& count) {
  count = 0;
  if (names.empty()) return 0;
  while (!mask.empty() && mask.back() == ' ') mask.remove_suffix(1);
  const int capacity = std::min(kMaxListedFiles, static_cast<int>(names.size()) - 1);

  std::vector<std::string> found;
  if (failed(files.list_files("", found))) return 0;
  bool overflow = false;
  int left_out = 0;
  std::string shown;
  for (const std::string& n : found) {
    if (!file_name_in_866(n, shown)) {
      // Matched as far as its bytes tell.
      if (wildcard_match(mask, n)) ++left_out;
      continue;
    }
    if (!wildcard_match(mask, shown)) continue;
    if (shown.size() > FileName::width - 1) {
      ++left_out;
      continue;
    }
    if (count >= capacity) {
      overflow = true;
      continue;
    }
    names[static_cast<std::size_t>(count++)].assign(shown);
  }
  // Exactly one name is offered as it is: no sort, no overflow warning.
  if (count != 1 && overflow) warning_box(s, "Too much files in directory !", "First 199 are accessable");
  if (left_out > 0) warning_box(s, "Some names not shown !", "Not in code page 866 or too long");
  if (count > 1) sort_names(names, count);
  return left_out;
}

int choose_from_list(Screen& s, std::span<const FileName> names, int count, DirectoryChange on_f2) {
  count = std::clamp(count, 0, static_cast<int>(names.size()));
  flush_keyboard(s);
  ListView list{s, names, count};
  set_colors(s, 0, 7);
  for (int i = 1; i <= std::min(count, kWindowRows); ++i) list.write_name(i, kFirstRow + i - 1);
  sound_signal(s, 2);

  for (;;) {
    list.draw_marks();
    if (count > 0) put_text_at(s, 0, 6, list.bar + kFirstRow - 1, kNameColumn, list.name(list.sel).view());
    set_colors(s, 0, 7);
    // Esc here ends the list, and in the shell the program: no escape wait.
    Key k = get_key(s, LoneEsc::at_once);
    if (count > 0) list.write_name(list.sel, list.bar + kFirstRow - 1);

    if (k.character == 13) {
      // An empty list offers nothing to choose.
      if (count > 0) return list.sel;
      continue;
    }
    if (k.character == 27) return 0;
    if (k.character == 0) {
      switch (k.scan) {
        case kScanF1 + 1:  // F2
          if (on_f2.dialog) (void)on_f2.dialog(s, on_f2.context);
          return -1;
        case kScanUp: list.up(1); break;
        case kScanDown: list.down(1); break;
        case kScanPgUp: list.up(kPageSteps); break;
        case kScanPgDn: list.down(kPageSteps); break;
        case kScanHome: list.up(list.sel - 1); break;
        case kScanEnd: list.down(count - list.sel); break;
        default: break;
      }
      continue;
    }
    std::uint8_t c = k.character;
    upper_866(c);
    if (int j = list.first_with(c); j > 0) list.move_to(j);
  }
}

}  // namespace vrk
