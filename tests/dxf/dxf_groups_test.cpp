// The decoder that every drawing test reads its groups with must refuse a
// malformed file rather than read something into it.

#include "tests/support/dxf_groups.h"

#include <gtest/gtest.h>

namespace vrk::test {
namespace {

using namespace std::string_literals;

TEST(DxfDecoder, ReadsBothEncodingsToTheSameGroups) {
  const std::string ascii = "  0\r\nLINE\r\n  8\r\nFAC\r\n 10\r\n    2.50000    \r\n 62\r\n    -7\r\n"s;
  const std::string binary =
      "AutoCAD Binary DXF\r\n\x1a\x00"s + "\x00LINE\x00\x08" "FAC\x00"s + "\x0a\x00\x00\x00\x00\x00\x00\x04\x40"s +
      "\x3e\xf9\xff"s;
  const std::vector<DxfGroup> expected{text(0, "LINE"), text(8, "FAC"), real(10, 2.5), integer(62, -7)};
  for (bool bin : {false, true}) {
    DxfDecoded d = decode_dxf(bin ? binary : ascii);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.groups, expected);
    EXPECT_EQ(d.binary, bin);
  }
}

TEST(DxfDecoder, RefusesMalformedFiles) {
  const std::string cases[] = {
      " 0\r\nLINE\r\n"s,                         // code in 2 columns
      "  0\nLINE\n"s,                            // LF line ends
      "  0\r\nLINE"s,                            // cut value line
      " 10\r\n   2.50000    \r\n"s,              // real in 14 columns
      " 62\r\n   -7\r\n"s,                       // integer in 5 columns
      " 62\r\n  7.0 \r\n"s,                      // not an integer
      "AutoCAD Binary DXF\r\n\x1a\x00\x00LINE"s,  // text not ended
      "AutoCAD Binary DXF\r\n\x1a\x00\x0a\x00\x00"s,  // cut real
  };
  for (const std::string& bytes : cases) EXPECT_FALSE(decode_dxf(bytes).ok) << ::testing::PrintToString(bytes);
}

TEST(DxfDecoder, FindsEntitiesOfASection) {
  const std::vector<DxfGroup> groups{
      text(0, "SECTION"), text(2, "BLOCKS"), text(0, "BLOCK"), text(8, "0"), text(0, "ENDSEC"),
      text(0, "SECTION"), text(2, "ENTITIES"), text(0, "LINE"), text(8, "BOR"), real(10, 1), real(10, 2),
      text(0, "TEXT"), text(8, "FAC"), text(1, "x"), text(0, "LINE"), text(8, "FAC"), text(0, "ENDSEC"),
      text(0, "EOF")};
  std::vector<DxfEntity> e = dxf_entities(groups);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].real(10, 1), 2);
  EXPECT_EQ(e[0].codes(), (std::vector<int>{8, 10, 10}));
  EXPECT_EQ(count(e, "LINE"), 2u);
  EXPECT_EQ(count(e, "", "FAC"), 2u);
  EXPECT_EQ(select(e, "TEXT")[0].text(1), "x");
  EXPECT_EQ(count_by_layer(e), (std::map<std::string, int>{{"BOR", 1}, {"FAC", 2}}));
  EXPECT_EQ(dxf_section(groups, "BLOCKS").size(), 1u);
  EXPECT_TRUE(dxf_section(groups, "TABLES").empty());
}

}  // namespace
}  // namespace vrk::test
