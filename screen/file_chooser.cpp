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

// What the list shows of a name it cannot show whole: the start, the
// mark (with `number` after it, from 1, when names shortened alike are
// told apart), the extension (the dot and at most three characters).
FileName shortened_name(const std::string& shown, int number) {
  const std::size_t dot = shown.rfind('.');
  std::string extension;
  std::string base = shown;
  if (dot != std::string::npos && dot > 0 && shown.size() - dot <= 4) {
    extension = shown.substr(dot);
    base = shown.substr(0, dot);
  }
  std::string mark(1, kShortenedMark);
  if (number > 0) mark += std::to_string(number);
  const std::size_t room = FileName::width - 1 - mark.size() - extension.size();
  if (base.size() > room) base.resize(room);
  return FileName(base + mark + extension);
}

// The name character by character in code page 866: what the code page
// lacks, or what is no UTF-8, shows as "?".
std::string shown_characters(std::string_view disk_name) {
  std::string shown;
  for (std::size_t pos = 0; pos < disk_name.size();) {
    const char32_t c = next_utf8(disk_name, pos);
    std::uint8_t b = '?';
    if (c < 0x20 || !unicode_to_cp866(c, b)) b = '?';
    shown += static_cast<char>(b);
  }
  return shown;
}

bool shown_before(const ListedFile& a, const ListedFile& b) {
  const int by_shown = std::memcmp(a.shown.data(), b.shown.data(), FileName::width);
  return by_shown != 0 ? by_shown < 0 : a.name < b.name;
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

ListedFile listed_file(std::string_view disk_name) {
  ListedFile f;
  f.name = std::string(disk_name);
  std::string shown;
  if (file_name_in_866(disk_name, shown) && shown.size() <= FileName::width - 1) {
    f.shown.assign(shown);
    return f;
  }
  f.shown = shortened_name(shown_characters(disk_name), 0);
  f.shortened = true;
  return f;
}

void list_directory(FileSystem& files, std::string_view mask, std::vector<ListedFile>& listed) {
  listed.clear();
  while (!mask.empty() && mask.back() == ' ') mask.remove_suffix(1);
  std::vector<std::string> found;
  if (failed(files.list_files("", found))) return;
  for (const std::string& n : found) {
    ListedFile f = listed_file(n);
    if (!wildcard_match(mask, f.shortened ? std::string_view(n) : f.shown.trimmed())) continue;
    listed.push_back(std::move(f));
  }
  std::sort(listed.begin(), listed.end(), shown_before);
  // Names shortened alike are numbered in the order of their names on the
  // disk ("averyv~1.KRG", "averyv~2.KRG"), as DOS shortens names.
  for (std::size_t i = 0; i < listed.size();) {
    std::size_t j = i + 1;
    while (j < listed.size() && listed[j].shortened && listed[j].shown == listed[i].shown) ++j;
    if (listed[i].shortened && j - i > 1)
      for (std::size_t k = i; k < j; ++k)
        listed[k].shown = shortened_name(shown_characters(listed[k].name), static_cast<int>(k - i + 1));
    i = j;
  }
  std::sort(listed.begin(), listed.end(), shown_before);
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
