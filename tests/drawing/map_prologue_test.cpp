/*
 * Checks what begin_map_drawing leaves behind: the sheet and map limits it stores in the settings,
 * and the DXF groups it writes from the header up to the open ENTITIES section with the border.
 * Expected groups are compared after decoding, so order and values count but spacing does not; one
 * test looks at the raw bytes of both encodings instead. Hatch blocks are read back as lists of
 * lines through block_lines. Each run gets fresh settings, so the tests share no state.
 */
#include "drawing/map_prologue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/dxf_drawing.h"

namespace vrk::test {
namespace {

// Runs the prologue on one fixed map and drops the settings, so only the groups reach the caller.
// The map is the first case of the layout test, whose sheet (2, -36)-(280, 152) therefore
// reappears in the header groups expected below.
std::vector<DxfGroup> prologue_groups(int hatch_flag, float cell_width = 4, float cell_height = 2) {
  return draw_groups([&](DxfWriter& w) {
    DrawingSettings s;
    return begin_map_drawing(w, s, hatch_flag, cell_width, cell_height, 30, 40, 130, 90);
  });
}

TEST(MapPrologue, LaysTheSheetOutAroundTheMap) {
  struct Case {
    float left, bottom, right, top;
    float sheet_left, sheet_bottom, sheet_right, sheet_top;
  } const cases[] = {
      // Narrow and low: the sheet is at least 250 wide and exactly 188 high.
      {30, 40, 130, 90, 2, -36, 280, 152},
      // 300 x 200: 453 x 287.
      {0, 0, 300, 200, -28, -25, 425, 262},
      // A map of 112 mm has the sheet 25 below it, one of 111 mm gets 188.
      {0, 0, 300, 112, -28, -25, 425, 174},
      {0, 0, 300, 111, -28, -15, 425, 173},
  };
  // In all cases the left edge is map left - 28 and the top is map top + 62. The right edge is the
  // larger of map right + 125 and map left + 250: 255 against 280 in the first case, 425 against
  // 250 in the others. The bottom is the lower of map bottom - 25 and sheet top - 188: 15 against
  // -36 in the first case, -25 against 74 in the second.
  for (const Case& c : cases) {
    DrawingSettings s;
    std::vector<DxfGroup> g = draw_groups([&](DxfWriter& w) {
      return begin_map_drawing(w, s, 0, 1, 1, c.left, c.bottom, c.right, c.top);
    });
    SCOPED_TRACE(c.right);
    EXPECT_EQ(s.sheet_left, c.sheet_left);
    EXPECT_EQ(s.sheet_bottom, c.sheet_bottom);
    EXPECT_EQ(s.sheet_right, c.sheet_right);
    EXPECT_EQ(s.sheet_top, c.sheet_top);
    EXPECT_EQ(s.map_left, c.left);
    EXPECT_EQ(s.map_bottom, c.bottom);
    EXPECT_EQ(s.map_right, c.right);
    EXPECT_EQ(s.map_top, c.top);
    // The limits reach 7 mm below the sheet, for the signature line.
    EXPECT_EQ(header_variable(g, "$LIMMIN"),
              (std::vector<DxfGroup>{real(10, c.sheet_left), real(20, c.sheet_bottom - 7)}));
    EXPECT_EQ(header_variable(g, "$EXTMAX"), (std::vector<DxfGroup>{real(10, c.sheet_right), real(20, c.sheet_top)}));

    // The border is the first entity, on BOR.
    std::vector<DxfEntity> e = dxf_entities(g);
    // The count is fatal on mismatch because the next lines index into the list. The start of the
    // first line and the end of the second are opposite corners, so together they tie down all
    // four sheet limits.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].layer(), "BOR");
    EXPECT_EQ(e[0].real(10), c.sheet_left);
    EXPECT_EQ(e[0].real(20), c.sheet_bottom);
    EXPECT_EQ(e[1].real(11), c.sheet_right);
    EXPECT_EQ(e[1].real(21), c.sheet_top);
  }
}

TEST(MapPrologue, WritesHeaderAndTablesInTheirFixedOrder) {
  // From DASHED31 to DASHDOT1 the elements are fractions of 4.25: two halves, then 1/4 and 3/4,
  // then 3/4 and 1/4, then thirds. The third is divided in float because groups are compared
  // exactly and a double quotient would differ in its last digits. In group 49 a positive length
  // is a dash, a negative one a gap and 0 a dot.
  const float l = 4.25f;
  const float third = l / 3;
  std::vector<DxfGroup> want = {
      text(0, "SECTION"), text(2, "HEADER"),
      text(9, "$LIMMIN"), real(10, 2), real(20, -43),
      text(9, "$LIMMAX"), real(10, 280), real(20, 152),
      text(9, "$EXTMAX"), real(10, 280), real(20, 152),
      text(9, "$EXTMIN"), real(10, 2), real(20, -43),
      text(0, "ENDSEC"),
      text(0, "SECTION"), text(2, "TABLES"),
      text(0, "TABLE"), text(2, "LTYPE"), integer(70, 12),
      text(0, "LTYPE"), text(2, "CONTINUOUS"), integer(70, 0), text(3, "Solid line"), integer(72, 65),
      integer(73, 0), real(40, 0),
      text(0, "LTYPE"), text(2, "DASHED"), integer(70, 0), text(3, "Long dashes"), integer(72, 65),
      integer(73, 2), real(40, 4), real(49, 2.5), real(49, -1.5),
      text(0, "LTYPE"), text(2, "DASHED31"), integer(70, 0), text(3, "Rare dashes"), integer(72, 65),
      integer(73, 2), real(40, 4.25), real(49, 2.125), real(49, -2.125),
      text(0, "LTYPE"), text(2, "DASHED21"), integer(70, 0), text(3, "Short dashes"), integer(72, 65),
      integer(73, 2), real(40, 4.25), real(49, 1.0625), real(49, -3.1875),
      text(0, "LTYPE"), text(2, "DASHED11"), integer(70, 0), text(3, "Very long dashes"), integer(72, 65),
      integer(73, 2), real(40, 4.25), real(49, 3.1875), real(49, -1.0625),
      text(0, "LTYPE"), text(2, "DASHDOT1"), integer(70, 0), text(3, "Dashdot line"), integer(72, 65),
      integer(73, 4), real(40, 4.25), real(49, third), real(49, -third), real(49, 0), real(49, -third),
      // Only DOT1 has its flag before its name; its three elements are gaps.
      text(0, "LTYPE"), integer(70, 0), text(2, "DOT1"), text(3, "Dotted"), integer(72, 65),
      integer(73, 3), real(40, 4.25), real(49, -2.125), real(49, -2.125), real(49, -0.5),
      text(0, "ENDTAB"),
      text(0, "TABLE"), text(2, "LAYER"), integer(70, 14),
  };
  // A negative colour in group 62 means that the layer is switched off, as for HAT1, DLA, ISO3 and
  // FAC2; losing the sign would make it visible. GRI is the one dashed layer, and lines on it
  // marked BYLAYER take that type over.
  const struct {
    const char* name;
    int colour;
    const char* type;
  } layers[] = {{"HAT", 1, "CONTINUOUS"},  {"HAT1", -1, "CONTINUOUS"}, {"DL", 7, "CONTINUOUS"},
                {"DLA", -7, "CONTINUOUS"}, {"ISO3", -7, "CONTINUOUS"}, {"ISON", 7, "CONTINUOUS"},
                {"BOR", 7, "CONTINUOUS"},  {"GRI", 7, "DASHED"},       {"FAC", 3, "CONTINUOUS"},
                {"FAC2", -3, "CONTINUOUS"}, {"ISO1", 5, "CONTINUOUS"}, {"ISO2", 5, "CONTINUOUS"}};
  for (const auto& layer : layers) {
    want.insert(want.end(), {text(0, "LAYER"), text(2, layer.name), integer(70, 14), integer(62, layer.colour),
                             text(6, layer.type)});
  }
  want.insert(want.end(), {text(0, "ENDTAB"), text(0, "TABLE"), text(2, "STYLE"), text(0, "STYLE"),
                           text(2, "STANDARD"), integer(70, 2), real(40, 0), real(41, 1), real(50, 0), integer(71, 0),
                           real(42, 0.402121f), text(3, "russ"), text(0, "ENDTAB"), text(0, "ENDSEC"),
                           text(0, "SECTION"), text(2, "BLOCKS")});

  // Both flag values must give the same beginning; the list stops just inside BLOCKS, where they
  // part. The fatal size check keeps the end iterator inside a result that is too short.
  for (int hatch_flag : {1, 0}) {
    std::vector<DxfGroup> g = prologue_groups(hatch_flag);
    ASSERT_GE(g.size(), want.size());
    EXPECT_EQ(std::vector<DxfGroup>(g.begin(), g.begin() + static_cast<long>(want.size())), want)
        << "hatch_flag " << hatch_flag;
  }
}

TEST(MapPrologue, HatchFlagOneWritesTwentyHatchBlocksBeforeThePointSymbol) {
  std::vector<std::string> names;
  for (const DxfEntity& b : select(dxf_section(prologue_groups(1), "BLOCKS"), "BLOCK")) names.push_back(b.text(2));
  EXPECT_EQ(names, (std::vector<std::string>{"HAS10", "HAS09", "HAS08", "HAS07", "HAS06", "HAS05", "HAS04",
                                             "HAS03", "HAS02", "HAS01", "HAS110", "HAS109", "HAS108", "HAS107",
                                             "HAS106", "HAS105", "HAS104", "HAS103", "HAS102", "HAS101",
                                             "PROBA"}));
}

TEST(MapPrologue, WithoutHatchBlocksOnlyThePointSymbolFollowsAndEntitiesOpen) {
  std::vector<DxfGroup> g = prologue_groups(0);
  // The range includes its opening group and stops before (2, ENTITIES), which is why the expected
  // list ends with a bare SECTION.
  std::vector<DxfGroup> blocks = groups_between(g, text(2, "BLOCKS"), text(2, "ENTITIES"));
  EXPECT_EQ(blocks, (std::vector<DxfGroup>{
                        text(2, "BLOCKS"),
                        text(0, "BLOCK"), text(2, "PROBA"), integer(70, 2), real(10, 0), real(20, 0),
                        text(0, "CIRCLE"), text(8, "0"), real(10, 0), real(20, 0), real(40, 0.4f),
                        text(0, "CIRCLE"), text(8, "0"), real(10, 0), real(20, 0), real(40, 0.3f),
                        text(0, "CIRCLE"), text(8, "0"), real(10, 0), real(20, 0), real(40, 0.2f),
                        text(0, "ENDBLK"), text(0, "ENDSEC"), text(0, "SECTION"),
                    }));
}

// One LINE entity, reduced to what the hatch tests compare. Exact equality works for the chosen
// cells because quarters of 15, 8, 4 and 2 have exact binary values.
struct Line {
  double x1, y1, x2, y2;
  std::string type;
  int colour;
  friend bool operator==(const Line&, const Line&) = default;
};
std::ostream& operator<<(std::ostream& o, const Line& l) {
  return o << "(" << l.x1 << "," << l.y1 << ")-(" << l.x2 << "," << l.y2 << ") " << l.type << " " << l.colour;
}

// The lines of block `name`, which must all be on layer 0.
std::vector<Line> block_lines(const std::vector<DxfGroup>& g, const std::string& name) {
  std::vector<Line> out;
  bool inside = false;
  for (const DxfEntity& e : dxf_section(g, "BLOCKS")) {
    // Each BLOCK turns collecting on or off by its name, so ENDBLK needs no handling. An unknown
    // name gives an empty list, which then fails in the caller.
    if (e.type == "BLOCK") inside = e.text(2) == name;
    if (!inside || e.type != "LINE") continue;
    EXPECT_EQ(e.layer(), "0");
    EXPECT_EQ(e.codes(), (std::vector<int>{8, 6, 62, 10, 20, 11, 21}));
    out.push_back({e.real(10), e.real(20), e.real(11), e.real(21), e.text(6), static_cast<int>(e.integer(62))});
  }
  return out;
}

TEST(MapPrologue, CrossedLegendBlockHasBothDiagonalFamilies) {
  // HAS110: 15 x 8, quarter steps 3.75 and 2.
  const std::string c = "CONTINUOUS", d = "DASHED11";
  // The seven rising lines come first: the diagonal, three from the bottom edge and three from the
  // left edge, all with slope 8/15, such as 6 up over 11.25 from (3.75, 0). The seven falling
  // lines follow with their own line type.
  EXPECT_EQ(block_lines(prologue_groups(1), "HAS110"),
            (std::vector<Line>{{0, 0, 15, 8, c, 1},       {3.75, 0, 15, 6, c, 1},   {7.5, 0, 15, 4, c, 1},
                               {11.25, 0, 15, 2, c, 1},   {0, 2, 11.25, 8, c, 1},   {0, 4, 7.5, 8, c, 1},
                               {0, 6, 3.75, 8, c, 1},     {0, 8, 15, 0, d, 1},      {3.75, 0, 0, 2, d, 1},
                               {7.5, 0, 0, 4, d, 1},      {11.25, 0, 0, 6, d, 1},   {3.75, 8, 15, 2, d, 1},
                               {7.5, 8, 15, 4, d, 1},     {11.25, 8, 15, 6, d, 1}}));
}

TEST(MapPrologue, CellBlocksAreDrawnToTheCellSize) {
  // HAS07 at a 4 x 2 cell: lines A (1, 3, 6) in colour 1, lines B in 2.
  const std::string t = "DASHED31";
  EXPECT_EQ(block_lines(prologue_groups(1, 4, 2), "HAS07"),
            (std::vector<Line>{{0, 0, 4, 2, t, 1},
                               {1, 0, 4, 1.5, t, 2},
                               {2, 0, 4, 1, t, 1},
                               {3, 0, 4, 0.5, t, 2},
                               {0, 0.5, 3, 2, t, 2},
                               {0, 1, 2, 2, t, 1},
                               {0, 1.5, 1, 2, t, 2}}));
}

TEST(MapPrologue, EveryClassHasItsOwnLookAtBothSizes) {
  // One row per class k, with the type and colour of the A and B lines. The last number is the
  // colour of a second family of lines, or 0 where the class has none, so it also decides between
  // 14 and 7 lines.
  const struct {
    int k;
    const char* a;
    const char* b;
    int colour_a, colour_b, crossing;
  } looks[] = {
      {10, "CONTINUOUS", "CONTINUOUS", 1, 1, 1}, {9, "CONTINUOUS", "CONTINUOUS", 1, 1, 0},
      {8, "DASHDOT1", "DASHED21", 1, 1, 0},      {7, "DASHED31", "DASHED31", 1, 2, 0},
      {6, "DASHED11", "DASHED21", 2, 1, 0},      {5, "DASHED11", "DASHED21", 2, 5, 0},
      {4, "DASHED31", "DASHED31", 5, 2, 0},      {3, "DASHDOT1", "DASHED21", 5, 5, 0},
      {2, "CONTINUOUS", "CONTINUOUS", 5, 5, 0},  {1, "CONTINUOUS", "CONTINUOUS", 5, 5, 5},
  };
  std::vector<DxfGroup> g = prologue_groups(1, 6, 3);
  for (const auto& look : looks) {
    // Class 7 gives HAS07 and HAS107, class 10 gives HAS10 and HAS110. The longest name has six
    // characters, so eight bytes leave room for the terminator.
    char cell[8], legend[8];
    std::snprintf(cell, sizeof cell, "HAS%02d", look.k);
    std::snprintf(legend, sizeof legend, "HAS1%02d", look.k);
    for (const char* name : {cell, legend}) {
      SCOPED_TRACE(name);
      std::vector<Line> lines = block_lines(g, name);
      ASSERT_EQ(lines.size(), look.crossing ? 14u : 7u);
      const bool kind_a[7] = {true, false, true, false, false, true, false};
      for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(lines[i].type, kind_a[i] ? look.a : look.b) << i;
        EXPECT_EQ(lines[i].colour, kind_a[i] ? look.colour_a : look.colour_b) << i;
      }
      for (std::size_t i = 7; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].type, "DASHED11");
        EXPECT_EQ(lines[i].colour, look.crossing);
      }
      // The first line runs corner to corner of the block's cell.
      const bool is_legend = std::string(name).size() == 6;
      EXPECT_EQ(lines[0], (Line{0, 0, is_legend ? 15.0 : 6.0, is_legend ? 8.0 : 3.0, look.a, look.colour_a}));
    }
  }
}

