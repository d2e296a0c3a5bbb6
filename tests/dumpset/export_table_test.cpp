// The dBASE III table: field names, column formats, the header and the
// records; every table written here is read back by dbfread.

#include <gtest/gtest.h>

#include <cstring>

#include "tests/dumpset/dumpset_run.h"

namespace vrk::test {
namespace {

// All names go into one table, and the suffix pair counts on across different names: the second
// __AS takes _AA, the second X takes _AB, NAMES takes _AC. Capitals and small letters clash, a
// leading digit gets an underscore in front, and a long name keeps its first eight characters
// before the suffix, as in ABCDEFGH_AD.
TEST(FieldNames, TransliterationAndSuffixPairsOfOneRun) {
  FieldNameTable t;
  for (const char* name : {"NAMES", "X", "\x97\x80\x91", "\x98\x80\x91", "1ST", "x", "NAMES", "a b",
                           "\xA1\xE3\xE0", "ABCDEFGHIJ", "ABCDEFGHIJ"})
    make_field_name(t, name);
  const char* const expected[] = {"NAMES", "X", "__AS", "__AS_AA", "_1ST", "X_AB", "NAMES_AC", "A_B",
                                  "BUR", "ABCDEFGHIJ", "ABCDEFGH_AD"};
  // Fatal on a mismatch, because the loop indexes expected by the size of the table.
  ASSERT_EQ(t.names.size(), std::size(expected));
  for (std::size_t i = 0; i < t.names.size(); ++i) EXPECT_EQ(t.names[i], expected[i]) << "name " << i;
}

// Index 0 is the plain Q, so index i carries pair number i: 26 is the last pair beginning with A,
// and 27 carries over to BA. Hence the 28 names.
TEST(FieldNames, SuffixPairRunsFromAAtoAZThenBA) {
  FieldNameTable t;
  for (int i = 0; i < 28; ++i) make_field_name(t, "Q");
  EXPECT_EQ(t.names[1], "Q_AA");
  EXPECT_EQ(t.names[2], "Q_AB");
  EXPECT_EQ(t.names[26], "Q_AZ");
  EXPECT_EQ(t.names[27], "Q_BA");
}

TEST(FieldNames, CharacterTable) {
  struct Case {
    std::uint8_t in, out;
  };
  // А Б В Ж З Й Х Ц Ч Э Ю Я, small а п р я, digits, "_", others.
  const Case cases[] = {{0x80, 'A'}, {0x81, 'B'}, {0x82, 'V'}, {0x86, '_'}, {0x87, 'Z'}, {0x89, 'J'},
                        {0x95, 'H'}, {0x96, 'C'}, {0x97, '_'}, {0x9D, '_'}, {0x9E, 'U'}, {0x9F, '_'},
                        {0xA0, 'A'}, {0xAF, 'P'}, {0xE0, 'R'}, {0xEE, 'U'}, {0xEF, '_'}, {'0', '0'},
                        {'9', '9'}, {'_', '_'}, {'z', 'Z'}, {'-', '_'}, {' ', '_'}, {0xF0, '_'}, {0xB0, '_'}};
  for (const Case& c : cases) {
    // The function changes the byte in place, so it works on a copy and the message can still show
    // the input.
    std::uint8_t ch = c.in;
    field_name_char(ch);
    EXPECT_EQ(ch, c.out) << "byte " << int(c.in);
  }
}

// The bound must be strictly above the value: 999 still gets three decimals, while 1000 moves on
// to two, and 1e-7 leaves the row that 5e-8 is in. The last row has no upper limit, so 1e13 and
// 1e20 share it. Without decimals the format is one wider than the column, since F8.0 also writes
// a decimal point, for which the column of 7 has no place.
TEST(ColumnFormat, FirstRowWhoseBoundExceedsTheLargestValue) {
  struct Case {
    float largest;
    int decimals, width;
    const char* format;
  };
  const Case cases[] = {
      {0.0f, 13, 15, "(F15.13)"},  {5e-8f, 13, 15, "(F15.13)"},  {1e-7f, 12, 14, "(F14.12)"},
      {0.05f, 7, 9, "(F 9. 7)"},   {0.5f, 6, 8, "(F 8. 6)"},     {999.0f, 3, 8, "(F 8. 3)"},
      {1000.0f, 2, 8, "(F 8. 2)"}, {99999.9f, 1, 8, "(F 8. 1)"}, {123456.0f, 0, 7, "(F 8. 0)"},
      {5e6f, 0, 8, "(F 9. 0)"},    {5e8f, 0, 11, "(F12. 0)"},    {5e9f, 0, 11, "(F12. 0)"},
      {1e13f, 0, 15, "(F16. 0)"},  {1e20f, 0, 15, "(F16. 0)"},
  };
  for (const Case& c : cases) {
    TableColumn col;
    col.largest = c.largest;
    choose_column_format(col);
    EXPECT_EQ(col.decimals, c.decimals) << c.largest;
    EXPECT_EQ(col.width, c.width) << c.largest;
    EXPECT_EQ(col.format, c.format) << c.largest;
  }
}

// Every test gets its own directory and exports in.mdl to out.dbf there, so a test can read the
// table back by that name after run() returns.
struct TableExport : ::testing::Test {
  ScratchDir dir;
  PosixFileSystem files;

