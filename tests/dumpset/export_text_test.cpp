// The three text layouts, byte for byte.  Number fields: 10 is written with
// its last digit in column 6 ("    10      "), 12.5 with the point in column
// 7 ("    12.5    "), -0.25 as "     -.25   ".

#include <gtest/gtest.h>

#include "tests/dumpset/dumpset_run.h"

namespace vrk::test {
namespace {

// Resizing works both ways: a short string gets blanks on its right, and one longer than n is cut
// to n, so the result is n characters wide for either.
std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// Heading columns: names of 10 and units of 4 characters, centred in 16.
std::string name_column(const char* name) { return "   " + pad(name, 10) + "   "; }
std::string unit_column(const char* units) { return std::string(6, ' ') + pad(units, 4) + std::string(6, ' '); }

// Number fields of 12 characters, each followed by one blank, " , " between
// two of them.
std::string values(std::initializer_list<const char*> fields) {
  std::string line;
  for (const char* f : fields) {
    // Even an empty field adds 13 blanks, so the line is empty only before the first field. That
    // makes n fields 16n - 3 characters long.
    if (!line.empty()) line += " , ";
    line += pad(f, 12) + " ";
  }
  return line;
}

// Two coordinates, one variable; the second point has no value.
ModelFileLayout demo_model() {
  ModelFileLayout layout;
  layout.title = "Demo";
  layout.coord_units = "m.";
  layout.coordinates = {{"X", 5.0f, 0, 10}, {"Y", 2.5f, 0, 20}};
  layout.variables = {{"AU", "g/t"}};
  layout.points = {{"P1", {10, 11, 12}}, {"O'NEIL", {1, 12.5f, 1.0E-30f}}};
  return layout;
}

struct TextExport : ::testing::Test {
  ScratchDir dir;
  PosixFileSystem files;

