#include "drawing/map_sheet.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "drawing/map_prologue.h"
#include "dxf/memory_sink.h"
#include "tests/support/dxf_drawing.h"
#include "tests/support/status_printer.h"

namespace vrk::test {
namespace {

// A sheet around the grid (gl, mb)-(gr, mt), at 10 model units per mm.
struct Sheet {
  DrawingSettings s;
  MapSheetInputs in;
};

// The arguments come as left, right, bottom, top, while begin_map_drawing takes left, bottom,
// right, top. That call only serves to fill the settings; its output goes to a scratch sink and is
// dropped. Both scales are set to 10 units per mm, so a cross-section has no vertical scale text
// unless a test changes one.
Sheet sheet(float gl, float gr, float mb, float mt, DrawingKind kind = kMapOfVariable) {
  Sheet sh;
  MemorySink scratch;
  OutputTarget target;
  DxfWriter w{scratch, target};
  EXPECT_EQ(begin_map_drawing(w, sh.s, 0, 1, 1, gl, mb, gr, mt), Status::ok);
  sh.s.grid_left = gl;
  sh.s.grid_right = gr;
  sh.s.units_per_mm = 10;
  sh.s.vert_units_per_mm = 10;
  sh.s.scale_text.assign("  Scale 1 : 1000");
  sh.s.arrow_text_1.assign("North");
  sh.in.coord_units.assign("m.");
  sh.in.title.assign("Test area. Map of V.");
  sh.in.quantity_name.assign("V");
  sh.in.quantity_units.assign("ppm");
  sh.in.first_name.assign("V");
  sh.in.first_units.assign("ppm");
  sh.in.second_name.assign("U");
  sh.in.second_units.assign("ppm");
  sh.in.third_name.assign("T");
  sh.in.first_present = 1;
  sh.in.second_present = 1;
  sh.in.third_present = 1;
  sh.in.drawing_kind = kind;
  // In order: the least first value and its variance, the least second value and its variance, the
  // least third value. The condition rows print these numbers.
  sh.in.thresholds = {500, 0, 300, 0, 2.5f};
  for (ClassBreaks& set : sh.in.class_sets) {
    set.count = 10;
    for (int m = 0; m < 10; ++m) set.bounds[static_cast<std::size_t>(m)] = 100.0f * static_cast<float>(m + 1);
  }
  return sh;
}

std::vector<DxfEntity> sheet_entities(const Sheet& sh) {
  return dxf_entities(draw_groups([&](DxfWriter& w) {
    return DxfSequence(w)
        .text(0, "SECTION")
        .text(2, "ENTITIES")
        .then(draw_map_sheet, sh.s, sh.in)
        .text(0, "ENDSEC")
        .text(0, "EOF")
        .result();
  }));
}

// The dashed grid lines: x of the vertical ones, y of the horizontal ones.
std::vector<double> grid_lines(const std::vector<DxfEntity>& e, bool vertical) {
  std::vector<double> out;
  for (const DxfEntity& l : select(e, "LINE", "GRI")) {
    // On GRI, grid lines are told from other lines by taking their type from the layer.
    if (l.text(6) != "BYLAYER") continue;
    if (vertical && l.real(10) == l.real(11)) out.push_back(l.real(10));
    if (!vertical && l.real(20) == l.real(21)) out.push_back(l.real(20));
  }
  return out;
}

// Returns the first match in writing order, or null. The pointer refers into e, so e must outlive
// it and stay unchanged. Where the same text is also written on another layer, callers filter by
// layer instead.
const DxfEntity* text_with(const std::vector<DxfEntity>& e, const std::string& t) {
  for (const DxfEntity& x : e)
    if (x.type == "TEXT" && x.text(1) == t) return &x;
  return nullptr;
}

struct Segment {
  double x1, y1, x2, y2;
  friend bool operator==(const Segment&, const Segment&) = default;
};
std::ostream& operator<<(std::ostream& o, const Segment& s) {
  return o << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << "," << s.y2 << ")";
}

TEST(MapSheet, VerticalGridLinesNeedMoreThan100mmAndLabelsNeed25mmInside) {
  const struct {
    float gl, gr;
    std::vector<double> lines, labelled;
  } cases[] = {
      {0, 100, {}, {}},
      {0, 101, {0, 100}, {}},
      {0, 250, {0, 100, 200}, {100, 200}},
      // The first line is at 100 times the truncated quotient.
      {-250, 0, {-100, 0}, {-100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gr - c.gl);
    std::vector<DxfEntity> e = sheet_entities(sheet(c.gl, c.gr, 0, 20));
    EXPECT_EQ(grid_lines(e, true), c.lines);
    // A labelled line has its value above the map and below it, middle
    // justified between k - 6 and k + 17; the corner labels end at gl + 17
    // and gr + 17.
    std::multiset<double> top, bottom;
    for (const DxfEntity& t : select(e, "TEXT", "GRI")) {
      if (t.integer(72) != 4 || t.real(11) == c.gl + 17 || t.real(11) == c.gr + 17) continue;
      (t.real(21) == 24 ? top : bottom).insert(t.real(11) - 17);
      if (t.real(21) != 24) {
        EXPECT_EQ(t.real(21), -7);
      }
    }
    EXPECT_EQ(top, std::multiset<double>(c.labelled.begin(), c.labelled.end()));
    EXPECT_EQ(bottom, top);
  }
}

TEST(MapSheet, HorizontalGridLinesNeedMoreThan25mmAndLabelsNeed10mmInside) {
  const struct {
    float mb, mt;
    std::vector<double> lines, labelled;
  } cases[] = {
      {0, 25, {}, {}},
      {0, 30, {0}, {}},
      {0, 250, {0, 100, 200}, {100, 200}},
      {-150, 50, {0}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mt - c.mb);
    // A width of 50 mm is too narrow for vertical lines. Labels sit 2 mm below their line, so y +
    // 2 gives back the line; the corner x labels, justified otherwise, match neither branch below.
    std::vector<DxfEntity> e = sheet_entities(sheet(0, 50, c.mb, c.mt));
    EXPECT_EQ(grid_lines(e, false), c.lines);
    // Right of the grid a left-justified label, left of it one fitted to end
    // 2.5 mm before the grid; corner labels stand at mb - 2 and mt - 2.
    std::multiset<double> right, left;
    for (const DxfEntity& t : select(e, "TEXT", "GRI")) {
      const double y = t.real(20);
      if (y == c.mb - 2 || y == c.mt - 2) continue;
      if (!t.has(72)) {
        EXPECT_EQ(t.real(10), 54.5);
        right.insert(y + 2);
      } else if (t.integer(72) == 2) {
        EXPECT_EQ(t.real(11), -2.5);
        left.insert(y + 2);
      }
    }
    EXPECT_EQ(right, std::multiset<double>(c.labelled.begin(), c.labelled.end()));
    EXPECT_EQ(left, right);
  }
}

TEST(MapSheet, LabelsGiveModelCoordinatesAndCornersHaveTheirJustification) {
  std::vector<DxfEntity> e = sheet_entities(sheet(0, 250, 0, 30));
  // Line 100 at 10 units per mm; the corners 0 and 250 mm.
  const DxfEntity* at_100 = text_with(e, "1000.00");
  ASSERT_NE(at_100, nullptr);
  EXPECT_EQ(at_100->integer(72), 4);
  const DxfEntity* right_x = text_with(e, "2500.00");
  ASSERT_NE(right_x, nullptr);
  std::vector<DxfEntity> zero;
  // Only GRI is searched, since the scale bar has its own 0.0 on BOR.
  for (const DxfEntity& t : select(e, "TEXT", "GRI"))
    if (t.text(1) == "0.0") zero.push_back(t);
  // Lower left: y label fitted right (2), x label centred (1); upper left:
  // x label middle (4); lower right: y label left-justified (no 72).
  ASSERT_EQ(zero.size(), 4u);
  EXPECT_EQ(zero[0].integer(72), 2);
  EXPECT_EQ(zero[1].integer(72), 1);
  EXPECT_EQ(zero[1].real(21), -7);
  EXPECT_EQ(zero[2].integer(72), 4);
  EXPECT_EQ(zero[2].real(21), 34);
  EXPECT_FALSE(zero[3].has(72));
  EXPECT_EQ(zero[3].real(10), 254.5);
  const DxfEntity* top_y = text_with(e, "300.00");
  ASSERT_NE(top_y, nullptr);
}

TEST(MapSheet, ScaleBarIsTenPartsOfTenMillimetres) {
  Sheet sh = sheet(0, 200, 0, 150);
  std::vector<DxfEntity> e = sheet_entities(sh);
  // cx = 100: the bar from 65 to 165 at mt + 16 .. mt + 18, numbers every
  // 20 mm fitted between x - 9 and x + 9 at mt + 22.
  const char* numbers[] = {"0.0", "200.00", "400.00", "600.00", "800.00", "1000.00"};
  // A part is 10 mm or 100 model units, so each second mark reads 200 more. The grid line at 100
  // mm is also labelled 1000.00, hence the count on BOR alone.
  for (int m = 0; m <= 10; m += 2) {
    const DxfEntity* t = text_with(e, numbers[m / 2]);
    ASSERT_NE(t, nullptr) << m;
    std::vector<DxfEntity> at_bar;
    for (const DxfEntity& x : select(e, "TEXT", "BOR"))
      if (x.text(1) == numbers[m / 2]) at_bar.push_back(x);
    ASSERT_EQ(at_bar.size(), 1u) << m;
    EXPECT_EQ(at_bar[0].integer(72), 5);
    EXPECT_EQ(at_bar[0].real(11), 65 + 10 * m + 9);
    EXPECT_EQ(at_bar[0].real(21), 172);
  }
  int long_ticks = 0, short_ticks = 0;
  for (const DxfEntity& l : select(e, "LINE", "BOR")) {
    // Ticks start at the lower edge of the bar and rise past its top at 168. The sides of the bar
    // end there and so count as neither kind.
    if (l.real(20) != 166 || l.real(10) != l.real(11)) continue;
    if (l.real(21) == 170.5) ++long_ticks;
    if (l.real(21) == 169) ++short_ticks;
  }
  EXPECT_EQ(long_ticks, 6);
  EXPECT_EQ(short_ticks, 5);
  // The outline from 65 to 165, and in every other part two nested boxes:
  // their bottom edges as (x1, x2, y).
  std::vector<std::array<double, 3>> bottoms;
  for (const DxfEntity& l : select(e, "LINE", "BOR")) {
    const double y = l.real(20);
    // The limit y < 168 leaves out the top of the outline, and x1 < x2 leaves out edges drawn from
    // right to left.
    if (l.real(21) == y && y > 165 && y < 168 && l.real(10) < l.real(11)) bottoms.push_back({l.real(10), l.real(11), y});
  }
  // These are summed in float because equality is exact: 166.4 has no exact binary value, and its
  // nearest float and nearest double differ.
  const double y16 = 150 + 16.0f, y164 = 150 + 16.4f, y168 = 150 + 16.8f;
  std::vector<std::array<double, 3>> want_bottoms = {{65, 165, y16}};
  for (double x : {65, 85, 105, 125, 145}) {
    want_bottoms.push_back({x + 0.5, x + 9.5, y164});
    want_bottoms.push_back({x + 1, x + 9, y168});
  }
  EXPECT_EQ(bottoms, want_bottoms);
  const DxfEntity* units = text_with(e, "m.");
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units->real(10), 178);
  const DxfEntity* scale = text_with(e, "  Scale 1 : 1000");
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->real(10), 92);
  EXPECT_EQ(scale->real(20), 179);
}

TEST(MapSheet, OnlyCrossSectionsWithTheirOwnVerticalScaleSayIt) {
  const struct {
    DrawingKind kind;
    float vupm;
    bool shown;
  } cases[] = {{kCrossSection, 2, true}, {kCrossSection, 10, false}, {kMapOfVariable, 2, false}};
  // The text needs both a cross-section and a vertical scale other than the horizontal 10 units
  // per mm; it stands at mt + 9.
  for (const auto& c : cases) {
    Sheet sh = sheet(0, 200, 0, 150, c.kind);
    sh.s.vert_units_per_mm = c.vupm;
    sh.s.vert_scale_text.assign("Vert 1 : 200");
    std::vector<DxfEntity> e = sheet_entities(sh);
    const DxfEntity* t = text_with(e, "Vertical Vert 1 : 200");
    EXPECT_EQ(t != nullptr, c.shown) << c.kind << " " << c.vupm;
    if (t) {
      EXPECT_EQ(t->real(20), 159);
    }
  }
}

TEST(MapSheet, CaptionNamesTheQuantityWithUnitsOnlyForVariables) {
  const struct {
    int choice;
    const char* name;
    const char* units;
    const char* caption;
  } cases[] = {
      {1, "Cu", "%", "Cu , % :"},
      {3, "Pb", "", "Pb :"},
      {2, "Cu        -variance ", "%", "Cu        -variance :"},
      {4, "Pb        -variance ", "", "Pb        -variance :"},
      {5, "Third variable name ", "", "Third variable name :"},
  };
  // Choices 2 and 4 are variances, and choice 2 drops the % it is given. The padding inside a name
  // stays, but blanks at its end shrink to the one before the colon.
  for (const auto& c : cases) {
    MapSheetInputs in;
    in.variable_choice = c.choice;
    in.quantity_name.assign(c.name);
    in.quantity_units.assign(c.units);
    EXPECT_EQ(std::string(quantity_caption(in).trimmed()), c.caption) << c.choice;
  }
  ResultHeader h;
  h.first_name.assign("Cu");
  h.first_units.assign("%");
  h.second_name.assign("Pb");
  h.third_name.assign("Zn");
  EXPECT_EQ(drawn_quantity(h, 2).name.view(), "Cu        -variance ");
  EXPECT_TRUE(drawn_quantity(h, 2).units.is_blank());
  EXPECT_EQ(drawn_quantity(h, 1).units, "%");
  EXPECT_EQ(drawn_quantity(h, 5).name, "Zn");
  // Class sets count from 0, so choice 4 has set 3. Comparing addresses shows that the header's
  // own set is returned, not a copy; 9 and 0 are pulled to the ends of the range 0 to 4.
  EXPECT_EQ(drawn_quantity(h, 4).class_set, 3);
  EXPECT_EQ(&drawn_class_set(h, 4), &h.class_sets[3]);
  // A choice outside 1..5 still names a set the header has.
  EXPECT_EQ(&drawn_class_set(h, 9), &h.class_sets[4]);
  EXPECT_EQ(&drawn_class_set(h, 0), &h.class_sets[0]);
}

// The legend swatches: (block, y) of the INSERTs on HAT.
std::vector<std::pair<std::string, double>> swatches(const std::vector<DxfEntity>& e) {
  std::vector<std::pair<std::string, double>> out;
  for (const DxfEntity& i : select(e, "INSERT", "HAT")) out.emplace_back(i.text(2), i.real(20));
  return out;
}

TEST(MapSheet, LegendHasOneSwatchPerClassAtMostTen) {
  Sheet sh = sheet(0, 200, 0, 150);
  // The sheet ends at 200 + 125 = 325, so the legend column starts at 200. Rows are 10 mm apart,
  // which puts the tenth at yl + 5 - 90 = yl - 85. A swatch 15 mm wide covers xl + 45 to xl + 60,
  // and its text follows at xl + 62.
  const double xl = sh.s.sheet_right - 125, yl = 157;
  // Ten classes: rows from yL + 5 down to yL - 85, HAS110 last.
  std::vector<DxfEntity> e = sheet_entities(sh);
  std::vector<std::pair<std::string, double>> ten = swatches(e);
  ASSERT_EQ(ten.size(), 10u);
  EXPECT_EQ(ten.front(), std::make_pair(std::string("HAS101"), yl + 5));
  EXPECT_EQ(ten.back(), std::make_pair(std::string("HAS110"), yl - 85));
  const DxfEntity* first = text_with(e, " - value up to 100.00");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->real(10), xl + 62);
  EXPECT_EQ(first->real(20), yl + 8);
  EXPECT_NE(text_with(e, " - value up to 1000.00"), nullptr);
  for (const DxfEntity& i : select(e, "INSERT", "HAT")) {
    // No scale or rotation group is written, so the block keeps its own size of 15 x 8 and fits
    // the row spacing.
    EXPECT_EQ(i.codes(), (std::vector<int>{2, 8, 10, 20}));
    EXPECT_EQ(i.real(10), xl + 45);
  }
  const std::vector<DxfEntity> symbol = select(e, "INSERT", "FAC");
  ASSERT_EQ(symbol.size(), 1u);
  EXPECT_EQ(symbol[0].text(2), "PROBA");
  EXPECT_EQ(symbol[0].real(10), xl + 52);
  EXPECT_EQ(symbol[0].real(20), yl - 90);

