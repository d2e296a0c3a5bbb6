/*
 * Turns the UTF-8 help text into an index followed by text records of equal length, so that a
 * topic is found from a record number and a line count. Parsing first cuts the source into topics
 * whose lines are already encoded and checked for width; compiling then gives each topic a run of
 * consecutive records and writes the lines in that same order. The first error ends the work with
 * its message in `error`, and the output vector is changed only after the checks have passed.
 */
#include "tools/help_source.h"

#include <charconv>
#include <set>

#include "base/code_page_866.h"
#include "screen/help_file.h"

namespace vrk {
namespace {

constexpr std::string_view kTopicMark = "@topic";

std::string at_line(int line, std::string_view message) {
  return "line " + std::to_string(line) + ": " + std::string(message);
}

// The text of one source line in code page 866.
Status encode_line(std::string_view utf8, int line, std::string& out, std::string& error) {
  out.clear();
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t c = next_utf8(utf8, pos);
    std::uint8_t byte = 0;
    // Control characters would show as pictures in the window.
    if (c < 0x20 || c == 0x7F || c == 0xFFFD || !unicode_to_cp866(c, byte) || byte < 0x20) {
      error = at_line(line, "a character that the help window cannot show");
      return Status::failed;
    }
    out.push_back(static_cast<char>(byte));
  }
  // The width is counted after encoding, one byte a character: 42 Cyrillic letters take 84 bytes
  // in UTF-8 and still fit.
  if (out.size() > kHelpLineWidth) {
    error = at_line(line, "longer than 42 characters");
    return Status::failed;
  }
  return Status::ok;
}

Status parse_topic_mark(std::string_view text, int line, int& topic, std::string& error) {
  // The caller has already found the mark at the start of `text`; without it this would cut away
  // other characters.
  text.remove_prefix(kTopicMark.size());
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), topic);
  // The number must end at a blank or at the end of the line: "@topic 12 Files" gives 12 and the
  // remark stays unread, "@topic 12a" is refused. A number too large for an int is reported
  // through `ec`.
  if (ec != std::errc() || end == text.data() || topic < 0 || topic > 32767 ||
      (end != text.data() + text.size() && *end != ' ')) {
    error = at_line(line, "\"@topic\" needs a topic number from 0 to 32767");
    return Status::failed;
  }
  return Status::ok;
}

}  // namespace

Status parse_help_source(std::string_view source, std::vector<HelpTopicSource>& topics, std::string& error) {
  topics.clear();
  std::set<int> seen;
  int line_number = 0;
  std::size_t pos = 0;
  while (pos < source.size()) {
    std::size_t end = source.find('\n', pos);
    // A last line without a newline still counts; `pos` then passes the end and stops the loop.
    if (end == std::string_view::npos) end = source.size();
    std::string_view text = source.substr(pos, end - pos);
    pos = end + 1;
    ++line_number;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);

    if (text.starts_with(kTopicMark)) {
      int topic = 0;
      if (failed(parse_topic_mark(text, line_number, topic, error))) return Status::failed;
      if (!seen.insert(topic).second) {
        error = at_line(line_number, "topic " + std::to_string(topic) + " is given twice");
        return Status::failed;
      }
      // The new topic becomes the current one: text lines go to `topics.back()` until the next
      // mark.
      topics.push_back(HelpTopicSource{topic, line_number, {}});
      continue;
    }
    if (text.starts_with("#")) continue;
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (topics.empty()) {
      if (text.empty()) continue;
      error = at_line(line_number, "text before the first \"@topic\"");
      return Status::failed;
    }
    std::string encoded;
    if (failed(encode_line(text, line_number, encoded, error))) return Status::failed;
    topics.back().lines.push_back(std::move(encoded));
  }
  for (auto& t : topics) {
    while (!t.lines.empty() && t.lines.back().empty()) t.lines.pop_back();
  }
  // Compiling indexes the table by topic position without a check of its own and relies on this
  // limit.
  if (topics.size() > static_cast<std::size_t>(kHelpIndexEntries)) {
    error = "more than " + std::to_string(kHelpIndexEntries) + " topics";
    return Status::failed;
  }
  return Status::ok;
}

Status compile_help_source(std::string_view source, std::vector<std::uint8_t>& file, std::string& error) {
  std::vector<HelpTopicSource> topics;
  if (failed(parse_help_source(source, topics, error))) return Status::failed;

  HelpIndex index{};
  std::size_t record = kHelpFirstTextRecord;
  for (std::size_t i = 0; i < topics.size(); ++i) {
    const std::size_t count = topics[i].lines.size();
    // Tests the number of the topic's last record: 8 lines from record 32760 end at 32767 and
    // pass, 9 are refused.
    if (record + count - 1 > 32767) {
      error = at_line(topics[i].source_line, "the help file grows past 32767 records");
      return Status::failed;
    }
    index[i].topic = static_cast<std::int16_t>(topics[i].topic);
    index[i].first_line = static_cast<std::int16_t>(record);
    index[i].line_count = static_cast<std::int16_t>(count);
    record += count;
  }

  // The index takes 966 bytes, 23 records of 42, so the text begins on a record boundary.
  file.assign(kHelpIndexBytes, 0);
  encode_help_index(index, file.data());
  for (const auto& t : topics) {
    for (const auto& line : t.lines) {
      file.insert(file.end(), line.begin(), line.end());
      file.insert(file.end(), kHelpLineWidth - line.size(), ' ');
    }
  }
  return Status::ok;
}

}  // namespace vrk
