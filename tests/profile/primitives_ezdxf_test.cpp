// A whole profile drawing with one entity of every primitive, read by a real
// DXF reader in both encodings and both code pages.

#include <gtest/gtest.h>

#include "dxf/memory_sink.h"
#include "dxf/primitives.h"
#include "profile/profile_prologue.h"
#include "tests/support/dxf_groups.h"
#include "tests/support/ezdxf_reader.h"
#include "tests/support/status_printer.h"

namespace vrk {
namespace {

using namespace vrk::test;

// "Profile Yolka" in code page 866.
constexpr std::string_view kTitle = "\x8f\xe0\xae\xe4\xa8\xab\xec \xf0\xab\xaa\xa0";

// The prologue has to come first and the drawing end last, because the primitives are entities
// that need the sections around them. Titles pass through both code pages, and the three numbers
// cover an ordinary, a small negative and a large value.
Status every_primitive(DxfWriter& w) {
  DrawingSettings s;
  return DxfSequence(w)
      .then([&](DxfWriter& x) { return begin_profile_drawing(x, s, 20, 120, 10, 100); })
      .then([](DxfWriter& x) { return draw_line(x, 20, 10, 120, 100, "DL"); })
      .then([](DxfWriter& x) { return draw_rectangle(x, 30, 20, 50, 40, "HAT"); })
      .then([](DxfWriter& x) { return draw_styled_line(x, 20, 50, 120, 50, "GRI", 7, "DASHED"); })
      .then([](DxfWriter& x) { return draw_styled_rectangle(x, 60, 20, 80, 40, "DLA", -7, "DOT"); })
      .then([](DxfWriter& x) { return draw_text(x, kTitle, 20, 70, 120, 120, 5, kCentred, "BOR"); })
      .then([](DxfWriter& x) { return draw_vertical_text(x, kTitle, 10, 20, 3, "BOR"); })
      .then([](DxfWriter& x) { return draw_text_fitted_right(x, "Depth", 120, 130, 5, 5, 2.5f, kRight, "BOR"); })
      .then([](DxfWriter& x) { return draw_text_fitted_centred(x, kTitle, 20, 40, 0, 0, 2.5f, kLeft, "BOR"); })
      .then([](DxfWriter& x) { return draw_number(x, 12.34f, 20, 20, 5, 5, kLeft, "FAC2"); })
      .then([](DxfWriter& x) { return draw_number_fitted_right(x, -5.0e-4f, 60, 80, 5, 5, kRight, "FAC2"); })
      .then([](DxfWriter& x) { return draw_number_fitted_centred(x, 1.0e6f, 80, 90, 5, 5, kMiddle, "FAC"); })
      .then([](DxfWriter& x) { return write_drawing_end(x); })
      .result();
}

TEST(Ezdxf, ReadsEveryPrimitiveInEveryEncoding) {
  for (bool bin : {false, true}) {
    for (bool windows : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (bin ? "binary" : "ASCII") << (windows ? ", 1251" : ", 866"));
      MemorySink sink;
      OutputTarget target{bin, windows};
      DxfWriter w{sink, target};
      ASSERT_EQ(every_primitive(w), Status::ok);

      // The drawing is decoded by the test support first, so a failure there is told apart from
      // one that only the outside reader finds.
      DxfDecoded d = decode_dxf(sink.bytes());
      ASSERT_TRUE(d.ok) << d.error;
      std::vector<DxfEntity> written = dxf_entities(d.groups);
      // The first 4 are the lines of the prologue; then come the line, the rectangle, the styled
      // line and the styled rectangle, 14 in all.
      ASSERT_EQ(count(written, "LINE"), 4u + 1 + 4 + 1 + 4);
      // Four texts and three numbers, since a number is drawn as a TEXT too.
      ASSERT_EQ(count(written, "TEXT"), 7u);

      EzdxfReport r = ezdxf_read(sink.bytes());
      ASSERT_TRUE(r.ok) << r.output;
      // The reader is given bytes alone, so it must recognise the encoding from them.
      EXPECT_EQ(r.binary, bin);
      EXPECT_GE(r.entities, static_cast<int>(written.size())) << r.output;
      EXPECT_EQ(r.count("LINE"), 14) << r.output;
      EXPECT_EQ(r.count("TEXT"), 7) << r.output;
      // The four prologue lines and the four texts are on BOR; the numbers go to FAC2 and FAC.
      EXPECT_EQ(r.on_layer("BOR"), 4 + 4) << r.output;
    }
  }
}

TEST(Ezdxf, RejectsACutDrawing) {
  MemorySink sink;
  OutputTarget target{true, false};
  DxfWriter w{sink, target};
  ASSERT_EQ(every_primitive(w), Status::ok);
  // Keeps half of the bytes and three more, for example 503 of 1000, so the closing groups are
  // lost.
  std::vector<std::uint8_t> cut(sink.bytes().begin(), sink.bytes().begin() + sink.bytes().size() / 2 + 3);
  EXPECT_FALSE(ezdxf_read(cut).ok);
}

}  // namespace
}  // namespace vrk