  // More than ten classes in the header: ten rows.
  sh.in.class_sets[0].count = 12;
  // The prologue defines ten legend blocks, HAS101 to HAS110, so an eleventh row would name a
  // block that does not exist.
  EXPECT_EQ(swatches(sheet_entities(sh)).size(), 10u);
  // No class: the symbol and the conditions start where the first row would.
  sh.in.class_sets[0].count = 0;
  e = sheet_entities(sh);
  EXPECT_TRUE(swatches(e).empty());
  // Ten rows take 100 mm: with them the symbol stands at yl - 90 and the heading at yl - 100,
  // without them at yl + 10 and yl.
  EXPECT_EQ(select(e, "INSERT", "FAC").at(0).real(20), yl + 10);
  EXPECT_EQ(text_with(e, "CONDITIONS:")->real(20), yl);
}

TEST(MapSheet, ConditionRowsListThePresentVariables) {
  Sheet sh = sheet(0, 200, 0, 150);
  const double xl = sh.s.sheet_right - 125, y_last = 157 - 85;
  std::vector<DxfEntity> e = sheet_entities(sh);
  // Rows are 5 mm apart. Numbers have seven significant digits, hence 500.0000 but 2.500000, while
  // zero is written as 0.0.
  const struct {
    const char* text;
    double y;
  } all[] = {
      {"CONDITIONS:", y_last - 15},
      {"V not less than 500.0000 ppm", y_last - 20},
      {"- variance not less than 0.0", y_last - 25},
      {"U not less than 300.0000 ppm", y_last - 30},
      {"T not less than 2.500000", y_last - 40},
      {"The detailed block data is accessable", y_last - 47},
      {"throught the VRK software", y_last - 52},
  };
  for (const auto& row : all) {
    const DxfEntity* t = text_with(e, row.text);
    ASSERT_NE(t, nullptr) << row.text;
    EXPECT_EQ(t->real(20), row.y) << row.text;
    EXPECT_EQ(t->real(10), std::string(row.text) == "CONDITIONS:" ? xl + 45 : xl + 30) << row.text;
  }

  // Without the first variable its rows go, the first 5 mm step stays; units
  // of four zero bytes are left out.
  sh.in.first_present = 0;
  sh.in.second_units.bytes.fill(0);
  e = sheet_entities(sh);
  EXPECT_EQ(text_with(e, "V not less than 500.0000 ppm"), nullptr);
  ASSERT_NE(text_with(e, "U not less than 300.0000"), nullptr);
  // Losing the first variable's two rows lifts the rest by 10 mm: U from y_last - 30 to y_last -
  // 20, T from y_last - 40 to y_last - 30.
  EXPECT_EQ(text_with(e, "U not less than 300.0000")->real(20), y_last - 20);
  EXPECT_EQ(text_with(e, "T not less than 2.500000")->real(20), y_last - 30);
}

