#pragma once
// What the child process of one export tells its parent, through a pipe:
// one notice a line, a letter, then its fields, each after one space.
// A backslash, a space, a tab or a line end inside a field is escaped
// ("\\", "\s", "\t", "\n"), so that a field (a path of any bytes) crosses
// whole.
//
//   K kind               the drawing's kind ("block map of a variable")
//   W text               a warning of the export
//   F text               the cause of the failure
//   P done total         the progress (contour levels)
//   T dev ino temp target  the drawing's temporary made: its device and file
//                        number, its path and the path it becomes
//   R                    the complete drawing holds its name
//   D size               the size of the drawing in place
//   C text               what could not be removed of the scratch directory
//   S                    the child is done with its scratch directory

#include <string>
#include <string_view>
#include <vector>

namespace vrk {

// One notice as a line, its line end included.
std::string notice_line(char what, const std::vector<std::string>& fields);

// A line (without its end) back into its letter and fields; false for a
// line that is no notice.
bool read_notice(std::string_view line, char& what, std::vector<std::string>& fields);

// The child's end of the pipe: whole lines, retried when a signal cuts a
// write short (a notice is never half told).
class ChildReport {
 public:
  explicit ChildReport(int fd) : fd_(fd) {}
  void send(char what, const std::vector<std::string>& fields);
  void send(char what, std::string_view text) { send(what, std::vector<std::string>{std::string(text)}); }

 private:
  int fd_;
};

// The parent's end: the bytes as they come, out as whole lines.
class NoticeLines {
 public:
  void take(std::string_view bytes) { pending_.append(bytes); }
  // The next whole line, without its end; false when none is complete.
  bool next(std::string& line);

 private:
  std::string pending_;
};

}  // namespace vrk
