// The fixed sections of profile drawings and the sheet around the plot area.

#include "profile/profile_prologue.h"

#include <gtest/gtest.h>

#include "tests/support/dxf_drawing.h"

namespace vrk {
namespace {

using namespace vrk::test;
using G = std::vector<DxfGroup>;
using namespace std::string_literals;

// Appends more to the end of to, keeping its order. The two must be different vectors, because
// inserting a vector's own range into itself is undefined.
void add(G& to, const G& more) { to.insert(to.end(), more.begin(), more.end()); }

// Builds one LAYER record. The colour goes into group 62 with its sign, since DXF uses a negative
// colour for a layer that is switched off; DLA and FAC2 below depend on that.
G layer(const char* name, int colour, const char* line_type) {
  return {text(0, "LAYER"), text(2, name), integer(70, 14), integer(62, colour), text(6, line_type)};
}

// The groups of a profile prologue with these limits, as the drawings carry
// them.
G expected_prologue(float xmin, float ymin, float xmax, float ymax) {
  // The result is compared as a vector, so group order counts as much as values. $EXTMAX comes
  // before $EXTMIN, and DOT has its description ahead of group 70 while the other three line types
  // have it after. Sorting these entries into a uniform order would break the comparison.
  G g{text(0, "SECTION"), text(2, "HEADER"),                                //
      text(9, "$LIMMIN"), real(10, xmin), real(20, ymin),                   //
      text(9, "$LIMMAX"), real(10, xmax), real(20, ymax),                   //
      text(9, "$EXTMAX"), real(10, xmax), real(20, ymax),                   //
      text(9, "$EXTMIN"), real(10, xmin), real(20, ymin),                   //
      text(0, "ENDSEC"),                                                    //
      text(0, "SECTION"), text(2, "TABLES"),                                //
      text(0, "TABLE"),   text(2, "LTYPE"),  integer(70, 12),               //
      text(0, "LTYPE"),   text(2, "CONTINUOUS"), integer(70, 0), text(3, "Solid line"), integer(72, 65),
      integer(73, 0),     real(40, 0),                                       //
      text(0, "LTYPE"),   text(2, "DASHED"), integer(70, 0), text(3, "Long dashes"), integer(72, 65),
      integer(73, 2),     real(40, 4), real(49, 2.5), real(49, -1.5),        //
      text(0, "LTYPE"),   text(2, "DASHED1"), integer(70, 0), text(3, "Short dashes"), integer(72, 65),
      integer(73, 2),     real(40, 3), real(49, 1.5), real(49, -1.5),        //
      text(0, "LTYPE"),   text(2, "DOT"), text(3, "Dotted"), integer(70, 0), integer(72, 65),
      integer(73, 3),     real(40, 1), real(49, -0.5), real(49, 0), real(49, -0.5),  //
      text(0, "ENDTAB"),                                                     //
      text(0, "TABLE"),   text(2, "LAYER"), integer(70, 14)};
  add(g, layer("HAT", 1, "CONTINUOUS"));
  add(g, layer("DL", 7, "CONTINUOUS"));
  add(g, layer("DLA", -7, "CONTINUOUS"));
  add(g, layer("BOR", 7, "CONTINUOUS"));
  add(g, layer("GRI", 7, "DASHED"));
  add(g, layer("FAC", 3, "CONTINUOUS"));
  add(g, layer("FAC2", -3, "CONTINUOUS"));
  add(g, layer("FAC1", 1, "CONTINUOUS"));
  // The list ends inside ENTITIES, with no ENDSEC after it, so a caller's entities can follow
  // directly.
  add(g, {text(0, "ENDTAB"),                                                //
          text(0, "TABLE"), text(2, "STYLE"),                               //
          text(0, "STYLE"), text(2, "STANDARD"), integer(70, 2), real(40, 0), real(41, 1), real(50, 0),
          integer(71, 0), real(42, 0.402121f), text(3, "russ"),             //
          text(0, "ENDTAB"), text(0, "ENDSEC"),                             //
          text(0, "SECTION"), text(2, "BLOCKS"), text(0, "ENDSEC"),         //
          text(0, "SECTION"), text(2, "ENTITIES")});
  return g;
}

TEST(ProfilePrologue, GroupsFromTheHeaderToTheOpenEntities) {
  // The four limits all differ, so swapping any two of them in the writer shows up as a mismatch.
  EXPECT_EQ(draw_groups([](DxfWriter& w) { return write_profile_prologue(w, -8, -22, 270, 145); }),
            expected_prologue(-8, -22, 270, 145));
}

TEST(ProfilePrologue, AsciiAndBinaryStarts) {
  auto step = [](DxfWriter& w) { return write_profile_prologue(w, 0, 0, 1, 1); };
  std::vector<std::uint8_t> ascii = draw_bytes(step, false);
  // 14 bytes are three for the right-aligned group code, two for CR LF, seven for SECTION and two
  // for the closing CR LF.
  EXPECT_EQ(std::string(ascii.begin(), ascii.begin() + 14), "  0\r\nSECTION\r\n");
  std::vector<std::uint8_t> bin = draw_bytes(step, true);
  // 31 bytes are the 22-byte binary sentinel, one byte for group code 0, then SECTION with its
  // terminating zero. The s suffix is needed because a plain C string would end at the first
  // embedded zero.
  EXPECT_EQ(std::string(bin.begin(), bin.begin() + 31), "AutoCAD Binary DXF\r\n\x1a\x00\x00SECTION\x00"s);
  // Every ASCII group keeps the fixed layout and says the same as the binary one.
  DxfDecoded a = decode_dxf(ascii);
  // Asserted rather than expected, so that a failed decode reports its error instead of a long
  // group mismatch.
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.groups, expected_prologue(0, 0, 1, 1));
}

struct SheetCase {
  float left, right, bottom, top;
  float sheet_left, sheet_right, sheet_bottom, sheet_top;
};

TEST(ProfileDrawing, SheetAroundThePlotArea) {
  // The expected edges follow from the plot area: left is 28 less, top is 45 more, and right is
  // the larger of right + 125 and left + 250. In the first row 120 + 125 = 245 is below 20 + 250 =
  // 270, so 270 holds. Bottom is 27 less, or 77 less when the plot area is under 60 high: the
  // second row is 40 high and gives -77, the third is exactly 60 and gives -27.
  const SheetCase cases[] = {
      {20, 120, 10, 100, -8, 270, -17, 145},  // short profile: the sheet is 250 wide
      {0, 300, 0, 40, -28, 425, -77, 85},     // low plot area: 50 more below
      {0, 125, 0, 60, -28, 250, -27, 105},    // exactly 250 wide, exactly 60 high
  };
  for (const SheetCase& c : cases) {
    DrawingSettings s;
    s.units_per_mm = 7;  // not the prologue's to touch
    G groups = draw_groups([&](DxfWriter& w) { return begin_profile_drawing(w, s, c.left, c.right, c.bottom, c.top); });
    SCOPED_TRACE(::testing::Message() << "plot " << c.left << " " << c.right << " " << c.bottom << " " << c.top);
    EXPECT_EQ(s.map_left, c.left);
    EXPECT_EQ(s.map_right, c.right);
    EXPECT_EQ(s.map_bottom, c.bottom);
    EXPECT_EQ(s.map_top, c.top);
    EXPECT_EQ(s.sheet_left, c.sheet_left);
    EXPECT_EQ(s.sheet_right, c.sheet_right);
    EXPECT_EQ(s.sheet_bottom, c.sheet_bottom);
    EXPECT_EQ(s.sheet_top, c.sheet_top);
    EXPECT_EQ(s.units_per_mm, 7);

    // The drawing's lower limit lies 5 below the sheet's bottom edge, so the first case has -17 -
    // 5 = -22.
    G expected = expected_prologue(c.sheet_left, c.sheet_bottom - 5, c.sheet_right, c.sheet_top);
    // Cutting at the smaller size keeps the range inside groups; output that is too short then
    // compares unequal.
    EXPECT_EQ(G(groups.begin(), groups.begin() + std::min(groups.size(), expected.size())), expected);
    std::vector<DxfEntity> border = dxf_entities(groups);
    ASSERT_EQ(count(border, "LINE", "BOR"), 4u);
    // Together with the count above, this shows that nothing but the four border lines was drawn.
    ASSERT_EQ(border.size(), 4u);
    // The first line's start and the second line's end are opposite corners, bottom left and top
    // right, which fixes the rectangle's extent and its drawing order.
    EXPECT_EQ(border[0].real(10), c.sheet_left);
    EXPECT_EQ(border[0].real(20), c.sheet_bottom);
    EXPECT_EQ(border[1].real(11), c.sheet_right);
    EXPECT_EQ(border[1].real(21), c.sheet_top);
  }
}

TEST(ProfileDrawing, StopsAtTheFirstRefusedWrite) {
  // Covers the border too: after a failed prologue no line follows.
  DrawStep begin = [](DxfWriter& w) {
    // The settings are local to the step, so each repetition starts from the same state.
    DrawingSettings s;
    return begin_profile_drawing(w, s, 20, 120, 10, 100);
  };
  for (bool bin : {false, true}) expect_stops_at_failures(begin, bin);
}

}  // namespace
}  // namespace vrk
