#include "shell/output_target.h"

#include <cerrno>
#include <string>
#include <string_view>

#include "base/code_page_866.h"
#include "screen/form_field.h"
#include "screen/keyboard.h"

namespace vrk {
namespace {

constexpr int kFieldRow = 15, kFieldCol = 41, kFieldWidth = 24;

// The window's texts are black on green, the field red on grey and a
// highlighted choice black on grey.
void plain(Screen& s, int row, int col, std::string_view text) { put_text_at(s, 0, 2, row, col, text); }
void highlighted(Screen& s, int row, int col, std::string_view text) { put_text_at(s, 0, 7, row, col, text); }
void field_colors(Screen& s) { set_colors(s, 4, 7); }

bool is_esc(Key k) { return k.character == 27; }
bool is_enter(Key k) { return k.character == 13; }
bool is_left_or_right(Key k) { return k.character == 0 && (k.scan == kScanLeft || k.scan == kScanRight); }

// Why the drawing cannot be made under the typed name, for the pop-up
// under the field.
std::string refused_output_text(Status made) {
  switch (error_number(made)) {
    case ENOENT: return "No such directory !";
    case ENOTDIR: return "Part of the path is not a directory !";
    case EACCES:
    case EPERM: return "No permission to write there !";
    case EROFS: return "The disk is write-protected !";
    case 0: return "Error ! Input/output error";
    default: return "Error ! " + cause_text(made);
  }
}

// Stage 1: the name, until it is accepted (true) or Esc (false).
bool ask_output_file(Screen& s, FileSystem& files, FixedText<30>& output_path) {
  sound_signal(s, 2);
  cursor_on(s);
  field_colors(s);
  set_cursor(s, kFieldRow, kFieldCol);
  FormEdit edit;
  Key key = get_key(s);
  for (;;) {
    if (is_esc(key)) {
      cursor_off(s);
      return false;
    }
    if (!is_enter(key)) {
      name_key_filter(key);
      (void)edit_form_key(s, edit, key);
      key = get_key(s);
      continue;
    }
    FixedText<kFieldWidth> typed = read_screen_field<kFieldWidth>(s, kFieldRow, kFieldCol);
    // A name of blanks alone would be the hidden file ".DXF".
    if (typed.is_blank()) {
      key = error_popup(s, kFieldRow + 1, kFieldCol, "No name ! Type a file name");
      field_colors(s);
      if (closes_only(key)) key = get_key(s);
      continue;
    }
    cursor_off(s);
    std::string path(typed.trimmed());
    path += ".DXF";
    output_path.assign(path);
    // The name is typed in code page 866; the disk holds it in UTF-8.
    const std::string on_disk = file_name_on_disk(path);
    if (files.exists(on_disk)) {
      sound_signal(s, 3);
      const CursorPosition at = get_cursor(s);
      put_text_at(s, 30, 2, 16, 39, "Exists ! Enter - replace");
      set_cursor(s, at.row, at.col);
      field_colors(s);
      cursor_on(s);
      key = get_key(s);
      put_text_at(s, 30, 2, 16, 39, std::string(28, ' '));
      if (is_enter(key)) return true;
      set_cursor(s, at.row, at.col);
      field_colors(s);
      cursor_on(s);
      continue;  // the key is a key of the field
    }
    FileHandle probe;
    if (const Status made = files.open(on_disk, OpenMode::create_new, probe); failed(made)) {
      key = error_popup(s, 16, 41, refused_output_text(made));
      field_colors(s);
      if (closes_only(key)) key = get_key(s);
      continue;
    }
    // The test leaves nothing on the disk; dispatch_export creates the file.
    (void)files.close(probe);
    (void)files.remove(on_disk);
    return true;
  }
}

// Stages 2 and 3: two choices on one row, Left and Right swap them.
// Returns false on Esc; `second` tells whether the second one was taken.
struct Choice {
  int row;
  std::string_view first_on, second_off;   // the first highlighted
  std::string_view first_off, second_on;   // the second highlighted
  std::string_view first_taken, second_taken;
};

void show_choice(Screen& s, const Choice& c, bool second) {
  if (second) {
    plain(s, c.row, kFieldCol, c.first_off);
    highlighted(s, c.row, kFieldCol + static_cast<int>(c.first_off.size()), c.second_on);
  } else {
    highlighted(s, c.row, kFieldCol, c.first_on);
    plain(s, c.row, kFieldCol + static_cast<int>(c.first_on.size()), c.second_off);
  }
}

bool ask_choice(Screen& s, const Choice& c, bool& second) {
  for (;;) {
    Key key = get_key(s);
    if (is_esc(key)) {
      cursor_off(s);
      return false;
    }
    if (is_left_or_right(key)) {
      second = !second;
      show_choice(s, c, second);
    } else if (is_enter(key)) {
      plain(s, c.row, kFieldCol, second ? c.second_taken : c.first_taken);
      return true;
    }
  }
}

constexpr Choice kFileType{16, "Binary", "   ASCII", "Binary   ", "ASCII", "Binary        ", "ASCII         "};
constexpr Choice kCodePage{17, "DOS", "    WINDOWS", "DOS    ", "WINDOWS", "DOS           ", "WINDOWS       "};

}  // namespace

std::int32_t ask_output_target(Screen& s, FileSystem& files, const FileName& result_name, FixedText<30>& output_path,
                               OutputTarget& target, std::string_view result_disk_name) {
  std::string_view name = result_name.view();
  output_path.assign(name.substr(0, name.find('.')));
  // A name the list shows shortened proposes its whole stem when the field
  // can hold it.
  std::string stem;
  const std::string_view disk(result_disk_name);
  if (!disk.empty() && file_name_in_866(disk.substr(0, disk.find('.')), stem) && !stem.empty() &&
      stem.size() <= kFieldWidth)
    output_path.assign(stem);
  set_help_topic(s, kOutputFileHelpTopic);
  set_colors(s, 0, 2);
  draw_window(s, 12, 23, 19, 70, "Map export :");
  plain(s, 14, 25, "   Input file : ");
  put_text_here(s, name);
  plain(s, 15, 25, "  Output file : ");
  put_text_at(s, 4, 7, kFieldRow, kFieldCol, output_path.view().substr(0, kFieldWidth));
  plain(s, kFieldRow, kFieldCol + kFieldWidth, ".DXF");
  if (!ask_output_file(s, files, output_path)) return 1;
  plain(s, 15, 25, "  Output file : ");
  plain(s, kFieldRow, kFieldCol, std::string(output_path.view().substr(0, kFieldWidth)) + "    ");

  bool ascii = false;
  target.binary_dxf = true;
  plain(s, 16, 25, "    File type : ");
  show_choice(s, kFileType, ascii);
  set_help_topic(s, kFileTypeHelpTopic);
  sound_signal(s, 2);
  if (!ask_choice(s, kFileType, ascii)) return 1;
  target.binary_dxf = !ascii;

  bool windows = false;
  target.windows_cyrillic = false;
  plain(s, 17, 25, " Cyrillic for : ");
  show_choice(s, kCodePage, windows);
  sound_signal(s, 2);
  set_help_topic(s, kCodePageHelpTopic);
  if (!ask_choice(s, kCodePage, windows)) return 1;
  target.windows_cyrillic = windows;
  cursor_off(s);
  return 0;
}

}  // namespace vrk
