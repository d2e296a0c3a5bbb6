/*
 * Checks text of a fixed length: it is cut or padded with blanks when assigned, and its trailing
 * blanks do not count in comparisons. The free function that strips blanks at both ends is checked
 * too.
 */
#include "base/fixed_text.h"

#include <type_traits>

#include <gtest/gtest.h>

namespace vrk {
namespace {

// Holds so that the text can be copied byte by byte, as part of a larger record for instance.
static_assert(std::is_trivially_copyable_v<FixedText<8>>);

TEST(FixedText, CutsAndPads) {
  FixedText<4> t("ab");
  EXPECT_EQ(t.view(), "ab  ");
  EXPECT_EQ(t.trimmed(), "ab");
  t.assign("abcdef");
  EXPECT_EQ(t.view(), "abcd");
  // Without a value the text is all blanks, not zero bytes.
  EXPECT_EQ(FixedText<3>().view(), "   ");
  EXPECT_TRUE(FixedText<3>().is_blank());
}

TEST(FixedText, ComparisonIgnoresTrailingBlanks) {
  // The lengths 8 and 13 differ; both sides come down to the six letters before comparing.
  EXPECT_TRUE(FixedText<8>("WALKER") == FixedText<13>("WALKER   "));
  EXPECT_TRUE(FixedText<8>("WALKER") == std::string_view("WALKER"));
  EXPECT_FALSE(FixedText<8>(" WALKER") == std::string_view("WALKER"));
  EXPECT_FALSE(FixedText<8>("WALK") == std::string_view("WALKER"));
}

TEST(FixedText, TrimmedKeepsLeadingAndInnerBlanks) {
  FixedText<10> t(" a b");
  EXPECT_EQ(t.trimmed(), " a b");
  // The leading and the inner blank count, the six blanks of padding do not.
  EXPECT_EQ(t.trimmed_length(), 4u);
}

TEST(FixedText, WithoutBlanksAroundKeepsInnerBlanksOnly) {
  // Being a static_assert, this also requires the function to work at compile time.
  static_assert(without_blanks_around("   12.5") == "12.5");  // a right-justified number
  EXPECT_EQ(without_blanks_around(FixedText<22>(" /home/data ").view()), "/home/data");
  EXPECT_EQ(without_blanks_around(" 1 : 25 000 "), "1 : 25 000");
  EXPECT_EQ(without_blanks_around("     "), "");
  EXPECT_EQ(without_blanks_around(""), "");
}

}  // namespace
}  // namespace vrk