  // Exports the layout with the given fifth argument; returns the table bytes.
  std::vector<unsigned char> run(const ModelFileLayout& layout, const std::string& missing_code) {
    dir.write("in.mdl", model_file_bytes(layout));
    DumpsetRun r = run_in_process(files, {"4", "1", dir.file("in.mdl"), dir.file("out.dbf"), missing_code});
    EXPECT_EQ(r.exit_code, 0) << r.console;
    return dir.read("out.dbf");
  }
};

// One coordinate with magnitudes below 1, one variable with a missing value
// and a large value.
ModelFileLayout small_and_large() {
  // The value 1.0E-30 marks V of the first point as missing. The apostrophe in the label must
  // reach the table unchanged.
  ModelFileLayout layout;
  layout.coordinates = {{"X", 1, 0, 1}};
  layout.variables = {{"V", ""}};
  layout.points = {{"O'NEIL", {0.5f, 1.0E-30f}}, {"P2", {-0.25f, 123456.0f}}};
  return layout;
}

TEST_F(TableExport, HeaderDescriptorsAndRecordsByteForByte) {
  std::vector<unsigned char> t = run(small_and_large(), "");
  // Three columns: a header of 32 * 4 + 1 bytes, records of 1 + 8 + 8 + 7.
  ASSERT_EQ(t.size(), 129u + 2 * 24 + 1);
  // Version 3, then the date 2024-03-09 that run_in_process passes by default, with the year as
  // 2024 - 1900 = 124. The numbers follow low byte first: 2 records, a header of 129 bytes and
  // records of 24.
  const unsigned char header[12] = {3, 124, 3, 9, 2, 0, 0, 0, 129, 0, 24, 0};
  EXPECT_EQ(std::memcmp(t.data(), header, 12), 0);
  for (int i = 12; i < 32; ++i) EXPECT_EQ(t[i], 0) << i;
  // The first 18 of the 32 bytes of a descriptor: the name padded with zeros to 11, the type, a
  // four-byte position in the record, the width and the decimals. Positions start at 1, after the
  // deletion mark, and grow by the widths: 1, 1 + 8 = 9, 9 + 8 = 17.
  const unsigned char label_field[18] = {'N', 'A', 'M', 'E', 'S', 0, 0, 0, 0, 0, 0, 'C', 1, 0, 0, 0, 8, 0};
  const unsigned char x_field[18] = {'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'N', 9, 0, 0, 0, 8, 6};
  const unsigned char v_field[18] = {'V', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'N', 17, 0, 0, 0, 7, 0};
  EXPECT_EQ(std::memcmp(t.data() + 32, label_field, 18), 0);
  EXPECT_EQ(std::memcmp(t.data() + 64, x_field, 18), 0);
  EXPECT_EQ(std::memcmp(t.data() + 96, v_field, 18), 0);
  EXPECT_EQ(t[128], 13);
  // A record begins with a blank, the mark of one that is not deleted. With an empty missing code
  // the missing value is written as 0.
  EXPECT_EQ(text_of({t.begin() + 129, t.end()}),
            " O'NEIL   .500000      0"
            " P2      -.250000 123456"
            "\x1A");
}

// The code counts towards the largest value even in X, where nothing is missing: its magnitude 999
// takes X from six decimals to three at the same width of 8. V already holds 123456 and keeps its
// format.
TEST_F(TableExport, MissingCodeWidensTheColumnsThatItMustFit) {
  std::vector<unsigned char> t = run(small_and_large(), "-999");
  EXPECT_EQ(text_of({t.begin() + 129, t.end()}),
            " O'NEIL      .500   -999"
            " P2         -.250 123456"
            "\x1A");
  EXPECT_EQ(read_table_back(dir.file("out.dbf")),
            "fields NAMES:C:8:0 X:N:8:3 V:N:7:0\n"
            "count 2\n"
            "record \"O'NEIL\"|0.5|-999\n"
            "record 'P2'|-0.25|123456\n");
}

// Field names are transliterated, but labels keep their Cyrillic bytes, which the reader returns
// as UTF-8. The value 1e20 needs 21 digits and cannot fit the widest column of 15, so it reads
// back as None, and the record still keeps its length.
TEST_F(TableExport, CyrillicAndDigitNamesAndLabelsReadBack) {
  ModelFileLayout layout;
  layout.coordinates = {{"X", 1, 0, 1}, {"1Y", 1, 0, 1}};
  layout.variables = {{"\x97\x80\x91", ""}, {"\x98\x80\x91", ""}, {"ABCDEFGHIJ", ""}, {"abcdefghij", ""}};
  layout.points = {{"\x8B\x93\x97 1", {1, 2, 3, 4, 5, 1e20f}}};
  run(layout, "0");
  EXPECT_EQ(read_table_back(dir.file("out.dbf")),
            "fields NAMES:C:8:0 X:N:8:5 _1Y:N:8:5 __AS:N:8:5 __AS_AA:N:8:5 ABCDEFGHIJ:N:8:5 ABCDEFGH_AB:N:15:0\n"
            "count 1\n"
            "record '\xD0\x9B\xD0\xA3\xD0\xA7 1'|1.0|2.0|3.0|4.0|5.0|None\n");
}

// Without points the largest value of a column stays 0, which selects 15 wide with 13 decimals.
// The file is the header of 129 bytes and the end mark.
TEST_F(TableExport, EmptySourceHasACompleteHeaderAndNoRecords) {
  ModelFileLayout layout = small_and_large();
  layout.points.clear();
  std::vector<unsigned char> t = run(layout, "");
  ASSERT_EQ(t.size(), 130u);
  EXPECT_EQ(t[4], 0);
  EXPECT_EQ(t[10], 1 + 8 + 15 + 15);
  EXPECT_EQ(t[129], 0x1A);
  EXPECT_EQ(read_table_back(dir.file("out.dbf")),
            "fields NAMES:C:8:0 X:N:15:13 V:N:15:13\n"
            "count 0\n");
}

TEST_F(TableExport, WalkerLakeSample) {
  const char* src = std::getenv("VRK_SOURCE_DIR");
  // Required here, since the sample is found through it; read_table_back would fall back to the
  // current directory.
  ASSERT_NE(src, nullptr);
  DumpsetRun r = run_in_process(files, {"4", "1", std::string(src) + "/samples/demo/WALKER.MDL", dir.file("w.dbf")});
  ASSERT_EQ(r.exit_code, 0) << r.console;
  std::string seen = read_table_back(dir.file("w.dbf"));
  // Searching backwards from position 0 can match at the start alone, so this checks the fields,
  // the count and the first record, not the other 469.
  EXPECT_EQ(seen.rfind("fields NAMES:C:8:0 X:N:8:3 Y:N:8:3 V:N:8:2 U:N:8:2 T:N:8:5\ncount 470\n"
                       "record '1'|11.0|8.0|0.0|0.0|2.0\n",
                       0),
            0u)
      << seen.substr(0, 300);
}

}  // namespace
}  // namespace vrk::test
