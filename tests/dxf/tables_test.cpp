// The line type and layer entries and the TABLES section, read back as
// groups.

#include "dxf/memory_sink.h"
#include "dxf/tables.h"

#include <gtest/gtest.h>

#include "tests/support/dxf_drawing.h"

namespace vrk {
namespace {

using namespace vrk::test;
using G = std::vector<DxfGroup>;

// LineTypeOrder moves only groups 2, 70 and 3; each case therefore lists those three as its head,
// and the groups from 72 onwards are shared by all three orders.
TEST(DxfTables, LineTypeEntryWritesNameFlagsAndDescriptionInItsOrder) {
  const struct {
    LineTypeOrder order;
    G head;  // the groups after 0 LTYPE up to the alignment
  } cases[] = {
      {LineTypeOrder::name_flags_description, {text(2, "DOT9"), integer(70, 0), text(3, "Dots")}},
      {LineTypeOrder::flags_name_description, {integer(70, 0), text(2, "DOT9"), text(3, "Dots")}},
      {LineTypeOrder::name_description_flags, {text(2, "DOT9"), text(3, "Dots"), integer(70, 0)}},
  };
  for (const auto& c : cases) {
    // The pattern length 2.0 is the sum of the sizes of the three elements, 0.5 + 0 + 1.5, and the
    // count 3 announces them.
    const DxfLineType t{"DOT9", "Dots", 2.0f, 3, {-0.5f, 0.0f, -1.5f}, c.order};
    G expected{text(0, "LTYPE")};
    expected.insert(expected.end(), c.head.begin(), c.head.end());
    // Group 73 carries the element count and 40 the pattern length, then one group 49 follows for
    // each element in its given order, with its sign kept.
    expected.insert(expected.end(), {integer(72, 65), integer(73, 3), real(40, 2.0), real(49, -0.5), real(49, 0.0),
                                     real(49, -1.5)});
    EXPECT_EQ(draw_groups([&](DxfWriter& w) { return write_line_type_entry(w, t); }), expected)
        << static_cast<int>(c.order);
  }
}

// The counts in group 70 of the LTYPE and LAYER heads are fixed at 12 and 14. One entry of each is
// passed here, so a head that counted its entries would write 1 and fail the comparison.
TEST(DxfTables, TableHeadsAnnounceTwelveLineTypesAndFourteenLayersWhateverFollows) {
  const DxfLineType solid{"CONTINUOUS", "Solid line", 0.0f, 0, {}};
  const DxfLayer off{"FAC2", -3, "CONTINUOUS"};
  const G expected{text(0, "SECTION"), text(2, "TABLES"),                                            //
                   text(0, "TABLE"),   text(2, "LTYPE"),   integer(70, 12),                          //
                   text(0, "LTYPE"),   text(2, "CONTINUOUS"), integer(70, 0), text(3, "Solid line"),  //
                   integer(72, 65),    integer(73, 0),     real(40, 0.0),                            //
                   text(0, "ENDTAB"),                                                                 //
                   text(0, "TABLE"),   text(2, "LAYER"),   integer(70, 14),                          //
                   text(0, "LAYER"),   text(2, "FAC2"),    integer(70, 14), integer(62, -3),         //
                   text(6, "CONTINUOUS"),                                                             //
                   text(0, "ENDTAB"),                                                                 //
                   text(0, "TABLE"),   text(2, "STYLE"),                                             //
                   text(0, "STYLE"),   text(2, "STANDARD"), integer(70, 2), real(40, 0.0), real(41, 1.0),
                   real(50, 0.0),      integer(71, 0),     real(42, 0.402121f), text(3, "russ"),     //
                   text(0, "ENDTAB"),  text(0, "ENDSEC")};
  // Each pair is a pointer and a count, so the tables see one line type and one layer.
  EXPECT_EQ(draw_groups([&](DxfWriter& w) { return write_tables_section(w, {&solid, 1}, {&off, 1}); }), expected);
}

TEST(DxfTables, HeaderNamesTheReleaseAndTheCodePageFirstWhenAsked) {
  // The limits and the extents both come from the four numbers 1, 2, 3, 4: (1, 2) is the lower
  // corner and (3, 4) the upper. The order counts in the comparison: $LIMMIN comes before $LIMMAX,
  // but $EXTMAX before $EXTMIN.
  const G limits{text(9, "$LIMMIN"), real(10, 1.0), real(20, 2.0), text(9, "$LIMMAX"), real(10, 3.0),
                 real(20, 4.0),      text(9, "$EXTMAX"), real(10, 3.0), real(20, 4.0), text(9, "$EXTMIN"),
                 real(10, 1.0),      real(20, 2.0)};
  // The windows flag alone adds no group; it only selects the code page name once declare is set.
  const struct {
    bool declare, windows;
    G head;  // the groups between 2 HEADER and the limits
  } cases[] = {
      {false, false, {}},
      {false, true, {}},
      {true, false, {text(9, "$ACADVER"), text(1, "AC1009"), text(9, "$DWGCODEPAGE"), text(3, "ANSI_866")}},
      {true, true, {text(9, "$ACADVER"), text(1, "AC1009"), text(9, "$DWGCODEPAGE"), text(3, "ANSI_1251")}},
  };
  for (const auto& c : cases) {
    for (bool binary : {false, true}) {
      MemorySink sink;
      const OutputTarget target{binary, c.windows, c.declare};
      DxfWriter w{sink, target};
      ASSERT_EQ(dxf_begin_file(w), Status::ok);
      // No EOF group is written after the section, and decoding must still succeed and end at
      // ENDSEC.
      ASSERT_EQ(write_header_section(w, 1, 2, 3, 4), Status::ok);
      DxfDecoded d = decode_dxf(sink.bytes());
      ASSERT_TRUE(d.ok) << d.error;
      G expected{text(0, "SECTION"), text(2, "HEADER")};
      expected.insert(expected.end(), c.head.begin(), c.head.end());
      expected.insert(expected.end(), limits.begin(), limits.end());
      expected.push_back(text(0, "ENDSEC"));
      // The flags are printed as three digits on failure: 101 means declared, code page 866,
      // binary.
      EXPECT_EQ(d.groups, expected) << c.declare << c.windows << binary;
    }
  }
}

}  // namespace
}  // namespace vrk
