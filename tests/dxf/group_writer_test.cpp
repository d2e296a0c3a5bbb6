// Groups byte for byte in both encodings, the code page table of texts, and
// what a refused write does to a group.

#include "dxf/group_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "dxf/memory_sink.h"
#include "tests/support/status_printer.h"

namespace vrk {
namespace {

using Bytes = std::string;

// A string, not a vector, so that results compare directly with literals, NUL bytes included.
Bytes bytes_of(const MemorySink& sink) { return Bytes(sink.bytes().begin(), sink.bytes().end()); }

// One call and the bytes it must give. The call is kept as a function so that both tests below can
// run it, each on a sink of its own.
struct GroupCase {
  const char* what;
  bool binary;
  std::function<Status(DxfWriter&)> put;
  Bytes expected;
};

// Found by GoogleTest through the namespace of GroupCase, so it must stay in that namespace;
// without it a failing case would be shown as a dump of the struct's raw bytes.
void PrintTo(const GroupCase& c, std::ostream* out) { *out << c.what << (c.binary ? " (binary)" : " (ASCII)"); }

class GroupBytes : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupBytes, AreExactAndWrittenInOnePiece) {
  const GroupCase& c = GetParam();
  MemorySink sink;
  OutputTarget target{c.binary, false};
  DxfWriter w{sink, target};
  ASSERT_EQ(c.put(w), Status::ok);
  EXPECT_EQ(bytes_of(sink), c.expected);
  // The count matters beside the bytes: a code and its value handed over separately would give the
  // same bytes but two writes, and a refusal between them would leave half a group.
  EXPECT_EQ(sink.writes(), 1u);
}

// A sink whose buffer has room for every group of the table and whose
// write() refuses: the groups must be encoded in the buffer itself.
class RoomOnlySink final : public ByteSink {
 public:
  // Offers the whole array to the base class as free space. The array is already zeroed here,
  // since member initialisers run before the constructor's body.
  RoomOnlySink() { set_free(buffer_, sizeof buffer_); }
  // A group that takes the way through write() instead of the free space fails its put, so the
  // test notices the detour.
  Status write(const void*, std::size_t) override { return Status::failed; }
  // The start of the free space moves forward as groups are encoded, so its distance from the
  // start of the array is the count of bytes taken.
  Bytes bytes() const { return Bytes(reinterpret_cast<const char*>(buffer_), free_bytes() - buffer_); }

