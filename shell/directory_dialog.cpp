#include "shell/directory_dialog.h"

#include <array>
#include <cerrno>
#include <climits>
#include <string>
#include <string_view>

#include "screen/form_field.h"
#include "screen/line_field.h"
#include "screen/keyboard.h"

namespace vrk {
namespace {

// The window: rows 11 to 18, columns 20 to 65, grey on blue.
constexpr int kTop = 11;
constexpr int kLeft = 20;
constexpr int kBottom = 18;
constexpr int kRight = 65;
// The input field, red on grey.
constexpr int kFieldRow = 15;
constexpr int kFieldColumn = 32;
constexpr int kFieldWidth = 22;

constexpr int kHelpTopic = 2;

// Gives 46 characters: a blank, the left frame character, 42 of the fill, the right one and a
// blank. That is kRight - kLeft + 1 (65 - 20 + 1), so a row covers the saved width exactly.
std::string border(char left, char fill, char right) {
  std::string line = " ";
  line += left;
  line.append(42, fill);
  line += right;
  line += ' ';
  return line;
}

void draw_directory_window(Screen& s) {
  const std::string blank(46, ' ');
  const std::string empty = border('\xBA', ' ', '\xBA');
  put_text(s, 11, kLeft, blank);
  put_text(s, 12, kLeft, border('\xC9', '\xCD', '\xBB'));
  put_text(s, 13, kLeft, " \xBA      Change current drive/path to :      \xBA ");
  put_text(s, 14, kLeft, empty);
  put_text(s, 15, kLeft, empty);
  put_text(s, 16, kLeft, " \xBA      (show the access to Your files)     \xBA ");
  put_text(s, 17, kLeft, border('\xC8', '\xCD', '\xBC'));
  put_text(s, 18, kLeft, blank);
}

// "~" alone or before a "/" is the user's home directory, as in a shell.
std::string with_home_expanded(std::string_view path) {
  if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/')) return std::string(path);
  std::string home;
  if (failed(home_directory(home))) return std::string(path);
  return home + std::string(path.substr(1));
}

// Enters the typed directory; Status::ok when it was entered.
Status enter_typed_directory(Screen& s, FileSystem& files, const LineField& field) {
  // The current directory accepted as it is proposed changes nothing.
  if (field.proposed) return Status::failed;
  const std::string typed = line_text(field);
  std::string_view path = without_blanks_around(typed);
  if (path.empty()) return Status::failed;
  // A drive prefix names nothing on this system.
  if (path.size() >= 2 && path[1] == ':') {
    error_box(s, "No such directory", "No drive letters here : a path from /");
    return Status::failed;
  }
  if (const Status entered = files.change_directory(with_home_expanded(path)); failed(entered)) {
    const int error = error_number(entered);
    error_box(s, error == ENOENT ? "No such directory :" : "Cannot enter the directory :",
              error == 0 ? std::string_view("Input/output error") : std::string_view(cause_text(entered)));
    return Status::failed;
  }
  return Status::ok;
}

// The pointer must be the FileSystem address that directory_change_on stored; the cast does not
// check it.
Status dialog_on(Screen& s, void* files) { return change_directory_dialog(s, *static_cast<FileSystem*>(files)); }

}  // namespace

Status change_directory_dialog(Screen& s, FileSystem& files) {
  std::array<Cell, area_cells(kTop, kLeft, kBottom, kRight)> saved;
  ScreenState state;
  save_area_and_state(s, saved.data(), kTop, kLeft, kBottom, kRight, state);
  set_colors(s, 7, 1);
  draw_directory_window(s);
  const std::int32_t previous_topic = get_help_topic(s);
  set_help_topic(s, kHelpTopic);

  // The field proposes the current directory; the first character typed
  // replaces it, a cursor key edits it.
  LineField field;
  field.row = kFieldRow;
  field.col = kFieldColumn;
  field.cells = kFieldWidth;
  field.fore = 4;
  field.back = 7;
  field.mark_fore = 7;
  field.mark_back = 1;
  field.max_bytes = PATH_MAX - 1;
  std::string current;
  if (!failed(files.current_directory(current))) propose_line_text(field, current);
  show_line_field(s, field);
  cursor_on(s);
  sound_signal(s, 2);
  Status result = Status::failed;

  for (;;) {
    Key k = get_key(s);
    if (k.character == 27) break;
    if (k.character == 13) {
      result = enter_typed_directory(s, files, field);
      break;
    }
    name_key_filter(k);
    (void)edit_line_field(s, field, k);
  }

  restore_area_and_state(s, saved.data(), kTop, kLeft, kBottom, kRight, state);
  set_help_topic(s, previous_topic);
  return result;
}

// Holds the address of `files`, which must therefore outlive the returned value.
DirectoryChange directory_change_on(FileSystem& files) { return DirectoryChange{&dialog_on, &files}; }

}  // namespace vrk