TEST(MapSheet, SignatureAndArrowsDifferBetweenMapsAndSections) {
  for (DrawingKind kind : {kMapOfVariable, kCrossSection}) {
    Sheet sh = sheet(0, 200, 0, 150, kind);
    // These two texts are set for both kinds, but only the section's expected list has them, so a
    // map that wrote them would fail.
    sh.s.arrow_text_3.assign("-90.000");
    sh.s.arrow_text_4.assign("90.000");
    sh.s.arrow_text_2.assign("South");
    std::vector<DxfEntity> e = sheet_entities(sh);
    const bool section = kind == kCrossSection;
    const DxfEntity* signature = text_with(e, section ? "The cross-section was prepared using VRK & AUTOCAD"
                                                      : "          The map was prepared using VRK & AUTOCAD");
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(signature->real(10), sh.s.sheet_right - 124);
    // This is inside the 7 mm strip that the drawing limits keep below the sheet.
    EXPECT_EQ(signature->real(20), sh.s.sheet_bottom - 4);

    // The legend column starts at xL = 325 - 125 = 200, yL = 150 + 7 = 157.
    const DxfEntity* head = text_with(e, "North");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->real(20), 172);
    EXPECT_EQ(head->real(40), 5);

    // Everything after the signature, in order: the texts and lines of the
    // upward arrow (head closed, tail feathered), then on a section the
    // texts and lines of the arrow along it, pointing right.
    std::vector<std::string> texts;
    std::vector<Segment> lines;
    bool after = false;
    for (const DxfEntity& x : e) {
      // The signature is recognised by its address, so the loop has to go over e by reference; a
      // copy would never match.
      if (&x == signature) after = true;
      if (!after || &x == signature) continue;
      ASSERT_EQ(x.layer(), "BOR");
      if (x.type == "TEXT") texts.push_back(x.text(1) + "@" + std::to_string(x.real(20)));
      if (x.type != "LINE") continue;
      EXPECT_EQ(x.integer(62), 7);
      EXPECT_EQ(x.text(6), "CONTINUOUS");
      lines.push_back({x.real(10), x.real(20), x.real(11), x.real(21)});
    }
    // The order counts, as the lists are compared whole. The shaft stands at xl + 32 and runs from
    // yl down to yl - 50. Here the base of the head comes before its two sides, whereas the arrow
    // along a section has both sides before the base, so the second list is not simply the first
    // one turned.
    std::vector<Segment> want = {{232, 157, 232, 107}, {229, 157, 235, 157}, {229, 157, 232, 167},
                                 {235, 157, 232, 167}, {229, 102, 232, 107}, {235, 102, 232, 107},
                                 {229, 102, 229, 92},  {235, 102, 235, 92},  {229, 92, 232, 97},
                                 {235, 92, 232, 97}};
    std::vector<std::string> want_texts = {"North@" + std::to_string(172.0), "South@" + std::to_string(83.0)};
    if (section) {
      want.insert(want.end(), {{55, -13, 80, -13}, {80, -11, 90, -13}, {80, -15, 90, -13}, {80, -15, 80, -11},
                               {50, -11, 55, -13}, {50, -15, 55, -13}, {40, -11, 50, -11}, {40, -15, 50, -15},
                               {40, -11, 45, -13}, {40, -15, 45, -13}});
      want_texts.insert(want_texts.end(), {"-90.000@" + std::to_string(-15.0), "90.000@" + std::to_string(-15.0)});
      EXPECT_EQ(text_with(e, "-90.000")->real(10), 0);
      EXPECT_EQ(text_with(e, "90.000")->real(10), 120);
      EXPECT_EQ(text_with(e, "90.000")->real(40), 3.5);
    }
    EXPECT_EQ(lines, want);
    EXPECT_EQ(texts, want_texts);
  }
}

TEST(MapSheet, StopsAtTheFirstFailedWrite) {
  // A section with its own vertical scale on a 250 x 130 grid passes through the optional parts as
  // well: labelled grid lines both ways, the vertical scale text and the second arrow. Failures
  // can then fall in these too.
  Sheet sh = sheet(0, 250, 0, 130, kCrossSection);
  sh.s.vert_units_per_mm = 2;
  expect_stops_at_failures([&](DxfWriter& w) { return draw_map_sheet(w, sh.s, sh.in); }, false, 37);
}

}  // namespace
}  // namespace vrk::test
