#include "batch/child_report.h"

#include <unistd.h>

#include <cerrno>

namespace vrk {

std::string notice_line(char what, const std::vector<std::string>& fields) {
  std::string line(1, what);
  for (const std::string& field : fields) {
    line += ' ';
    for (char c : field) {
      switch (c) {
        case '\\': line += "\\\\"; break;
        case ' ': line += "\\s"; break;
        case '\t': line += "\\t"; break;
        case '\n': line += "\\n"; break;
        default: line += c; break;
      }
    }
  }
  line += '\n';
  return line;
}

bool read_notice(std::string_view line, char& what, std::vector<std::string>& fields) {
  fields.clear();
  if (line.empty() || (line.size() > 1 && line[1] != ' ')) return false;
  what = line[0];
  for (std::size_t at = 1; at < line.size(); ++at) {
    const char c = line[at];
    if (c == ' ') {
      fields.emplace_back();
      continue;
    }
    if (c != '\\') {
      fields.back() += c;
      continue;
    }
    if (++at == line.size()) return false;
    switch (line[at]) {
      case '\\': fields.back() += '\\'; break;
      case 's': fields.back() += ' '; break;
      case 't': fields.back() += '\t'; break;
      case 'n': fields.back() += '\n'; break;
      default: return false;
    }
  }
  return true;
}

void ChildReport::send(char what, const std::vector<std::string>& fields) {
  const std::string line = notice_line(what, fields);
  for (std::size_t done = 0; done < line.size();) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

bool NoticeLines::next(std::string& line) {
  const std::size_t end = pending_.find('\n');
  if (end == std::string::npos) return false;
  line.assign(pending_, 0, end);
  pending_.erase(0, end + 1);
  return true;
}

}  // namespace vrk
