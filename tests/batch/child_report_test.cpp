// The notices of a child to its parent: any field crosses whole, and lines
// come out whole however the bytes are cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/child_report.h"

namespace vrk {
namespace {

TEST(ChildReport, AnyFieldCrossesWhole) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {""},
      {"", ""},
      {"block map of a variable"},
      {"2049", "131077", "/tmp/a dir/vrkAb12Cd", "/tmp/a dir/OUT.DXF"},
      {"a\nnew line", "a\ttab", "a \\ backslash", "\\n is not a line end", " lead and trail "},
      {std::string("\x01\xff zero\0byte", 13)},
  };
  for (const std::vector<std::string>& fields : cases) {
    const std::string line = notice_line('T', fields);
    SCOPED_TRACE(line);
    ASSERT_EQ(line.find('\n'), line.size() - 1);
    char what = 0;
    std::vector<std::string> back;
    ASSERT_TRUE(read_notice(std::string_view(line).substr(0, line.size() - 1), what, back));
    EXPECT_EQ(what, 'T');
    EXPECT_EQ(back, fields);
  }
}

TEST(ChildReport, WhatIsNoNoticeIsRefused) {
  char what = 0;
  std::vector<std::string> fields;
  for (const char* line : {"", "TX", "T a\\", "T a\\x"}) EXPECT_FALSE(read_notice(line, what, fields)) << line;
}

TEST(ChildReport, LinesComeOutWholeHoweverTheBytesAreCut) {
  const std::string bytes = notice_line('K', {"point map"}) + notice_line('R', {}) + notice_line('D', {"123"});
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    NoticeLines lines;
    std::vector<std::string> got;
    std::string line;
    lines.take(std::string_view(bytes).substr(0, cut));
    while (lines.next(line)) got.push_back(line);
    lines.take(std::string_view(bytes).substr(cut));
    while (lines.next(line)) got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"K point\\smap", "R", "D 123"})) << cut;
  }
}

}  // namespace
}  // namespace vrk
