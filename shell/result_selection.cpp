#include "shell/result_selection.h"

#include <array>
#include <string>
#include <string_view>

#include "base/code_page_866.h"
#include "shell/directory_dialog.h"
#include "shell/output_target.h"

namespace vrk {
namespace {

// The mask of the result files, blank-padded as the directory search takes it.
constexpr std::string_view kResultMask = "*.kr*                      ";

// Code page 866 frame characters.
constexpr char kBlock = '\xDB';
constexpr char kDoubleHorizontal = '\xCD';

std::string repeated(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

bool is_g_or_p(std::uint8_t c) { return c == 'G' || c == 'g' || c == 'P' || c == 'p'; }

// The form of the listed file from its first four bytes; nothing when the
// file cannot be opened (`opened` false) or read (`status` carries the
// cause of either), is shorter than four bytes, or does not begin with the
// magic of a result file.
std::optional<ResultForm> form_of_file(FileSystem& files, const std::string& name, Status& status, bool& opened) {
  FileHandle h;
  status = files.open(name, OpenMode::read, h);
  opened = !failed(status);
  if (!opened) return std::nullopt;
  std::optional<ResultForm> form;
  status = read_result_form(files, h, form);
  (void)files.close(h);
  if (error_number(status) == 0) status = Status::ok;
  return !failed(status) ? form : std::nullopt;
}

// A text for a box line, in code page 866: its start given up when it is
// too long (the end of a path tells most).
std::string box_line(std::string_view utf8) {
  constexpr std::size_t kBoxLine = 40;
  std::string t = utf8_to_cp866(utf8);
  if (t.size() > kBoxLine) t = "..." + t.substr(t.size() - (kBoxLine - 3));
  return t;
}

// Why a listed file is not taken, in a box that names the cause.
void refuse_file(Screen& s, Status opened_or_read, bool opened) {
  if (!failed(opened_or_read)) return error_box(s, "Not a VRK 3.0 map file", "It does not begin with V3KG or V3KP");
  const std::string cause = cause_text(opened_or_read);
  error_box(s, opened ? "Cannot read the file :" : "Cannot open the file :",
            cause.empty() ? std::string("Input/output error") : box_line(cause));
}

// The key panel of the title screen says what Enter and Esc do on the
// screen being shown: select and end in the file list, accept and go back
// to the list in the windows over it.
void show_key_panel(Screen& s, std::string_view enter, std::string_view esc) {
  const CursorPosition at = get_cursor(s);
  const Colors colors = get_colors(s);
  put_text_at(s, 0, 3, 5, 31, FixedText<17>(std::string("   ") + std::string(enter)).view());
  put_text_at(s, 0, 3, 6, 31, FixedText<17>(std::string("   ") + std::string(esc)).view());
  set_colors(s, colors.fore, colors.back);
  set_cursor(s, at.row, at.col);
}

// F2 in the list: the directory window, whose Esc goes back to the list.
Status directory_window_from_list(Screen& s, void* files) {
  show_key_panel(s, "ENTER-change", "ESC-back");
  return change_directory_dialog(s, *static_cast<FileSystem*>(files));
}

}  // namespace

// Three blocks stand side by side from row 3: the list frame in columns 3 to 30, the key help in
// 31 to 47 and the banner in 48 to 79. Changing the width of one means moving its neighbours.
void draw_title_screen(Screen& s) {
  set_colors(s, 14, 0);
  clear_rows(s, 1, 24);

  const std::string blocks = repeated(kBlock, 32);
  const std::string side = std::string(1, kBlock);
  const std::array<std::string, 6> banner = {
      blocks,
      side + "   VRK 3.0 software package   " + side,
      side + std::string(30, ' ') + side,
      side + "  AutoCAD 10-11-12 export of  " + side,
      side + " maps,profiles,cross-sections " + side,
      blocks,
  };
  for (int i = 0; i < 6; ++i) put_text_at(s, 9, 7, 3 + i, 48, banner[static_cast<std::size_t>(i)]);

  constexpr std::array<std::string_view, 6> keys = {
      "                 ", "   F1-help       ", "   ENTER-select  ",
      "   ESC-exit      ", "                 ", "                 ",
  };
  for (int i = 0; i < 6; ++i) put_text_at(s, 0, 3, 3 + i, 31, keys[static_cast<std::size_t>(i)]);

  const std::string rule2 = repeated(kDoubleHorizontal, 2), rule3 = repeated(kDoubleHorizontal, 3);
  put_text_at(s, 0, 7, 3, 3, "\xC9" + rule2 + " F2-change drive/path " + rule2 + "\xBB");
  for (int r = 4; r <= 21; ++r) put_text_at(s, 0, 7, r, 3, "\xBA" + std::string(26, ' ') + "\xBA");
  put_text_at(s, 0, 7, 22, 3, "\xC8" + rule3 + " More :     " + repeated(kDoubleHorizontal, 11) + "\xBC");

  put_text_at(s, 1, 7, 5, 5, "   Select the file  ");
  put_text_at(s, 1, 7, 6, 5, "   to be  exported  ");
}

void keep_result_names(std::vector<ListedFile>& files) {
  std::erase_if(files, [](const ListedFile& f) {
    const std::string_view v = f.name;
    const std::size_t dot = v.find('.');
    return dot == std::string_view::npos || dot + 3 >= v.size() || !is_g_or_p(static_cast<std::uint8_t>(v[dot + 3]));
  });
}

void select_result_file(Screen& s, FileSystem& files, OutputTarget& target, ExportChoice& choice) {
  std::vector<ListedFile> listed;
  std::vector<FileName> shown;
  for (;;) {
    draw_title_screen(s);
    list_directory(files, kResultMask, listed);
    keep_result_names(listed);
    if (listed.empty()) {
      std::string here;
      if (failed(files.current_directory(here))) here = ".";
      warning_box(s, "No map files (*.KRG, *.KRP) in", box_line(here));
      // Esc here ends the program.
      show_key_panel(s, "ENTER-change", "ESC-exit");
      if (!failed(change_directory_dialog(s, files))) continue;
      choice.stop_request = 1;
      return;
    }
    shown.clear();
    for (const ListedFile& f : listed) shown.push_back(f.shown);
    const int count = static_cast<int>(shown.size());
    bool rescan = false;
    while (!rescan) {
      cursor_off(s);
      set_help_topic(s, kFileListHelpTopic);
      show_key_panel(s, "ENTER-select", "ESC-exit");
      const int k = choose_from_list(s, shown, count, DirectoryChange{&directory_window_from_list, &files});
      if (k == 0) {
        choice.stop_request = 1;
        cursor_off(s);
        return;
      }
      if (k < 0) break;
      const ListedFile& picked = listed[static_cast<std::size_t>(k - 1)];
      choice.result_name = picked.shown;
      choice.result_disk_name = picked.name;
      Status checked = Status::ok;
      bool opened = false;
      const std::optional<ResultForm> form = form_of_file(files, picked.name, checked, opened);
      if (!form) {
        refuse_file(s, checked, opened);
        continue;
      }
      choice.result_form = *form;
      show_key_panel(s, "ENTER-accept", "ESC-back");
      choice.stop_request = ask_output_target(s, files, choice.result_name, choice.output_path, target, picked.name);
      if (choice.stop_request != 0) {
        rescan = true;
        continue;
      }
      cursor_off(s);
      return;
    }
  }
}

}  // namespace vrk
