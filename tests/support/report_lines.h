#pragma once
// The lines of a program's report (vrkexport's standard error), looked at
// one by one.

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace vrk::test {

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline bool has_line(const std::string& text, const std::string& line) {
  const std::vector<std::string> lines = lines_of(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// `text` as a regular expression that matches exactly it.
inline std::string regex_quoted(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// How many lines of `text` match `line` whole.
inline int count_lines(const std::string& text, const std::regex& line) {
  int found = 0;
  for (const std::string& l : lines_of(text)) found += std::regex_match(l, line) ? 1 : 0;
  return found;
}

}  // namespace vrk::test
