#include "dxf/memory_sink.h"
#include "profile/profile_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dxf/byte_sink.h"
#include "profile/profile_prologue.h"
#include "tests/profile/profile_test_helpers.h"
#include "tests/support/dxf_drawing.h"
#include "tests/support/status_printer.h"

namespace vrk::test {
namespace {

struct Sheet {
  DrawingSettings s;
  ProfileSheetInputs in;
};

// A sheet around the plot area (x0, MB)-(x1, MT), 10 model units per mm
// along the profile and 2.5 units of the quantity per mm up the axis.
Sheet sheet(float x0, float x1, float mb, float mt, ResultForm form = ResultForm::block_result) {
  Sheet sh;
  MemorySink scratch;
  OutputTarget target;
  DxfWriter w{scratch, target};
  // Called for the map and sheet edges it stores in sh.s; the groups it writes go to scratch and
  // are dropped with it.
  EXPECT_EQ(begin_profile_drawing(w, sh.s, x0, x1, mb, mt), Status::ok);
  // The grid spans the plot area exactly, so distance labels count from x0: with 10 units per mm,
  // a plot area from 0 to 50 is labelled 0.0 at the left and 500.00 at the right.
  sh.s.grid_left = x0;
  sh.s.grid_right = x1;
  sh.s.units_per_mm = 10;
  sh.s.vert_units_per_mm = 2.5f;
  sh.s.scale_text.assign(" Scale 1 : 1000");
  sh.s.arrow_text_1.assign("-150.000");
  sh.s.arrow_text_2.assign("30.000");
  sh.in.form = form;
  sh.in.coord_units.assign("m.");
  sh.in.quantity_units.assign("ppm");
  sh.in.measured_data = 1;
  sh.in.title.assign("Test area. Profile of V.");
  sh.in.subtitle.assign(" Starting point : 1000 , 700");
  sh.in.first_present = 1;
  sh.in.second_present = 1;
  sh.in.third_present = 1;
  sh.in.first_name.assign("V");
  sh.in.second_name.assign("U");
  sh.in.third_name.assign("T");
  sh.in.first_units.assign("ppm");
  sh.in.second_units.assign("%");
  // In the order of the condition rows: first value, first variance, second value, second
  // variance, third value.
  sh.in.thresholds = {500, 0, 12.5f, 0.25f, 2.5f};
  return sh;
}

// Draws the sheet alone, in a minimal section that the decoder can read to its end. The prologue's
// border is left out on purpose: its four lines are on BOR too and would mix with the sheet's own
// lines there.
std::vector<DxfEntity> sheet_entities(const Sheet& sh) {
  return dxf_entities(draw_groups([&](DxfWriter& w) {
    return DxfSequence(w)
        .text(0, "SECTION")
        .text(2, "ENTITIES")
        .then(draw_profile_sheet, sh.s, sh.in)
        .text(0, "ENDSEC")
        .text(0, "EOF")
        .result();
  }));
}

// The grid lines (line type BYLAYER) of the sheet: x of the vertical
// ones, y of the horizontal ones.
void grid_lines(const std::vector<DxfEntity>& e, std::vector<float>& xs, std::vector<float>& ys) {
  for (const DxfEntity& l : select(e, "LINE", "GRI")) {
    // The corner ticks share layer GRI but do not carry this line type, so the check keeps them
    // out of the grid.
    if (l.text(6) != "BYLAYER") continue;
    const Segment s = segment_of(l);
    // Equal x at both ends means a vertical line; anything else is taken as horizontal and
    // recorded by its y.
    if (s.x1 == s.x2) xs.push_back(s.x1);
    else ys.push_back(s.y1);
  }
}

TEST(ProfileSheet, GridAlongTheProfileEvery50mmWithLabels25mmInside) {
  const struct {
    float x0, x1;
    // Lines stand at multiples of 50, and a plot area exactly 50 wide gets none, while 50.5 is
    // enough. A label needs at least 25 mm to both edges: from 20 to 220 the line at 200 is 20 mm
    // from the right edge and stays unlabelled, whereas from 25 to 125 both lines are exactly 25
    // mm inside and keep their labels.
    std::vector<float> lines, labels;
  } cases[] = {
      {20, 220, {50, 100, 150, 200}, {50, 100, 150}},
      {0, 50, {}, {}},
      {0, 50.5f, {0, 50}, {}},
      {-30, 100, {0, 50, 100}, {0, 50}},
      {25, 125, {50, 100}, {50, 100}},
  };
  for (const auto& c : cases) {
    const Sheet sh = sheet(c.x0, c.x1, 0, 20);
    const std::vector<DxfEntity> e = sheet_entities(sh);
    std::vector<float> xs, ys;
    grid_lines(e, xs, ys);
    EXPECT_EQ(xs, c.lines) << c.x0 << " " << c.x1;
    // Labels over the plot area: the grid's, then the corners' at x0, x1.
    std::vector<float> over;
    // These labels are placed by their alignment point, 17 to the right of the line they belong
    // to, so subtracting 17 gives back the line's x. The height filter separates them from the
    // labels below the plot area.
    for (const DxfEntity& t : select(e, "TEXT", "GRI"))
      if (t.real(21) == sh.s.map_top + 4) over.push_back(static_cast<float>(t.real(11)) - 17);
    std::vector<float> want = c.labels;
    want.push_back(c.x0);
    want.push_back(c.x1);
    EXPECT_EQ(over, want) << c.x0 << " " << c.x1;
  }
}

TEST(ProfileSheet, GridUpTheAxisEvery25mmWithLabels10mmInside) {
  const struct {
    float mb, mt;
    // Lines stand at multiples of 25, but a plot area 20 high gets none even though 25 lies inside
    // 10 to 30. Labels keep 10 mm from the edges: from 0 to 25.5 the line at 25 is 0.5 from the
    // top and the one at 0 is on the bottom edge, so neither is labelled; from 5 to 40 the line at
    // 25 has 20 and 15 to spare.
    std::vector<float> lines, labels;
  } cases[] = {
      {10, 30, {}, {}},
      {-30, 100, {0, 25, 50, 75, 100}, {0, 25, 50, 75}},
      {0, 25.5f, {0, 25}, {}},
      {5, 40, {25}, {25}},
  };
  for (const auto& c : cases) {
    const Sheet sh = sheet(0, 40, c.mb, c.mt);
    const std::vector<DxfEntity> e = sheet_entities(sh);
    std::vector<float> xs, ys;
    grid_lines(e, xs, ys);
    EXPECT_EQ(ys, c.lines) << c.mb << " " << c.mt;
    // Labels right of the plot area: the grid's, then the corners' at MT, MB.
    std::vector<float> right;
    // Labels start 4.5 right of the plot edge at x = 40 and 2 below their line, so adding 2 gives
    // the line's y. The upper corner's label is drawn before the lower one's, hence mt before mb
    // in want.
    for (const DxfEntity& t : select(e, "TEXT", "GRI"))
      if (t.real(10) == 40 + 4.5f) right.push_back(static_cast<float>(t.real(20)) + 2);
    std::vector<float> want = c.labels;
    want.push_back(c.mt);
    want.push_back(c.mb);
    EXPECT_EQ(right, want) << c.mb << " " << c.mt;
  }
}

TEST(ProfileSheet, CornersHaveTheirTicksAndLabelsInOrder) {
  // No grid: 50 mm wide, 20 mm high; only the corners are on GRI.
  const Sheet sh = sheet(0, 50, 10, 30);
  // Lines and texts are selected together so that their interleaved drawing order can be checked.
  const std::vector<DxfEntity> gri = select(sheet_entities(sh), "", "GRI");
  // Four corners with two ticks each, and one label after each tick.
  ASSERT_EQ(gri.size(), 16u);
  // Each tick starts at the corner and runs 2 mm outwards. The corners go bottom left, top left,
  // top right, bottom right.
  const std::vector<Segment> ticks = {{0, 10, -2, 10}, {0, 10, 0, 8},   {0, 30, 0, 32},   {0, 30, -2, 30},
                                      {50, 30, 50, 32}, {50, 30, 52, 30}, {50, 10, 52, 10}, {50, 10, 50, 8}};
  // Label: text, justification (absent = left), alignment point or start.
  const struct {
    // Axis labels are the height times 2.5, so 10 gives 25.00 and 30 gives 75.00. Labels along the
    // profile are the distance from the left edge times 10, so 50 gives 500.00.
    const char* text;
    int justification;
    float x, y;
  } labels[] = {{"25.00", 2, -2.5f, 8},  {"0.0", 1, 17, 3},     {"0.0", 4, 17, 34},       {"75.00", 2, -2.5f, 28},
                {"500.00", 4, 67, 34},   {"75.00", 0, 54.5f, 28}, {"25.00", 0, 54.5f, 8}, {"500.00", 4, 67, 3}};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(gri[2 * i].type, "LINE") << i;
    EXPECT_EQ(segment_of(gri[2 * i]), ticks[i]) << i;
    EXPECT_EQ(gri[2 * i].integer(62), 7) << i;
    const DxfEntity& t = gri[2 * i + 1];
    ASSERT_EQ(t.type, "TEXT") << i;
    EXPECT_EQ(t.text(1), labels[i].text) << i;
    EXPECT_EQ(t.integer(72), labels[i].justification) << i;
    // DXF places left-justified text by its start point in groups 10 and 20, and other
    // justifications by the alignment point in 11 and 21. Reading the wrong pair would compare a
    // different point; y is always ten codes above x.
    const int point = labels[i].justification == 0 ? 10 : 11;
    EXPECT_EQ(t.real(point), labels[i].x) << i;
    EXPECT_EQ(t.real(point + 10), labels[i].y) << i;
  }
}

TEST(ProfileSheet, ScaleInscriptionsNameTheUnits) {
  const struct {
    // An empty string makes the inscription fall back to the word "units".
    const char* quantity_units;
    float vupm;
    const char* vertical;
  } cases[] = {
      {"ppm", 2.5f, "   Vertical scale : 1 mm. is 2.500000 ppm"},
      {"", 2.5f, "   Vertical scale : 1 mm. is 2.500000 units"},
      {"%", 40, "   Vertical scale : 1 mm. is 40.0000 %"},
  };
  for (const auto& c : cases) {
    Sheet sh = sheet(0, 100, 0, 50);
    sh.in.quantity_units.assign(c.quantity_units);
    sh.s.vert_units_per_mm = c.vupm;
    const std::vector<DxfEntity> e = sheet_entities(sh);
    // All texts at each position are gathered, so an inscription drawn twice fails as well as one
    // that is absent.
    std::vector<std::string> at_15, at_20;
    for (const DxfEntity& t : select(e, "TEXT", "BOR")) {
      if (t.real(10) != sh.s.map_left) continue;
      if (t.real(20) == sh.s.map_bottom - 15) at_15.push_back(t.text(1));
      if (t.real(20) == sh.s.map_bottom - 20) at_20.push_back(t.text(1));
    }
    // The same for all cases, because it is built from scale_text and coord_units, which the loop
    // leaves alone.
    EXPECT_EQ(at_15, std::vector<std::string>{"    Horizontal  Scale 1 : 1000  , units - m."});
    EXPECT_EQ(at_20, std::vector<std::string>{c.vertical});
  }
}

std::vector<std::string> condition_rows(const Sheet& sh) {
  std::vector<std::string> rows;
  // Gives each text that starts 30 right of the plot area as its wording plus its whole-mm
  // distance below the plot top, so wording, order and spacing are compared in one go. With the
  // top at 50, a text at y = 0 ends in "@50".
  for (const DxfEntity& t : select(sheet_entities(sh), "TEXT", "BOR"))
    if (t.real(10) == sh.s.map_right + 30) rows.push_back(t.text(1) + " @" + std::to_string(static_cast<int>(sh.s.map_top - t.real(20))));
  return rows;
}

TEST(ProfileSheet, ConditionsListThePresentVariables) {
  // Rows are 5 mm apart starting at 50, and the closing note begins 7 below the last row: 70 + 7 =
  // 77. The third variable has no variance row and no units.
  Sheet all = sheet(0, 100, 0, 50);
  EXPECT_EQ(condition_rows(all), (std::vector<std::string>{
                                     "V not less than 500.0000 ppm @50",
                                     "- variance not less than 0.0 @55",
                                     "U not less than 12.5000 % @60",
                                     "- variance not less than 0.250000 @65",
                                     "T not less than 2.500000 @70",
                                     "The detailed interval data is accessable @77",
                                     "throught the VRK software @82",
                                 }));
  Sheet none = sheet(0, 100, 0, 50);
  // With the five rows gone the note moves up by 5 * 5 = 25, from 77 to 52, so no gap is left for
  // absent variables.
  none.in.first_present = none.in.second_present = none.in.third_present = 0;
  EXPECT_EQ(condition_rows(none), (std::vector<std::string>{"The detailed interval data is accessable @52",
                                                            "throught the VRK software @57"}));
  // Units of four blanks add nothing visible; four zero bytes add nothing.
  Sheet blank_units = sheet(0, 100, 0, 50);
  blank_units.in.second_present = blank_units.in.third_present = 0;
  blank_units.in.first_units.assign("    ");
  EXPECT_EQ(condition_rows(blank_units).at(0), "V not less than 500.0000 @50");
  // Zero bytes must give the same text as blanks, without a trailing space or embedded zeros in
  // the row.
  blank_units.in.first_units.bytes.fill(0);
  EXPECT_EQ(condition_rows(blank_units).at(0), "V not less than 500.0000 @50");

  const std::vector<DxfEntity> e = sheet_entities(none);
  // The difference is three value rows and two variance rows; the other BOR texts do not depend on
  // the variables.
  EXPECT_EQ(texts(select(e, "TEXT", "BOR")).size(), texts(select(sheet_entities(all), "TEXT", "BOR")).size() - 5);
  // The point form has neither the rows nor the heading, although the variables are still marked
  // present.
  Sheet point = sheet(0, 100, 0, 50, ResultForm::point_result);
  EXPECT_TRUE(condition_rows(point).empty());
  for (const std::string& t : texts(sheet_entities(point))) EXPECT_NE(t, "CONDITIONS:");
}

// The legend entries: lines by layer and colour, texts by layer.
TEST(ProfileSheet, LegendEntriesByFormAndMeasuredData) {
  const struct {
    ResultForm form;
    int measured;
    // A block entry is a bar and two connectors, each a rectangle of four lines, which makes 12 on
    // DL and 12 on DLA. Measured data adds three FAC1 lines of colour 1 and the text; the point
    // form has three of colour 5 whether or not there is measured data.
    int dl, dla, fac, fac1_colour_1, fac1_colour_5;
    std::vector<std::string> fac1_texts;
  } cases[] = {
      {ResultForm::block_result, 1, 12, 12, 3, 3, 0, {"- source data profile"}},
      {ResultForm::block_result, 0, 12, 12, 3, 0, 0, {}},
      {ResultForm::point_result, 1, 0, 0, 3, 3, 3, {"- source data profile"}},
      {ResultForm::point_result, 0, 0, 0, 3, 0, 3, {}},
  };
  for (const auto& c : cases) {
    Sheet sh = sheet(0, 100, 0, 50, c.form);
    sh.in.measured_data = c.measured;
    const std::vector<DxfEntity> e = sheet_entities(sh);
    EXPECT_EQ(count(e, "LINE", "DL"), static_cast<std::size_t>(c.dl));
    EXPECT_EQ(count(e, "LINE", "DLA"), static_cast<std::size_t>(c.dla));
    EXPECT_EQ(count(e, "LINE", "FAC"), static_cast<std::size_t>(c.fac));
    int colour_1 = 0, colour_5 = 0;
    // Any colour other than 1 is counted under colour_5, so a line in an unexpected colour still
    // upsets one of the two totals.
    for (const DxfEntity& l : select(e, "LINE", "FAC1")) (l.integer(62) == 1 ? colour_1 : colour_5)++;
    EXPECT_EQ(colour_1, c.fac1_colour_1);
    EXPECT_EQ(colour_5, c.fac1_colour_5);
    EXPECT_EQ(texts(e, "FAC1"), c.fac1_texts);
  }
  // The block form's first swatch: a bar with its two connectors under it.
  const Sheet block = sheet(0, 100, 0, 50);
  const float MR = block.s.map_right, MT = block.s.map_top;
  // The bar is 7 wide and 0.2 thick. The right connector is given from its outer edge inwards,
  // from MR + 37 to MR + 36.8, because segments compare with their direction and a mirrored
  // rectangle would not match.
  std::vector<Segment> want = rectangle(MR + 30, MT - 4, MR + 37, MT - 4.2f);
  for (const Segment& s : rectangle(MR + 30, MT - 4, MR + 30.2f, MT - 8)) want.push_back(s);
  for (const Segment& s : rectangle(MR + 37, MT - 4, MR + 36.8f, MT - 8)) want.push_back(s);
  EXPECT_EQ(segments(sheet_entities(block), "DL"), want);
}

TEST(ProfileSheet, TitlesFooterArrowTexts) {
  const Sheet sh = sheet(0, 100, 0, 50);
  const std::vector<DxfEntity> bor = select(sheet_entities(sh), "", "BOR");
  const float ML = sh.s.map_left, MT = sh.s.map_top;
  // Returns the first text at this exact point together with its height, or "none", so a failed
  // comparison shows what was found there.
  auto text_at = [&](float x, float y) {
    for (const DxfEntity& t : bor)
      if (t.type == "TEXT" && t.real(10) == x && t.real(20) == y) return t.text(1) + "/" + std::to_string(t.real(40));
    return std::string("none");
  };
  EXPECT_EQ(text_at(ML, MT + 15), "-150.000/" + std::to_string(3.5f));
  EXPECT_EQ(text_at(ML + 120, MT + 15), "30.000/" + std::to_string(3.5f));
  EXPECT_EQ(text_at(sh.s.sheet_right - 124, sh.s.sheet_bottom - 4),
            "       The profile was prepared using VRK & AUTOCAD/" + std::to_string(2.5f));
  EXPECT_EQ(text_at(sh.s.map_right + 35, MT), "      LEGEND :/" + std::to_string(4.0f));
  std::vector<Segment> arrow;
  // Arrow lines carry their own colour in group 62 while the frame's lines do not; this is what
  // tells them apart on the shared layer.
  for (const DxfEntity& l : bor)
    if (l.type == "LINE" && l.has(62)) arrow.push_back(segment_of(l));
  ASSERT_EQ(arrow.size(), 10u);
  // The shaft is 25 long, and the head runs from its end to a tip at ML + 90, between the two
  // arrow texts at ML and ML + 120.
  EXPECT_EQ(arrow.front(), (Segment{ML + 55, MT + 17, ML + 80, MT + 17}));
  EXPECT_EQ(arrow[1], (Segment{ML + 80, MT + 19, ML + 90, MT + 17}));
  EXPECT_EQ(arrow.back(), (Segment{ML + 40, MT + 15, ML + 45, MT + 17}));
  // The frame is the plot area; the title sits 10 mm under the sheet top.
  bool frame = false, title = false;
  for (const DxfEntity& e : bor) {
    // Compares the bottom side, drawn left to right; it is the first of the four that rectangle()
    // returns.
    frame = frame || (e.type == "LINE" && segment_of(e) == rectangle(ML, sh.s.map_bottom, sh.s.map_right, MT)[0]);
    title = title || (e.type == "TEXT" && e.text(1) == "Test area. Profile of V." && e.real(20) == sh.s.sheet_top - 10 &&
                      e.real(40) == 7);
  }
  EXPECT_TRUE(frame);
  EXPECT_TRUE(title);
}

TEST(ProfileSheet, StopsAtTheFirstFailedWrite) {
  for (ResultForm form : {ResultForm::block_result, ResultForm::point_result}) {
    // Large enough for grid lines in both directions, 120 wide and 90 high, so the failing writes
    // can also fall within the grid.
    const Sheet sh = sheet(0, 120, -30, 60, form);
    expect_stops_at_failures([&](DxfWriter& w) { return draw_profile_sheet(w, sh.s, sh.in); }, false, 37);
  }
}

}  // namespace
}  // namespace vrk::test