TEST(MapPrologue, AsciiFileStartsWithTheFirstGroupAndBinaryWithTheSentinel) {
  auto step = [](DxfWriter& w) {
    DrawingSettings s;
    return begin_map_drawing(w, s, 1, 4, 2, 30, 40, 130, 90);
  };
  std::vector<std::uint8_t> ascii = draw_bytes(step, false);
  // Group codes are right-aligned to three characters and these lines end in CR LF, which makes 5
  // + 9 + 5 = 19 bytes.
  EXPECT_EQ(std::string(ascii.begin(), ascii.begin() + 19), std::string("  0\r\nSECTION\r\n  2\r\n"));
  // The lengths of DASHDOT1 in the 15-character real: 4.25 / 3.
  const std::string dashdot = "\r\n 49\r\n    1.41667    \r\n 49\r\n   -1.41667    \r\n";
  EXPECT_NE(std::string(ascii.begin(), ascii.end()).find(dashdot), std::string::npos);
  std::vector<std::uint8_t> binary = draw_bytes(step, true);
  // The sentinel ends in a zero byte, so its length is given outright; a string built from the
  // bare literal would stop before that byte.
  EXPECT_EQ(std::string(binary.begin(), binary.begin() + 22), std::string("AutoCAD Binary DXF\r\n\x1a\0", 22));
  EXPECT_EQ(decode_dxf(ascii).groups.size(), decode_dxf(binary).groups.size());
}

TEST(MapPrologue, StopsAtTheFirstFailedWriteWithoutTheBorder) {
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    expect_stops_at_failures(
        [](DxfWriter& w) {
          // The settings are created inside the step, so a run that broke off hands nothing on to
          // the next. Hatch flag 1 lets failures fall within the hatch blocks too.
          DrawingSettings s;
          return begin_map_drawing(w, s, 1, 4, 2, 30, 40, 130, 90);
        },
        binary, 37);
  }
}

}  // namespace
}  // namespace vrk::test
