#include "tools/help_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "tests/support/status_printer.h"

namespace vrk {
namespace {

// Reads a signed value, so the bytes FF FF of an unused index entry come out as -1. The caller
// makes sure that two bytes exist at the offset.
int field(const std::vector<std::uint8_t>& b, std::size_t at) { return decode_i16(b.data() + at); }

// Record 24 covers bytes 966 to 1007. The file must reach to n * 42, which the callers establish
// by checking its size first.
std::string record(const std::vector<std::uint8_t>& b, int n) {
  return std::string(b.begin() + (n - 1) * 42, b.begin() + n * 42);
}

TEST(HelpCompiler, IndexThenFortyTwoCharacterLinesInCodePage866) {
  const std::string source =
      "# remark before the topics\n"
      "\n"
      "@topic 5 the first topic\n"
      "  First line\n"
      "# a remark inside is no line\n"
      "\n"
      "Да, нет.\r\n"
      "\n"
      "\n"
      "@topic 21\n"
      "only line\n";
  std::vector<std::uint8_t> file;
  std::string error;
  ASSERT_EQ(compile_help_source(source, file, error), Status::ok) << error;

  // Topic 5: records 24 to 26 (the blank line between stays, the trailing
  // ones go); topic 21: record 27.
  ASSERT_EQ(file.size(), 966u + 4 * 42);
  // Low byte first: topic 5 starts at record 24 with 3 lines, so topic 21 starts at record 27 with
  // 1 line.
  const std::vector<std::uint8_t> first_entries = {5, 0, 24, 0, 3, 0, 21, 0, 27, 0, 1, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 12), first_entries);
  for (std::size_t at = 12; at < 966; at += 6) {
    EXPECT_EQ(field(file, at), -1) << "entry at " << at;
    EXPECT_EQ(field(file, at + 2), 0);
    EXPECT_EQ(field(file, at + 4), 0);
  }
  EXPECT_EQ(record(file, 24), "  First line" + std::string(30, ' '));
  EXPECT_EQ(record(file, 25), std::string(42, ' '));
  // Padding counts characters after the conversion: the 13 bytes of UTF-8 become 8, and 34 blanks
  // fill up the 42. The carriage return is gone.
  EXPECT_EQ(record(file, 26), "\x84\xA0, \xAD\xA5\xE2." + std::string(34, ' '));
  EXPECT_EQ(record(file, 27), "only line" + std::string(33, ' '));
}

TEST(HelpCompiler, RefusesWhatTheWindowCannotShow) {
  struct Case {
    const char* source;
    const char* error;
  };
  // The first source has a line of exactly 42 characters, which passes, before the one of 43 that
  // is refused.
  const Case cases[] = {
      {"@topic 1\n" "123456789012345678901234567890123456789012\n" "1234567890123456789012345678901234567890123\n",
       "line 3: longer than 42 characters"},
      {"@topic 1\nx\n@topic 1\n", "line 3: topic 1 is given twice"},
      {"text\n@topic 1\n", "line 1: text before the first \"@topic\""},
      {"@topic 1\na\tb\n", "line 2: a character that the help window cannot show"},
      {"@topic 1\n\xE2\x82\xAC\n", "line 2: a character that the help window cannot show"},  // the euro sign
      {"@topic one\n", "line 1: \"@topic\" needs a topic number from 0 to 32767"},
      {"@topic 40000\n", "line 1: \"@topic\" needs a topic number from 0 to 32767"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> file;
    std::string error;
    EXPECT_EQ(compile_help_source(c.source, file, error), Status::failed) << c.source;
    EXPECT_EQ(error, c.error) << c.source;
  }
  std::string many;
  // One topic more than the 966 / 6 = 161 entries that the index can hold.
  for (int t = 1; t <= 162; ++t) many += "@topic " + std::to_string(t) + "\nx\n";
  std::vector<std::uint8_t> file;
  std::string error;
  EXPECT_EQ(compile_help_source(many, file, error), Status::failed);
}

// The help file built next to the programs holds a text for every topic
// that a screen selects.
TEST(HelpCompiler, BuiltHelpFileHoldsEveryScreensTopic) {
  std::ifstream in(VRK_HELP_FILE, std::ios::binary);
  ASSERT_TRUE(in);
  std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GE(file.size(), 966u);
  ASSERT_EQ((file.size() - 966) % 42, 0u);

  std::set<int> topics;
  int next_record = 24;
  for (std::size_t at = 0; at < 966; at += 6) {
    if (field(file, at) == -1) continue;
    topics.insert(field(file, at));
    EXPECT_EQ(field(file, at + 2), next_record) << "topic " << field(file, at);
    EXPECT_GE(field(file, at + 4), 5) << "topic " << field(file, at);
    next_record += field(file, at + 4);
  }
  EXPECT_EQ(static_cast<std::size_t>(next_record - 1) * 42, file.size());
  for (int t : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 21, 22, 51, 55}) EXPECT_TRUE(topics.count(t)) << "topic " << t;
}

}  // namespace
}  // namespace vrk
