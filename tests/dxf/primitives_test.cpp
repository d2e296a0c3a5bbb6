// The entities of the drawing primitives, group by group.

#include "dxf/memory_sink.h"
#include "dxf/primitives.h"

#include <gtest/gtest.h>

#include "tests/support/dxf_drawing.h"
#include "tests/support/status_printer.h"

namespace vrk {
namespace {

using namespace vrk::test;
using G = std::vector<DxfGroup>;
using namespace std::string_literals;

// The order is part of the expectation, as group lists are compared element by element: layer
// first, then x and y of the start, then of the end.
std::vector<DxfGroup> line(float x1, float y1, float x2, float y2, const char* layer) {
  return {text(0, "LINE"), text(8, layer), real(10, x1), real(20, y1), real(11, x2), real(21, y2)};
}

// Layer, line type and colour are fixed to those the tests pass. The line type, code 6, comes
// before the colour, code 62, though the drawing call takes the colour first.
std::vector<DxfGroup> styled_line(float x1, float y1, float x2, float y2) {
  return {text(0, "LINE"), text(8, "GRI"), text(6, "DASHED"), integer(62, -3),
          real(10, x1),    real(20, y1),   real(11, x2),        real(21, y2)};
}

// Appends the parts in the order given, so an expected drawing reads as its entities one after
// another.
G join(std::initializer_list<G> parts) {
  G all;
  for (const G& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(Lines, GroupsInOrder) {
  for (bool bin : {false, true}) {
    // The coordinates are short binary fractions, exact both as doubles and in the six digits of
    // an ASCII real, so one expected list serves both encodings.
    EXPECT_EQ(draw_groups([](DxfWriter& w) { return draw_line(w, 1.5f, -2, 300, 0.25f, "FAC1"); }, bin),
              line(1.5f, -2, 300, 0.25f, "FAC1"));
    EXPECT_EQ(draw_groups([](DxfWriter& w) { return draw_styled_line(w, 1, 2, 3, 4, "GRI", -3, "DASHED"); }, bin),
              styled_line(1, 2, 3, 4));
  }
}

TEST(Rectangles, FourLinesRoundTheCorners) {
  // The two points given are opposite corners. Each side begins where the one before ended, from
  // (10, 20) through (30, 20), (30, 40) and (10, 40) back to the start; other directions would
  // draw the same picture but fail here.
  EXPECT_EQ(draw_groups([](DxfWriter& w) { return draw_rectangle(w, 10, 20, 30, 40, "BOR"); }),
            join({line(10, 20, 30, 20, "BOR"), line(30, 20, 30, 40, "BOR"), line(30, 40, 10, 40, "BOR"),
                  line(10, 40, 10, 20, "BOR")}));
  EXPECT_EQ(draw_groups([](DxfWriter& w) { return draw_styled_rectangle(w, 10, 20, 30, 40, "GRI", -3, "DASHED"); }),
            join({styled_line(10, 20, 30, 20), styled_line(30, 20, 30, 40), styled_line(30, 40, 10, 40),
                  styled_line(10, 40, 10, 20)}));
}

TEST(Rectangles, FailureOnTheThirdLineEndsTheRectangle) {
  // One ASCII line on BOR: LINE 11 bytes, BOR 10, four reals of 22.
  const std::size_t one_line = 11 + 10 + 4 * 22;
  MemorySink sink;
  // The budget is 2 * 109 + 50 = 268 bytes. Of the last 50, the entity name, the layer and the
  // first x use 11 + 10 + 22 = 43, and the y after them would need 65.
  sink.fail_after(2 * one_line + 50);  // the third line stops after its first x
  OutputTarget target;
  DxfWriter w{sink, target};
  EXPECT_EQ(draw_rectangle(w, 10, 20, 30, 40, "BOR"), Status::failed);
  EXPECT_EQ(sink.writes_after_refusal(), 0u);
  // What was kept must still decode, which shows that the refusal fell between two groups and did
  // not cut one.
  DxfDecoded d = decode_dxf(sink.bytes());
  ASSERT_TRUE(d.ok) << d.error;
  G expected = join({line(10, 20, 30, 20, "BOR"), line(30, 20, 30, 40, "BOR")});
  G third = line(30, 40, 10, 40, "BOR");
  // The three groups that fitted: name, layer and first x.
  expected.insert(expected.end(), third.begin(), third.begin() + 3);
  EXPECT_EQ(d.groups, expected);
}

TEST(Texts, LeftTextHasNoAlignmentPoint) {
  // The arguments run x, x, y, y: the first of each pair is the starting point. The two 99s belong
  // to the alignment point and must not appear for a left text. Trailing blanks are dropped,
  // leading ones kept.
  EXPECT_EQ(draw_groups([](DxfWriter& w) { return draw_text(w, "  Title  ", 5, 99, 6, 99, 3.5f, kLeft, "BOR"); }),
            (G{text(0, "TEXT"), text(8, "BOR"), real(10, 5), real(20, 6), real(40, 3.5f), text(1, "  Title")}));
}

TEST(Texts, JustifiedTextEndsWithItsAlignmentPoint) {
  // The starting point is written as well, and the justification with its point follows the text
  // rather than standing beside the first point.
  EXPECT_EQ(draw_groups([](DxfWriter& w) { return draw_text(w, "Mid", 5, 7, 6, 8, 2, kMiddle, "BOR"); }),
            (G{text(0, "TEXT"), text(8, "BOR"), real(10, 5), real(20, 6), real(40, 2), text(1, "Mid"), integer(72, 4),
               real(11, 7), real(21, 8)}));
}

TEST(Texts, VerticalTextIsTurnedNinetyDegrees) {
  // The turn is group 50, in degrees, after the text; the blank in front stays and the one behind
  // goes.
  EXPECT_EQ(draw_groups([](DxfWriter& w) { return draw_vertical_text(w, " Depth ", 1, 2, 2.5f, "BOR"); }),
            (G{text(0, "TEXT"), text(8, "BOR"), real(10, 1), real(20, 2), real(40, 2.5f), text(1, " Depth"),
               real(50, 90)}));
}

TEST(Texts, LeftTextStartsAndEndsAtItsPoint) {
  // One point is all this call takes, so neither a justification nor a second point follows the
  // text.
  EXPECT_EQ(draw_groups([](DxfWriter& w) { return draw_left_text(w, " LEGEND : ", 7, -8, 4, "BOR"); }),
            (G{text(0, "TEXT"), text(8, "BOR"), real(10, 7), real(20, -8), real(40, 4), text(1, " LEGEND :")}));
}

TEST(Inserts, BlockLayerAndPointOnly) {
  for (bool bin : {false, true}) {
    // The block name precedes the layer, unlike the other entities here, where the layer comes
    // directly after the entity name.
    EXPECT_EQ(draw_groups([](DxfWriter& w) { return draw_insert(w, "HAS103", "HAT1", 12.5f, -0.75f); }, bin),
              (G{text(0, "INSERT"), text(2, "HAS103"), text(8, "HAT1"), real(10, 12.5f), real(20, -0.75f)}));
  }
}

// The inputs are the text, the right end of the span and the justification; x, width_factor and
// written are what must come out.
struct FitCase {
  bool centred;
  const char* text;
  float xb;
  std::int32_t justification;
  float x, width_factor;
  const char* written;
};

TEST(Texts, FittedTextsStartWhereTheyFit) {
  // Five characters of height 2 are 10 mm wide; the span starts at 0.
  const FitCase cases[] = {
      {false, "ABCDE", 20, kLeft, 10, 1.0f, "ABCDE"},     // room: ends at xb
      {false, "ABCDE", 8, kLeft, 0, 0.8f, "ABCDE"},       // squeezed to the span
      {false, "ABCDE", 10, kLeft, 0, 1.0f, "ABCDE"},      // exactly the span: squeezed by 1
      {true, "ABCDE", 20, kLeft, 5, 1.0f, "ABCDE"},       // centred in the span
      {true, "ABCDE", 8, kLeft, 0, 0.8f, "ABCDE"},
      {false, "   ABCDE  ", 20, kLeft, 10, 1.0f, "ABCDE"},  // leading blanks do not count
      {true, "  AB  ", 20, kRight, 8, 1.0f, "AB"},
      {false, "     ", 0, kLeft, 0, 1.0f, ""},            // blank in no room: still a valid text
      {true, "", 0, kLeft, 0, 1.0f, ""},
  };
  for (const FitCase& c : cases) {
    auto step = [&](DxfWriter& w) {
      return c.centred ? draw_text_fitted_centred(w, c.text, 0, c.xb, 3, 4, 2, c.justification, "BOR")
                       : draw_text_fitted_right(w, c.text, 0, c.xb, 3, 4, 2, c.justification, "BOR");
    };
    // The width factor is written even when it is 1, and stands between the height and the text.
    G expected{text(0, "TEXT"), text(8, "BOR"), real(10, c.x), real(20, 3), real(40, 2), real(41, c.width_factor),
               text(1, c.written)};
    // The alignment point is the end of the span, xb, with the second y; it does not follow the
    // fitted x.
    if (c.justification != kLeft) {
      G tail{integer(72, c.justification), real(11, c.xb), real(21, 4)};
      expected.insert(expected.end(), tail.begin(), tail.end());
    }
    EXPECT_EQ(draw_groups(step), expected) << (c.centred ? "centred \"" : "right \"") << c.text << "\" xb " << c.xb;
  }
}

TEST(Numbers, LabelsAreLeftJustifiedWithTheirZero) {
  // The call takes no height: labels are 2.5 high.
  EXPECT_EQ(draw_groups([](DxfWriter& w) { return draw_number(w, 12.34f, 1, 2, 3, 4, kLeft, "FAC2"); }),
            (G{text(0, "TEXT"), text(8, "FAC2"), real(10, 1), real(20, 3), real(40, 2.5f), text(1, "12.34")}));
  auto label = [](float v) {
    G g = draw_groups([v](DxfWriter& w) { return draw_number(w, v, 0, 0, 0, 0, kLeft, "FAC2"); });
    // A left-justified label has six groups with the text last. Any other count gives a question
    // mark, so a wrong drawing fails the comparison instead of reading past the end.
    return g.size() == 6 ? g[5].text : std::string("?");
  };
  EXPECT_EQ(label(0.0f), "0.0");
  // The exponent form of a label keeps three digits and a zero before the point, unlike the six
  // digits without one that an ASCII real has.
  EXPECT_EQ(label(1.0e6f), "0.100E+07");
  EXPECT_EQ(label(0.001f), "0.100E-02");
  EXPECT_EQ(label(-5.0e-4f), "-0.500E-03");
  // 0.125 and -0.5 may lose trailing fraction zeros, never the leading 0.
  EXPECT_EQ(label(0.125f).substr(0, 5), "0.125");
  EXPECT_EQ(label(-0.5f).substr(0, 4), "-0.5");
}

TEST(Numbers, FittedLabelsUseTheLabelHeight) {
  // "12.34" is 5 characters of 2.5: 12.5 mm.
  EXPECT_EQ(draw_groups([](DxfWriter& w) { return draw_number_fitted_right(w, 12.34f, 0, 20, 3, 4, kRight, "FAC"); }),
            (G{text(0, "TEXT"), text(8, "FAC"), real(10, 7.5f), real(20, 3), real(40, 2.5f), real(41, 1),
               text(1, "12.34"), integer(72, 2), real(11, 20), real(21, 4)}));
  EXPECT_EQ(draw_groups([](DxfWriter& w) { return draw_number_fitted_centred(w, 12.34f, 0, 20, 3, 4, kLeft, "FAC"); }),
            (G{text(0, "TEXT"), text(8, "FAC"), real(10, 3.75f), real(20, 3), real(40, 2.5f), real(41, 1),
               text(1, "12.34")}));
}

TEST(Primitives, StopAtTheFirstRefusedWrite) {
  const DrawStep steps[] = {
      [](DxfWriter& w) { return draw_line(w, 1, 2, 3, 4, "DL"); },
      [](DxfWriter& w) { return draw_rectangle(w, 1, 2, 3, 4, "DL"); },
      [](DxfWriter& w) { return draw_styled_line(w, 1, 2, 3, 4, "DL", 5, "DOT"); },
      [](DxfWriter& w) { return draw_styled_rectangle(w, 1, 2, 3, 4, "DL", 5, "DOT"); },
      [](DxfWriter& w) { return draw_text(w, "a", 1, 2, 3, 4, 5, kCentred, "DL"); },
      [](DxfWriter& w) { return draw_vertical_text(w, "a", 1, 2, 3, "DL"); },
      [](DxfWriter& w) { return draw_left_text(w, "a", 1, 2, 3, "DL"); },
      [](DxfWriter& w) { return draw_insert(w, "PROBA", "FAC", 1, 2); },
      [](DxfWriter& w) { return draw_text_fitted_right(w, "a", 1, 2, 3, 4, 5, kRight, "DL"); },
      [](DxfWriter& w) { return draw_text_fitted_centred(w, "a", 1, 2, 3, 4, 5, kMiddle, "DL"); },
      [](DxfWriter& w) { return draw_number(w, 1, 1, 2, 3, 4, kRight, "DL"); },
      [](DxfWriter& w) { return draw_number_fitted_right(w, 1, 1, 2, 3, 4, kRight, "DL"); },
      [](DxfWriter& w) { return draw_number_fitted_centred(w, 1, 1, 2, 3, 4, kRight, "DL"); },
  };
  // Both encodings are run because their groups differ in length, and so do the places where a
  // write can be refused.
  for (bool bin : {false, true}) {
    for (const DrawStep& step : steps) expect_stops_at_failures(step, bin);
  }
}

TEST(DrawingEnd, IsExactlyEndsecAndEof) {
  std::vector<std::uint8_t> ascii = draw_bytes([](DxfWriter& w) { return write_drawing_end(w); }, false);
  EXPECT_EQ(std::string(ascii.begin(), ascii.end()), "  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
  std::vector<std::uint8_t> bin = draw_bytes([](DxfWriter& w) { return write_drawing_end(w); }, true);
  // The literal is split before each E because that letter is a hex digit and would be read as
  // part of the escape in front of it.
  EXPECT_EQ(std::string(bin.begin(), bin.end()), "\x00" "ENDSEC\x00\x00" "EOF\x00"s);
  for (bool binary : {false, true})
    expect_stops_at_failures([](DxfWriter& w) { return write_drawing_end(w); }, binary);
}

}  // namespace
}  // namespace vrk
