/*
 * Shows the help topic set on the screen in a framed window and pages through it until Esc.
 * Initialisation opens the help file, keeps its index in memory and hooks the viewer to the
 * screen; text lines are read from the file only when they are to be shown. Showing help looks the
 * topic up in the index, saves the screen under the window, runs the paging loop and puts the
 * screen back. The HelpState is shared by all these steps and the screen keeps a pointer to it, so
 * it must outlive the hook.
 */
#include "screen/help_viewer.h"

#include <algorithm>
#include <array>
#include <string>

#include "screen/keyboard.h"

namespace vrk {
namespace {

// The window: rows 5 to 19, columns 20 to 65, magenta on cyan.
constexpr int kTop = 5;
constexpr int kLeft = 20;
constexpr int kBottom = 19;
constexpr int kRight = 65;
constexpr int kFore = 5;
constexpr int kBack = 3;
// The ten text rows.
constexpr int kFirstTextRow = 7;
constexpr int kLastTextRow = 16;
constexpr int kTextColumn = 22;
constexpr int kTextRows = kLastTextRow - kFirstTextRow + 1;
// The scroll marks on the bottom border.
constexpr int kMarkRow = 19;
constexpr int kDownMarkColumn = 29;
constexpr int kUpMarkColumn = 30;

constexpr std::uint8_t kDownArrow = 0x19;
constexpr std::uint8_t kUpArrow = 0x18;

// Code page 866 frame characters.
constexpr char kDoubleTopLeft = '\xC9';
constexpr char kDoubleTopRight = '\xBB';
constexpr char kDoubleBottomLeft = '\xC8';
constexpr char kDoubleBottomRight = '\xBC';
constexpr char kDoubleHorizontal = '\xCD';
constexpr char kDoubleVertical = '\xBA';

std::string frame_line(char left, std::string_view inner, char right) {
  std::string line(1, left);
  line += inner;
  line += right;
  return line;
}

std::string horizontals(std::size_t n) { return std::string(n, kDoubleHorizontal); }

// Each line is 46 characters wide, columns 20 to 65: two corners or borders around 44 inner
// characters. The titles and the runs of horizontals must keep adding up to 44, as in 17 + 7 + 20
// for the top.
void draw_help_window(Screen& s) {
  put_text(s, kTop, kLeft,
           frame_line(kDoubleTopLeft, horizontals(17) + " HELP :" + horizontals(20), kDoubleTopRight));
  std::string interior = frame_line(kDoubleVertical, std::string(44, ' '), kDoubleVertical);
  for (int r = kTop + 1; r < kBottom; ++r) put_text(s, r, kLeft, interior);
  put_text(s, kBottom, kLeft,
           frame_line(kDoubleBottomLeft,
                      horizontals(1) + " More: " + horizontals(19) + " ESC - return " + horizontals(3),
                      kDoubleBottomRight));
}

// The three characters follow "More: " on the border, at columns 29 to 31. A mark that no longer
// applies is overwritten by a blank, so the whole string is written each time.
void update_marks(Screen& s, int first, int last, int total) {
  std::string marks(3, ' ');
  if (last < total) marks[0] = static_cast<char>(kDownArrow);
  if (first > 1) marks[1] = static_cast<char>(kUpArrow);
  put_text(s, kMarkRow, kDownMarkColumn, marks);
  // Both marks go out in one string, which works only while their columns are neighbours.
  static_assert(kUpMarkColumn == kDownMarkColumn + 1);
}

using HelpLine = std::array<std::uint8_t, kHelpLineWidth>;

void put_help_line(Screen& s, int row, const HelpLine& line) {
  put_text(s, row, kTextColumn, std::string_view(reinterpret_cast<const char*>(line.data()), line.size()));
}

// Lines from..to of the topic on the text rows from `row` on.
Status write_lines(Screen& s, HelpState& help, const HelpIndexEntry& entry, int from, int to, int row) {
  HelpLine line;
  // Lines before a failing one are already on the screen when the failure is returned.
  for (int k = from; k <= to; ++k, ++row) {
    if (failed(read_help_line(help, entry, k, line.data()))) return Status::failed;
    put_help_line(s, row, line);
  }
  return Status::ok;
}

void scroll_text(Screen& s, int n) {
  // Columns 22 to 64: the text and the blank column before the border.
  scroll_rect(s, kFirstTextRow, kLastTextRow, kTextColumn, kRight - 1, n);
}

// A whole page scrolled out of the text rows leaves them blank, in the
// window's colours, before the next page is written.
void blank_text(Screen& s) {
  const std::string blanks(static_cast<std::size_t>(kRight - kTextColumn), ' ');
  for (int r = kFirstTextRow; r <= kLastTextRow; ++r) put_text(s, r, kTextColumn, blanks);
}

bool is_extended(Key k, std::uint8_t scan) { return k.character == 0 && k.scan == scan; }

// Pages through the topic until Esc; Status::failed when a line cannot be read.
Status page_topic(Screen& s, HelpState& help, const HelpIndexEntry& entry) {
  // The lines shown are first to last, counted from 1. Every move shifts both by the same amount,
  // so the page keeps its height of ten lines, or of the whole topic when it is shorter.
  const int total = entry.line_count;
  int first = 1;
  int last = std::min(total, kTextRows);
  update_marks(s, first, last, total);
  if (failed(write_lines(s, help, entry, first, last, kFirstTextRow))) return Status::failed;

  for (;;) {
    // Straight from the keyboard: F1 inside the window is just another key.
    Key k = read_key(s);
    if (k.character == 27) return Status::ok;
    if ((k.character == 13 || is_extended(k, kScanPgDn)) && last < total) {
      // The last step is cut short so that the page stays full. With 25 lines the pages are 1 to
      // 10, 11 to 20 and then 16 to 25, where n is only 5.
      int n = std::min(total - last, kTextRows);
      first += n;
      last += n;
      update_marks(s, first, last, total);
      blank_text(s);
      if (failed(write_lines(s, help, entry, first, last, kFirstTextRow))) return Status::failed;
    } else if (is_extended(k, kScanDown) && last < total) {
      ++first;
      ++last;
      update_marks(s, first, last, total);
      // The new line is read before the rows move: a failed read leaves
      // the page as it was.
      HelpLine line;
      if (failed(read_help_line(help, entry, last, line.data()))) return Status::failed;
      scroll_text(s, 1);
      put_help_line(s, kLastTextRow, line);
    } else if (is_extended(k, kScanUp) && first > 1) {
      --first;
      --last;
      update_marks(s, first, last, total);
      scroll_text(s, -1);
      // Only the line that came into view is read; the scroll has moved the others down.
      if (failed(write_lines(s, help, entry, first, first, kFirstTextRow))) return Status::failed;
    } else if (is_extended(k, kScanPgUp) && first > 1) {
      int n = std::min(first - 1, kTextRows);
      first -= n;
      last -= n;
      update_marks(s, first, last, total);
      scroll_text(s, -n);
      if (failed(write_lines(s, help, entry, first, first + n - 1, kFirstTextRow))) return Status::failed;
    }
  }
}

void on_help_key(Screen& s, void* context) { show_help(s, *static_cast<HelpState*>(context)); }

// Stores the address of the help state, not a copy, and makes topic 1 the current one.
void install_help(Screen& s, HelpState& help) {
  s.on_help = &on_help_key;
  s.help_context = &help;
  set_help_topic(s, 1);
}

}  // namespace

void init_help(Screen& s, HelpState& help, FileSystem& files, std::string_view program_directory,
               std::string_view base_name) {
  // A second initialisation must first release the file of the one before, as the handle is reused
  // below.
  close_help(help);
  help.files = &files;
  // Help stays off until the whole index has been read, so a file that is absent or too short
  // leaves it disabled.
  help.help_disabled = true;
  help.index = HelpIndex{};

  std::string path(program_directory);
  if (!path.empty() && path.back() != '/') path += '/';
  // At most ten characters of the base name are used, before the extension is added.
  path += base_name.substr(0, 10);
  path += ".hlp";
  if (!failed(files.open(path, OpenMode::read, help.file))) {
    std::array<std::uint8_t, kHelpIndexBytes> bytes;
    if (!failed(read_exact(files, help.file, bytes.data(), bytes.size()))) {
      help.index = decode_help_index(bytes.data());
      help.help_disabled = false;
    }
  }
  // Hooked up even when the file could not be used, so that the help key brings up the error
  // message.
  install_help(s, help);
}

void init_help(Screen& s, HelpState& help, FileSystem& files, std::string_view base_name) {
  std::string directory;
  if (!failed(executable_directory(directory))) {
    init_help(s, help, files, directory, base_name);
    return;
  }
  // Without the program's directory there is no help file to look for:
  // help stays off and every F1 says so.
  close_help(help);
  help.files = &files;
  help.index = HelpIndex{};
  install_help(s, help);
}

void close_help(HelpState& help) {
  // Can be called repeatedly, and on a state that never opened a file: the handle is reset after
  // closing.
  if (help.files && help.file.is_open()) (void)help.files->close(help.file);
  help.file = FileHandle{};
  help.help_disabled = true;
}

Status read_help_line(HelpState& help, const HelpIndexEntry& entry, int k, std::uint8_t* line) {
  if (!help.files || !help.file.is_open()) return Status::failed;
  std::int64_t offset = help_line_offset(entry, k);
  if (offset < 0) return Status::failed;
  if (failed(help.files->seek(help.file, static_cast<std::uint64_t>(offset)))) return Status::failed;
  return read_exact(*help.files, help.file, line, kHelpLineWidth);
}

void show_help(Screen& s, HelpState& help) {
  const HelpIndexEntry* entry = nullptr;
  if (!help.help_disabled) {
    const std::int32_t topic = get_help_topic(s);
    auto found = std::find_if(help.index.begin(), help.index.end(),
                              [topic](const HelpIndexEntry& e) { return e.topic == topic; });
    // A topic without an index entry draws no window and waits for no key.
    if (found == help.index.end()) return;
    entry = &*found;
  }

  std::array<Cell, area_cells(kTop, kLeft, kBottom, kRight)> saved;
  ScreenState state;
  // Saved before the colours and the cursor change, so the restore at the end gives the caller's
  // own back.
  save_area_and_state(s, saved.data(), kTop, kLeft, kBottom, kRight, state);
  set_colors(s, kFore, kBack);
  cursor_off(s);
  draw_help_window(s);

  // The disabled test has to come first: entry is still null then, and the short circuit keeps it
  // from being dereferenced. A failed read inside the topic ends in the same message, written over
  // the page in the open window.
  if (help.help_disabled || failed(page_topic(s, help, *entry))) {
    put_text(s, 11, 26, "Read error on the help file !");
    put_text(s, 13, 26, " Help system de-activated !");
    (void)read_key(s);
  }
  restore_area_and_state(s, saved.data(), kTop, kLeft, kBottom, kRight, state);
}

}  // namespace vrk