  // Writes the layout as a model file, exports it in process and returns the text written. A test
  // may call it repeatedly, since the same two file names serve each run. The checks are EXPECT
  // because ASSERT needs a function returning void.
  std::string run(const ModelFileLayout& layout, const std::string& operation, const std::string& option,
                  const std::string& blanks = {}) {
    dir.write("in.mdl", model_file_bytes(layout));
    std::vector<std::string> args{operation, option, dir.file("in.mdl"), dir.file("out.txt")};
    // With no blanks text the argument is left out altogether, so the program's own default for
    // missing values is tested.
    if (!blanks.empty()) args.push_back(blanks);
    DumpsetRun r = run_in_process(files, args);
    EXPECT_EQ(r.exit_code, 0) << r.console;
    EXPECT_EQ(r.console, "");
    return text_of(dir.read("out.txt"));
  }
};

TEST_F(TextExport, DataLinesAloneAreSixteenCharactersAValue) {
  std::string expected = values({"    10", "    11", "    12"}) + "\r\n" +
                         values({"     1", "    12.5", ""}) + "\r\n\x1A";
  EXPECT_EQ(run(demo_model(), "3", "1"), expected);
  // The first two fields take 12 + 1 + 3 characters each with their separator; the last has none
  // after it, hence 13.
  EXPECT_EQ(expected.find("\r\n"), 16u + 16u + 13u);
}

TEST_F(TextExport, LabelColumnsOfTheFourOptions) {
  ModelFileLayout layout = demo_model();
  layout.points.erase(layout.points.begin());
  const std::string line = values({"     1", "    12.5", "n/a"});
  struct Case {
    std::string option, line;
  };
  // Labels are padded to 8 characters. Inside the quoted forms an apostrophe becomes a double
  // quote, so it can't end the label early. The missing value's text starts at the field's first
  // column and isn't aligned like a number.
  const Case cases[] = {
      {"1", line},
      {"2", "O'NEIL   , " + line},
      {"3", "'O\"NEIL  ' , " + line},
      {"4", line + " , 'O\"NEIL  '   "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(run(layout, "3", c.option, "n/a"), c.line + "\r\n\x1A") << "option " << c.option;
}

TEST_F(TextExport, ReportWithCommentsAndLabelFirst) {
  ModelFileLayout layout = demo_model();
  // One filled comment is enough to print all three lines, the empty ones as 60 blanks. The indent
  // of 14 is the width of "   Comments : ".
  layout.comments[1] = "second";
  layout.points.resize(1);
  std::string expected = "      Title : Demo                \r\n\r\n";
  expected += "   Comments : " + std::string(60, ' ') + "\r\n";
  expected += std::string(14, ' ') + pad("second", 60) + "\r\n";
  expected += std::string(14, ' ') + std::string(60, ' ') + "\r\n\r\n";
  expected += " Expl.steps :      5       ,      2.5    \r\n\r\n";
  expected += "    Names    " + name_column("X") + name_column("Y") + name_column("AU") + "\r\n";
  expected += std::string(13, ' ') + unit_column("m.") + unit_column("m.") + unit_column("g/t") + "\r\n";
  expected += "P1       , " + values({"    10", "    11", "    12"}) + "\r\n\x1A";
  EXPECT_EQ(run(layout, "1", "2"), expected);
}

TEST_F(TextExport, ReportWithoutCommentsAndLabelLast) {
  ModelFileLayout layout = demo_model();
  // Without points the headings are still written, and the end mark follows them directly.
  layout.points.clear();
  std::string expected = "      Title : Demo                \r\n\r\n";
  expected += " Expl.steps :      5       ,      2.5    \r\n\r\n";
  expected += name_column("X") + name_column("Y") + name_column("AU") + "   Names     \r\n";
  expected += unit_column("m.") + unit_column("m.") + unit_column("g/t") + std::string(13, ' ') + "\r\n\x1A";
  EXPECT_EQ(run(layout, "1", "4"), expected);
}

TEST_F(TextExport, ColumnListCountsTheLabelColumnUnlessOptionOne) {
  ModelFileLayout layout = demo_model();
  // Empty units drop the comma as well, so the line for T ends after its padded name. Two
  // coordinates and two variables give 4 columns, or 5 with a label.
  layout.variables.push_back({"T", ""});
  layout.points = {{"A", {1, 2, 3, 4}}};
  const std::string title = ";  Title : Demo                \r\n";
  const std::string names = "X         , m.  \r\nY         , m.  \r\nAU        , g/t \r\nT         \r\n";
  const std::string data = values({"     1", "     2", "     3", "     4"});
  EXPECT_EQ(run(layout, "2", "1"), title + "     4      \r\n" + names + data + "\r\n\x1A");
  EXPECT_EQ(run(layout, "2", "2"),
            title + "     5      \r\nNames\r\n" + names + "A        , " + data + "\r\n\x1A");
  EXPECT_EQ(run(layout, "2", "4"),
            title + "     5      \r\n" + names + "Names\r\n" + data + " , 'A       '   \r\n\x1A");
}

TEST_F(TextExport, BlankCoordinateUnitsAreLeftOutOfTheColumnList) {
  ModelFileLayout layout = demo_model();
  // Both coordinates share this one string, so X and Y lose their units together while AU keeps
  // its own.
  layout.coord_units = "";
  layout.points.clear();
  EXPECT_EQ(run(layout, "2", "1"),
            ";  Title : Demo                \r\n     3      \r\nX         \r\nY         \r\nAU        , g/t \r\n\x1A");
}

TEST_F(TextExport, ShortLastRecordEndsTheData) {
  ModelFileLayout layout = demo_model();
  // The size is taken before the length is set, so the file lacks just its last byte. The second
  // point is then dropped whole, and the run still succeeds.
  layout.length = model_file_bytes(layout).size() - 1;
  EXPECT_EQ(run(layout, "3", "1"), values({"    10", "    11", "    12"}) + "\r\n\x1A");
}

TEST_F(TextExport, WalkerLakeSampleReport) {
  const char* src = std::getenv("VRK_SOURCE_DIR");
  ASSERT_NE(src, nullptr);
  std::string sample = std::string(src) + "/samples/demo/WALKER.MDL";
  DumpsetRun r = run_in_process(files, {"1", "3", sample, dir.file("walker.txt"), "   -"});
  ASSERT_EQ(r.exit_code, 0) << r.console;
  std::string text = text_of(dir.read("walker.txt"));
  // Searching backwards from position 0 can match only there, which makes this a test of how the
  // text begins.
  EXPECT_EQ(text.rfind("      Title : Walker Lake sample  \r\n\r\n   Comments : Walker Lake", 0), 0u);
  // 470 points after ten heading lines: title, comments, steps, names and
  // units with the empty lines between them.
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 470u + 10u);
  // The first point: label 1, x 11, y 8, V 0, U missing, T 2.
  EXPECT_NE(text.find("\r\n'1       ' , " + values({"    11", "     8", "     0", "   -", "     2"}) + "\r\n"),
            std::string::npos);
  EXPECT_EQ(text.back(), '\x1A');
}

}  // namespace
}  // namespace vrk::test