 private:
  // Each case has a new sink and puts one group, the longest being the 23 bytes of code 1010, so
  // 256 leaves ample room.
  std::uint8_t buffer_[256] = {};
};

TEST_P(GroupBytes, AreTheSameEncodedInTheSinksOwnBuffer) {
  const GroupCase& c = GetParam();
  RoomOnlySink sink;
  OutputTarget target{c.binary, false};
  DxfWriter w{sink, target};
  ASSERT_EQ(c.put(w), Status::ok);
  EXPECT_EQ(sink.bytes(), c.expected);
}

using namespace std::string_literals;

// The expected bytes may come from a plain literal here, as the ASCII groups of the table hold no
// NUL.
GroupCase ascii(const char* what, std::function<Status(DxfWriter&)> put, Bytes expected) {
  return {what, false, std::move(put), std::move(expected)};
}
// Expected bytes need the s suffix at the call: converted from a plain literal they would end at
// the first NUL, which for code 0 is the first byte.
GroupCase binary(const char* what, std::function<Status(DxfWriter&)> put, Bytes expected) {
  return {what, true, std::move(put), std::move(expected)};
}

// Codes are right-justified in three columns, integers in six and reals in fifteen, each line
// ended by CR LF. A real keeps six significant digits: 123456.5 lies midway and becomes 123457.,
// while 1e6 needs a seventh digit before the point and turns to .100000E+07. An integer too wide
// for its field gives six stars, not a longer line, and the put still reports ok.
INSTANTIATE_TEST_SUITE_P(
    Ascii, GroupBytes,
    ::testing::Values(
        ascii("0 SECTION", [](DxfWriter& w) { return dxf_put_string(w, 0, "SECTION"); }, "  0\r\nSECTION\r\n"),
        ascii("70 int 0", [](DxfWriter& w) { return dxf_put_int32(w, 70, 0); }, " 70\r\n     0\r\n"),
        ascii("62 int -7", [](DxfWriter& w) { return dxf_put_int32(w, 62, -7); }, " 62\r\n    -7\r\n"),
        ascii("62 int16 -7", [](DxfWriter& w) { return dxf_put_int16(w, 62, -7); }, " 62\r\n    -7\r\n"),
        ascii("int16 -32768 fills the field", [](DxfWriter& w) { return dxf_put_int16(w, 70, -32768); },
              " 70\r\n-32768\r\n"),
        ascii("int 65000", [](DxfWriter& w) { return dxf_put_int32(w, 70, 65000); }, " 70\r\n 65000\r\n"),
        ascii("int 999999 still fits", [](DxfWriter& w) { return dxf_put_int32(w, 70, 999999); },
              " 70\r\n999999\r\n"),
        ascii("int one million overflows", [](DxfWriter& w) { return dxf_put_int32(w, 70, 1000000); },
              " 70\r\n******\r\n"),
        ascii("int -100000 overflows", [](DxfWriter& w) { return dxf_put_int32(w, 70, -100000); },
              " 70\r\n******\r\n"),
        ascii("40 real 2.5", [](DxfWriter& w) { return dxf_put_real(w, 40, 2.5f); }, " 40\r\n    2.50000    \r\n"),
        ascii("42 real 0.402121", [](DxfWriter& w) { return dxf_put_real(w, 42, 0.402121f); },
              " 42\r\n    .402121    \r\n"),
        ascii("10 real 0", [](DxfWriter& w) { return dxf_put_real(w, 10, 0.0f); }, " 10\r\n    .000000    \r\n"),
        ascii("real -0.05 in exponent form", [](DxfWriter& w) { return dxf_put_real(w, 20, -0.05f); },
              " 20\r\n   -.500000E-01\r\n"),
        // A tie rounds away from zero; negative zero has no sign.
        ascii("real tie 123456.5", [](DxfWriter& w) { return dxf_put_real(w, 10, 123456.5f); },
              " 10\r\n    123457.    \r\n"),
        ascii("real -0", [](DxfWriter& w) { return dxf_put_real(w, 20, -0.0f); }, " 20\r\n    .000000    \r\n"),
        ascii("real 1e6 in exponent form", [](DxfWriter& w) { return dxf_put_real(w, 30, 1.0e6f); },
              " 30\r\n    .100000E+07\r\n"),
        // The code line at the edges of its three columns and past them.
        ascii("code 9", [](DxfWriter& w) { return dxf_put_string(w, 9, "$ACADVER"); }, "  9\r\n$ACADVER\r\n"),
        ascii("code 99", [](DxfWriter& w) { return dxf_put_int16(w, 99, 1); }, " 99\r\n     1\r\n"),
        ascii("code 100", [](DxfWriter& w) { return dxf_put_string(w, 100, "AcDbLine"); }, "100\r\nAcDbLine\r\n"),
        ascii("code 999", [](DxfWriter& w) { return dxf_put_string(w, 999, "X"); }, "999\r\nX\r\n"),
        ascii("code 1010 takes four columns", [](DxfWriter& w) { return dxf_put_real(w, 1010, 1.0f); },
              "1010\r\n    1.00000    \r\n"),
        ascii("code -1 keeps three columns", [](DxfWriter& w) { return dxf_put_string(w, -1, "X"); },
              " -1\r\nX\r\n"),
        ascii("empty text", [](DxfWriter& w) { return dxf_put_string(w, 1, ""); }, "  1\r\n\r\n"),
        ascii("text keeps its blanks", [](DxfWriter& w) { return dxf_put_string(w, 1, " A B "); },
              "  1\r\n A B \r\n")));

// A code is one byte, an integer two with the low one first, a real an eight-byte double, and a
// text ends with a NUL. So -7, 0xFFF9, is written f9 ff, and 65537, 0x10001, keeps just 01 00. The
// literal for EOF is split after its first byte because a hex escape runs on through hex digits
// and would swallow the E.
INSTANTIATE_TEST_SUITE_P(
    Binary, GroupBytes,
    ::testing::Values(
        binary("0 EOF", [](DxfWriter& w) { return dxf_put_string(w, 0, "EOF"); }, "\x00" "EOF\x00"s),
        binary("62 int -7", [](DxfWriter& w) { return dxf_put_int32(w, 62, -7); }, "\x3e\xf9\xff"s),
        binary("70 int 65537 keeps the low half", [](DxfWriter& w) { return dxf_put_int32(w, 70, 65537); },
               "\x46\x01\x00"s),
        binary("int16 -2", [](DxfWriter& w) { return dxf_put_int16(w, 70, -2); }, "\x46\xfe\xff"s),
        binary("10 real 1.0", [](DxfWriter& w) { return dxf_put_real(w, 10, 1.0f); },
               "\x0a\x00\x00\x00\x00\x00\x00\xf0\x3f"s),
        // 0.1f is 0x3DCCCCCD; widened: exponent 0x3FB, fraction 0x4CCCCD << 29.
        binary("40 real 0.1 widened exactly", [](DxfWriter& w) { return dxf_put_real(w, 40, 0.1f); },
               "\x28\x00\x00\x00\xa0\x99\x99\xb9\x3f"s),
        binary("real -2.5", [](DxfWriter& w) { return dxf_put_real(w, 20, -2.5f); },
               "\x14\x00\x00\x00\x00\x00\x00\x04\xc0"s),
        binary("empty text", [](DxfWriter& w) { return dxf_put_string(w, 1, ""); }, "\x01\x00"s)));

TEST(BeginFile, AsciiWritesNothingBinaryTheSentinel) {
  for (bool bin : {false, true}) {
    MemorySink sink;
    OutputTarget target{bin, false};
    DxfWriter w{sink, target};
    ASSERT_EQ(dxf_begin_file(w), Status::ok);
    // Both arms are std::string, so the comparison covers the NUL that ends the 22 bytes of the
    // sentinel.
    EXPECT_EQ(bytes_of(sink), bin ? "AutoCAD Binary DXF\r\n\x1a\x00"s : ""s);
  }
}

// The groups are 5002 bytes in binary and 5007 in ASCII, and even at that length must reach the
// sink in a single write.
TEST(LongText, IsWrittenWholeInOnePiece) {
  const std::string text(5000, 'x');
  for (bool bin : {false, true}) {
    MemorySink sink;
    OutputTarget target{bin, false};
    DxfWriter w{sink, target};
    ASSERT_EQ(dxf_put_string(w, 1, text), Status::ok);
    EXPECT_EQ(bytes_of(sink), bin ? "\x01"s + text + "\x00"s : "  1\r\n"s + text + "\r\n"s);
    EXPECT_EQ(sink.writes(), 1u);
  }
}

TEST(Cyrillic, TableMovesLettersAndLeavesBoxDrawing) {
  struct Row {
    std::uint8_t dos, windows;
  };
  // Two ranges move by a fixed distance: 0x80 to 0xAF by 0x40, so 0x80 gives 0xC0, and 0xE0 to
  // 0xEF by 0x10, so 0xE0 gives 0xF0. The signs from 0xF0 up follow no such rule and are listed
  // one by one. The mapping has no inverse: 0xB0 stays while 0xF8 also becomes 0xB0.
  const Row rows[] = {
      {0x41, 0x41}, {0x7F, 0x7F},                              // ASCII
      {0x80, 0xC0}, {0x9F, 0xDF}, {0xA0, 0xE0}, {0xAF, 0xEF},  // A..Ya, a..p
      {0xE0, 0xF0}, {0xEF, 0xFF},                              // r..ya
      {0xB0, 0xB0}, {0xB3, 0xB3}, {0xC5, 0xC5}, {0xDF, 0xDF},  // box drawing stays
      {0xF0, 0xA8}, {0xF1, 0xB8},                              // Yo, yo
      {0xF2, 0xAA}, {0xF3, 0xBA}, {0xF4, 0xAF}, {0xF5, 0xBF}, {0xF6, 0xA1}, {0xF7, 0xA2},
      {0xF8, 0xB0}, {0xFA, 0xB7}, {0xFC, 0xB9}, {0xFD, 0xA4}, {0xFF, 0xA0},
      {0xF9, 0xF9}, {0xFB, 0xFB}, {0xFE, 0xFE},  // not in 1251: kept
  };
  // The cast makes the byte print as a number; streamed as it is, it would appear as a character.
  for (const Row& r : rows) EXPECT_EQ(cyrillic_1251(r.dos), r.windows) << std::hex << int(r.dos);
}

TEST(Cyrillic, LettersNeverShareAByte) {
  // Two letters landing on one 1251 byte would make a text unreadable; the
  // box-drawing bytes, which 1251 lacks, may fall on letters.
  int seen[256] = {};
  for (int b = 0; b < 256; ++b) {
    // Left out are 0xB0 to 0xDF, the box drawing, and the three bytes kept for want of a
    // counterpart. Counting them would fail the test: 0xC5 stays 0xC5, where the letter 0x85 also
    // lands.
    bool letter_or_sign = b <= 0xAF || (b >= 0xE0 && b != 0xF9 && b != 0xFB && b != 0xFE);
    if (letter_or_sign) ++seen[cyrillic_1251(static_cast<std::uint8_t>(b))];
  }
  for (int b = 0; b < 256; ++b) EXPECT_LE(seen[b], 1) << std::hex << b;
}

TEST(Cyrillic, ConvertsOnlyTextsAndOnlyWhenAsked) {
  // "Yolka" in 866, then the sample bytes of a title.
  const std::string dos = "\xf0\xab\xaa\xa0 \x80\xa0\xaf\xe0\xef\xb3 AZ";
  // The blanks, the letters AZ and the box-drawing byte 0xB3 are equal in both strings; the other
  // bytes differ.
  const std::string windows = "\xa8\xeb\xea\xe0 \xc0\xe0\xef\xf0\xff\xb3 AZ";
  for (bool bin : {false, true}) {
    for (bool convert : {false, true}) {
      MemorySink sink;
      OutputTarget target{bin, convert};
      DxfWriter w{sink, target};
      ASSERT_EQ(dxf_put_string(w, 1, dos), Status::ok);
      const std::string& body = convert ? windows : dos;
      // Conversion changes the text alone: the code and the ending around it are the same for
      // either setting, and the length does not change.
      EXPECT_EQ(bytes_of(sink), bin ? "\x01"s + body + "\x00"s : "  1\r\n"s + body + "\r\n"s)
          << "binary " << bin << " convert " << convert;
    }
  }
}

TEST(RefusedWrite, IsReportedAndKeepsNothingOfTheGroup) {
  for (bool bin : {false, true}) {
    OutputTarget target{bin, true};
    const std::function<Status(DxfWriter&)> puts[] = {
        [](DxfWriter& w) { return dxf_put_int16(w, 70, 1); },
        [](DxfWriter& w) { return dxf_put_int32(w, 62, 7); },
        [](DxfWriter& w) { return dxf_put_real(w, 10, 1.5f); },
        [](DxfWriter& w) { return dxf_put_string(w, 1, "\x80text"); },
        [](DxfWriter& w) { return dxf_put_string(w, 1, std::string(2000, 'y')); },
    };
    for (const auto& put : puts) {
      // An unlimited sink measures the group first, because its length depends on the encoding and
      // the budgets below derive from it.
      MemorySink full;
      DxfWriter wf{full, target};
      ASSERT_EQ(put(wf), Status::ok);
      // Any budget short of the whole group refuses it.
      for (std::size_t k : {std::size_t{0}, full.bytes().size() - 1}) {
        MemorySink sink;
        sink.fail_after(k);
        DxfWriter w{sink, target};
        EXPECT_EQ(put(w), Status::failed);
        EXPECT_TRUE(sink.failed());
        EXPECT_TRUE(sink.bytes().empty());
      }
    }
    MemorySink sink;
    DxfWriter w{sink, target};
    sink.fail_after(0);
    // With no budget at all ASCII still succeeds, since it has nothing to write at the beginning.
    EXPECT_EQ(dxf_begin_file(w), bin ? Status::failed : Status::ok);
  }
}

TEST(NonFiniteReal, IsRefusedAndWritesNothing) {
  for (bool bin : {false, true}) {
    OutputTarget target{bin, false};
    // Neither encoding may let these through: binary could hold them as doubles, yet is held to
    // the same refusal as ASCII.
    for (float v : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()}) {
      MemorySink sink;
      DxfWriter w{sink, target};
      // The sink has no limit here, so the failure comes from the value itself and not from a
      // refused write.
      EXPECT_EQ(dxf_put_real(w, 10, v), Status::failed) << v << (bin ? " binary" : " ASCII");
      EXPECT_TRUE(sink.bytes().empty());
    }
  }
}

}  // namespace
}  // namespace vrk

