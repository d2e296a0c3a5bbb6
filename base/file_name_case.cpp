#include "base/file_name_case.h"

#include <vector>

namespace vrk {
namespace {

// The name with its small Latin and Cyrillic letters as capitals.  A
// Cyrillic letter is a two-byte UTF-8 sequence: U+0430-U+044F (а-я) take
// away 0x20, U+0450-U+045F (ѐ-џ) 0x50.  Bytes of no such letter stay.
std::string capitals(std::string_view name) {
  std::string out(name);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b >= 'a' && b <= 'z') {
      out[i] = static_cast<char>(b - 'a' + 'A');
      continue;
    }
    if ((b != 0xD0 && b != 0xD1) || i + 1 >= out.size()) continue;
    const auto n = static_cast<unsigned char>(out[i + 1]);
    if ((n & 0xC0) != 0x80) continue;
    // For "я" (D1 8F) this gives 0x44F, less 0x20 is 0x42F, stored as D0 AF: the lead byte can
    // change too, so both are rewritten.
    char32_t c = (static_cast<char32_t>(b & 0x1F) << 6) | (n & 0x3F);
    if (c >= 0x0430 && c <= 0x044F) c -= 0x20;
    else if (c >= 0x0450 && c <= 0x045F) c -= 0x50;
    out[i] = static_cast<char>(0xC0 | (c >> 6));
    out[i + 1] = static_cast<char>(0x80 | (c & 0x3F));
    ++i;
  }
  return out;
}

}  // namespace

bool same_name_any_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && capitals(a) == capitals(b);
}

Status find_file_any_case(FileSystem& files, std::string_view wanted, std::string& found, AnyCaseMatches matches) {
  found.clear();
  const std::size_t slash = wanted.rfind('/');
  const std::string_view directory = wanted.substr(0, slash == std::string_view::npos ? 0 : slash + 1);
  const std::string_view own = wanted.substr(directory.size());
  if (own.empty()) return Status::ok;
  std::vector<std::string> names;
  if (const Status s = files.list_files(directory, names); failed(s)) return s;
  const std::string wanted_capitals = capitals(own);
  const std::string* any_case = nullptr;
  int any_case_count = 0;
  for (const std::string& n : names) {
    if (n == own) {
      found = std::string(directory) + n;
      return Status::ok;
    }
    if (n.size() == own.size() && capitals(n) == wanted_capitals) {
      if (!any_case) any_case = &n;
      ++any_case_count;
    }
  }
  if (any_case && (matches == AnyCaseMatches::first || any_case_count == 1)) found = std::string(directory) + *any_case;
  return Status::ok;
}

}  // namespace vrk
