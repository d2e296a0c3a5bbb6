#include "batch/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

namespace vrk {

int terminal_columns() {
  struct winsize size {};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS"); columns != nullptr) {
    char* end = nullptr;
    const long n = std::strtol(columns, &end, 10);
    if (end != columns && *end == '\0' && n > 0 && n < 10000) return static_cast<int>(n);
  }
  return 80;
}

std::string fitted_line(const std::string& line, int columns) {
  const std::size_t room = columns > 1 ? static_cast<std::size_t>(columns - 1) : 1;
  // The start of each character, the bytes that continue one skipped.
  std::string shown;
  std::size_t count = 0, cut_at = std::string::npos;
  const std::size_t keep = room > 3 ? room - 3 : room;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto b = static_cast<unsigned char>(line[i]);
    const bool continues = (b & 0xC0) == 0x80;
    if (!continues) {
      if (count == keep) cut_at = shown.size();
      if (++count > room) {
        shown.resize(cut_at);
        if (room > 3) shown += "...";
        return shown;
      }
    }
    shown += b < 0x20 || b == 0x7F ? '?' : static_cast<char>(b);
  }
  return shown;
}

}  // namespace vrk