namespace vrk {
namespace {

// A drawing in model units: the drawn (sheet) value as the drawing makes
// it, a model number divided by the units per mm in single precision, and
// the text the group must carry.
struct ModelCase {
  const char* what;
  float drawn;
  double x_per_mm, y_per_mm;
  SheetMeasure measure;
  const char* text;
};

void PrintTo(const ModelCase& c, std::ostream* out) { *out << c.what; }

class ModelUnitGroups : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ModelUnitGroups, CarryTheModelNumberTheDrawnValueCameFrom) {
  const ModelCase& c = GetParam();
  MemorySink sink;
  OutputTarget target;
  target.model_coordinates = true;
  DxfWriter w{sink, target, ModelUnits{c.x_per_mm, c.y_per_mm}};
  ASSERT_EQ(dxf_put_measure(w, 10, c.drawn, c.measure), Status::ok);
  EXPECT_EQ(bytes_of(sink), " 10\r\n" + std::string(c.text) + "\r\n");
}

float divided(float model, float per_mm) { return model / per_mm; }

INSTANTIATE_TEST_SUITE_P(
    Ascii, ModelUnitGroups,
    ::testing::Values(
        // 4512345 / 3 is 1504115 on the sheet, exactly.
        ModelCase{"7-digit northing at 3 units a mm", divided(4512345, 3), 3, 3, SheetMeasure::y, "4512345"},
        // 1504141.1666.. narrows to 1504141.125, which times 3 is
        // 4512423.375; the single-precision number that gives it back is
        // 4512423.5, not the nearer decimal 4512423.4.
        ModelCase{"a half unit comes back a half", divided(4512423.5f, 3), 3, 3, SheetMeasure::y, "4512423.5"},
        ModelCase{"a quarter comes back a quarter", divided(512466.25f, 3), 3, 3, SheetMeasure::x, "512466.25"},
        ModelCase{"a model number of one decimal", divided(178123.4f, 10), 10, 10, SheetMeasure::x, "178123.4"},
        ModelCase{"negative", divided(-4512345, 3), 3, 3, SheetMeasure::x, "-4512345"},
        // 1504141.25 times 3 lies between the single-precision numbers
        // 4512423.5 and 4512424, neither of which gives it back: the
        // shortest decimal of [4512423.5625, 4512423.9375] nearest the
        // middle.
        ModelCase{"a position computed on the sheet", 1504141.25f, 3, 3, SheetMeasure::x, "4512423.8"},
        ModelCase{"a text height", 2.5f, 10, 10, SheetMeasure::size, "25"},
        ModelCase{"a size takes the horizontal scale", 2.5f, 10, 0.5, SheetMeasure::size, "25"},
        ModelCase{"up a profile: the vertical scale", divided(1200, 0.5f), 10, 0.5, SheetMeasure::y, "1200"},
        ModelCase{"across a profile: the horizontal scale", divided(1200, 10), 10, 0.5, SheetMeasure::x, "1200"},
        ModelCase{"an angle is as drawn", 90.0f, 3, 3, SheetMeasure::none, "90"},
        ModelCase{"a level is as drawn", 105.3f, 3, 3, SheetMeasure::none, "105.3"},
        ModelCase{"zero", 0.0f, 3, 3, SheetMeasure::x, "0"},
        ModelCase{"negative zero has no sign", -0.0f, 3, 3, SheetMeasure::y, "0"},
        ModelCase{"a tiny value in exponent form", 1e-30f, 1, 1, SheetMeasure::x, "1e-30"}));

TEST(ModelUnitGroups, BinaryCarriesTheDoubleOfTheModelNumbersText) {
  OutputTarget target;
  target.binary_dxf = true;
  target.model_coordinates = true;
  using namespace std::string_literals;
  const struct {
    float drawn;
    double per_mm;
    Bytes expected;
  } cases[] = {
      // 4512345 = 1.0758.. x 2^22: exponent 0x415, fraction 318041 << 30.
      {divided(4512345, 3), 3, "\x0a\x00\x00\x00\x40\x96\x36\x51\x41"s},
      // The double nearest 178123.4, not the single-precision
      // 178123.40625 the model file holds.
      {divided(178123.4f, 10), 10, "\x0a\x33\x33\x33\x33\x5b\xbe\x05\x41"s},
  };
  for (const auto& c : cases) {
    MemorySink sink;
    DxfWriter w{sink, target, ModelUnits{c.per_mm, c.per_mm}};
    ASSERT_EQ(dxf_put_measure(w, 10, c.drawn, SheetMeasure::x), Status::ok);
    EXPECT_EQ(bytes_of(sink), c.expected) << c.drawn;
  }
}

TEST(ModelUnitGroups, WithoutModelCoordinatesAMeasureIsTheRealAsDrawn) {
  // The prologue sets no scale unless the target asks for model units.
  MemorySink sink;
  OutputTarget target;
  DxfWriter w{sink, target};
  use_model_units(w, 3, 3);
  ASSERT_EQ(dxf_put_measure(w, 10, 2.5f, SheetMeasure::size), Status::ok);
  EXPECT_EQ(bytes_of(sink), " 10\r\n    2.50000    \r\n");
}

}  // namespace
}  // namespace vrk
