/*
 * Checks that model data files are read and written byte for byte as laid out, and that damaged
 * files and failing file systems are reported. Most reading tests describe a file as a
 * ModelFileLayout, let OpenModel put it on disk and then work through its ByteReader. The reader
 * moves forward only, so read_model_header comes before read_model_point and supplies the counts
 * that give the record size. The last tests go through the whole-file functions write_model_data
 * and read_model_data instead.
 */
#include "modeldata/model_data.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "base/number_text.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/model_file_writer.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/status_printer.h"

namespace vrk::test {
namespace {

using namespace std::string_view_literals;

// The file written by a layout, opened through a reader, for one test.
class OpenModel {
 public:
  // The checks are EXPECT because an ASSERT returns from the function, which GoogleTest does not
  // support in a constructor.
  OpenModel(const ModelFileLayout& layout, FileSystem& files) : files_(files) {
    dir_.write("m.mdl", model_file_bytes(layout));
    EXPECT_EQ(files_.open(dir_.file("m.mdl"), OpenMode::read, handle_), Status::ok);
    reader_.emplace(files_, handle_);
  }
  ~OpenModel() {
    // The reader was built on this handle, so it is dropped before the handle is closed.
    reader_.reset();
    (void)files_.close(handle_);
  }
  ByteReader& reader() { return *reader_; }

 private:
  ScratchDir dir_;
  // Only a reference is held: the file system must be declared before the OpenModel, so that it
  // still exists when the destructor closes the handle.
  FileSystem& files_;
  FileHandle handle_;
  // Optional because the reader can be built only after the handle is open, and must end before
  // the members do.
  std::optional<ByteReader> reader_;
};

// The file lives only for this call; the status and info are all that remain, so a test that goes
// on to read points opens its own OpenModel.
Status header_of(const ModelFileLayout& layout, int choice, std::string_view name, ModelHeaderInfo& info) {
  PosixFileSystem files;
  OpenModel m(layout, files);
  return read_model_header(m.reader(), choice, name, info);
}

TEST(ModelDataLayout, WellFormedFileLengthFollowsTheCounts) {
  for (auto [ncoord, nvar, npoints] : {std::array{3, 2, 0}, std::array{2, 0, 3}, std::array{1, 4, 2}}) {
    auto bytes = model_file_bytes(simple_model(ncoord, nvar, npoints));
    // A coordinate takes 22 bytes, a variable 14, and a record 8 for the label plus 4 for each
    // number. For 1 coordinate, 4 variables and 2 points that is 214 + 22 + 56 + 2 * 28 = 348.
    EXPECT_EQ(bytes.size(), 214u + 22u * ncoord + 14u * nvar + npoints * (8u + 4u * (ncoord + nvar)));
    EXPECT_EQ(model_data_offset(ncoord, nvar) + npoints * model_record_size(ncoord, nvar), bytes.size());
  }
}

TEST(ReadModelHeader, FindsTheChosenVariableByTheNameRule) {
  ModelFileLayout layout = simple_model(3, 0, 1);
  // Indexes in the cases count from 1 in this list, and 0 stands for no match. The stored "  CU"
  // and "CU" both answer to "cu", which is how two matches arise.
  layout.variables = {{"AU", ""}, {"  CU", "%"}, {"AG", ""}, {"CU", ""}, {"\xA7\xAE\xAB\xAE\xE2\xAE", ""}};
  struct Case {
    int choice;
    std::string name;
    int index;
  };
  const Case cases[] = {
      {1, "AG", 3},
      {3, "ag", 3},
      {1, "cu", 4},            // two matches: the last wins
      {1, "   Au", 1},         // leading blanks of the request are shifted away
      {1, "AGX", 0},
      {1, "AGPLUS6789XXXXXXXXXX", 0},
      {1, "\x87\x8E\x8B\x8E\x92\x8E", 5},  // Cyrillic folded: ЗОЛОТО matches золото
      {2, "AG", 0},            // variances are never searched
      {4, "AG", 0},
      {5, "AG", 0},
  };
  for (const Case& c : cases) {
    ModelHeaderInfo info;
    // A name that is not found is no error: the status stays ok and only the index is 0.
    ASSERT_EQ(header_of(layout, c.choice, c.name, info), Status::ok) << c.name;
    EXPECT_EQ(info.variable_index, c.index) << "choice " << c.choice << " name '" << c.name << "'";
    EXPECT_EQ(info.ncoord, 3);
    EXPECT_EQ(info.nvar, 5);
  }
}

TEST(ReadModelHeader, TwentyCharacterRequestComparesItsFirstTen) {
  EXPECT_TRUE(model_variable_name_matches(FixedText<10>("ABCDEFGHIJ"), "abcdefghijKLMNOPQRST"));
  // The tenth character differs, X against J, so this fails although nine agree; in the line above
  // the difference starts at the eleventh and is ignored.
  EXPECT_FALSE(model_variable_name_matches(FixedText<10>("ABCDEFGHIJ"), "abcdefghiXKLMNOPQRST"));
  EXPECT_TRUE(model_variable_name_matches(FixedText<10>("   ZN"), "zn"));
}

TEST(ReadModelHeader, NoVariablesMatchNothing) {
  ModelHeaderInfo info;
  ASSERT_EQ(header_of(simple_model(2, 0, 0), 1, "X", info), Status::ok);
  EXPECT_EQ(info.variable_index, 0);
  EXPECT_EQ(info.nvar, 0);
}

TEST(ReadModelHeader, RefusesWrongMagicAndShortHeads) {
  ModelFileLayout wrong = simple_model(3, 2, 1);
  // Counts and length stay valid, so the magic alone causes the refusal.
  wrong.magic = "V3KG";
  ModelHeaderInfo info;
  EXPECT_EQ(header_of(wrong, 1, "V1", info), Status::failed);
  // The whole head is 214 + 66 + 28 = 308 bytes. The cuts leave an empty file, one byte less than
  // the 34 before the coordinates, a piece of the third coordinate, the first variable without the
  // second, and a head short of its last byte.
  const std::size_t head = 214 + 22 * 3 + 14 * 2;
  for (std::size_t cut : {std::size_t{0}, std::size_t{33}, std::size_t{34 + 22 * 2 + 5}, std::size_t{34 + 66 + 14},
                          head - 1}) {
    ModelFileLayout layout = simple_model(3, 2, 1);
    layout.length = cut;
    EXPECT_EQ(header_of(layout, 1, "V1", info), Status::failed) << "cut at " << cut;
  }
}

TEST(ReadModelHeader, LeavesTheReaderAtTheFirstRecordAndPointsEndAtTheFileEnd) {
  ModelFileLayout layout = simple_model(2, 1, 3);
  layout.points[1].numbers = {-5.5f, 1.0e7f, kMissingValue};
  layout.points[2].label = "O'NEIL";
  // The last record is cut inside its values: it is no point.
  layout.length = model_file_bytes(layout).size() - 3;
  // A record here is 8 + 4 * 3 = 20 bytes, so the third has 17 left and its label, though
  // complete, is never handed out.
  PosixFileSystem files;
  OpenModel m(layout, files);
  ModelHeaderInfo info;
  ASSERT_EQ(read_model_header(m.reader(), 1, "V1", info), Status::ok);
  EXPECT_EQ(info.variable_index, 1);
  ModelPoint p;
  ASSERT_EQ(read_model_point(m.reader(), info.ncoord, info.nvar, p), PointRead::read);
  EXPECT_EQ(p.label, "P1");
  EXPECT_EQ(p.coords, (std::vector<float>{10, 11}));
  EXPECT_EQ(p.values, (std::vector<float>{12}));
  ASSERT_EQ(read_model_point(m.reader(), info.ncoord, info.nvar, p), PointRead::read);
  EXPECT_EQ(p.coords, (std::vector<float>{-5.5f, 1.0e7f}));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(p.values[0]), std::bit_cast<std::uint32_t>(kMissingValue));
  EXPECT_EQ(read_model_point(m.reader(), info.ncoord, info.nvar, p), PointRead::end);
  // The end is lasting: asking again gives the end once more, not a failure.
  EXPECT_EQ(read_model_point(m.reader(), info.ncoord, info.nvar, p), PointRead::end);
}

TEST(ReadModelPoint, ReadErrorIsToldApartFromTheEnd) {
  PosixFileSystem real;
  FaultyFileSystem files(real);
  ModelFileLayout layout = simple_model(3, 1, 20000);  // more than one buffer of records
  OpenModel m(layout, files);
  ModelHeaderInfo info;
  ASSERT_EQ(read_model_header(m.reader(), 0, "", info), Status::ok);
  // Reading the header has already filled the buffer, so the failure is set for the next call to
  // the file system. Points still in the buffer may be delivered first.
  files.fail_call(FileOp::read, files.calls(FileOp::read) + 1);
  ModelPoint p;
  PointRead r = PointRead::read;
  int points = 0;
  while ((r = read_model_point(m.reader(), info.ncoord, info.nvar, p)) == PointRead::read) ++points;
  EXPECT_EQ(r, PointRead::failed);
  // Fewer points than the file holds shows that the loop was stopped by the fault and not by the
  // end.
  EXPECT_LT(points, 20000);
}

TEST(ModelDataFile, WrittenFileReadsBackFieldForField) {
  ModelData data;
  data.header.title = "Walker \x8B\xA5\xA9\xAA"sv;
  data.header.ncoord = 3;
  data.header.nvar = 2;
  data.header.npoints = 2;
  data.header.coord_units = "m."sv;
  data.coordinates = {{"X_Coord"sv, 5, -1, 300}, {"Y_Coord"sv, 6, 0, 280}, {"Z_Coord"sv, 0.5f, 1, 2}};
  data.variables = {{"V"sv, "ppm"sv}, {"U"sv, ""sv}};
  data.comments.lines[1] = "second comment line"sv;
  // The label "12345678" fills its 8 bytes completely, leaving no padding to mark its end.
  data.points = {{"A1"sv, {1, 2, 3}, {4, kMissingValue}}, {"12345678"sv, {-1, -2, -3}, {1e-29f, 0}}};

  std::vector<std::uint8_t> bytes;
  encode_model_description(data, bytes);
  // Only the head is encoded here, 214 + 66 + 28 = 308 bytes; the points are added by
  // write_model_data.
  ASSERT_EQ(bytes.size(), model_data_offset(3, 2));
  // Hand-laid fields: counts at 24, 26, 28; the first coordinate's step at
  // 34 + 10; the second variable's units at 34 + 66 + 14 + 10.
  EXPECT_EQ(std::memcmp(bytes.data(), "V3MD", 4), 0);
  EXPECT_EQ(bytes[24], 3);
  EXPECT_EQ(bytes[26], 2);
  EXPECT_EQ(bytes[28], 2);
  // Short texts are padded with blanks, not zero bytes; the empty units of the second variable are
  // checked the same way below.
  EXPECT_EQ(std::memcmp(bytes.data() + 30, "m.  ", 4), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 44, "\x00\x00\xA0\x40", 4), 0);  // 5.0f
  EXPECT_EQ(std::memcmp(bytes.data() + 34 + 66 + 24, "    ", 4), 0);

  ScratchDir dir;
  PosixFileSystem files;
  FileHandle h;
  ASSERT_EQ(files.open(dir.file("w.mdl"), OpenMode::create, h), Status::ok);
  ASSERT_EQ(write_model_data(files, h, data), Status::ok);
  ASSERT_EQ(files.close(h), Status::ok);
  // The head of 308 bytes and two records of 28 make 364.
  EXPECT_EQ(dir.read("w.mdl").size(), 214u + 66 + 28 + 2 * (8 + 20));

  ModelData back;
  ASSERT_EQ(read_model_data(files, dir.file("w.mdl"), back), Status::ok);
  EXPECT_EQ(back.header.title, data.header.title);
  EXPECT_EQ(back.header.npoints, 2);
  ASSERT_EQ(back.coordinates.size(), 3u);
  EXPECT_EQ(back.coordinates[2].step, 0.5f);
  EXPECT_EQ(back.coordinates[0].min, -1.0f);
  EXPECT_EQ(back.variables[0].units, "ppm");
  EXPECT_TRUE(back.comments.lines[0].is_blank());
  EXPECT_EQ(back.comments.lines[1], "second comment line");
  ASSERT_EQ(back.points.size(), 2u);
  EXPECT_EQ(back.points[1].label, "12345678");
  EXPECT_EQ(back.points[1].coords, (std::vector<float>{-1, -2, -3}));
  EXPECT_EQ(back.points[0].values[1], kMissingValue);
  EXPECT_NE(back.points[1].values[0], kMissingValue);  // 1.0E-29 is an ordinary value
}

TEST(ModelDataFile, EmptyAndFaultyFiles) {
  ScratchDir dir;
  PosixFileSystem real;
  ModelData data;
  dir.write("empty.mdl", model_file_bytes(simple_model(3, 2, 0)));
  ASSERT_EQ(read_model_data(real, dir.file("empty.mdl"), data), Status::ok);
  EXPECT_TRUE(data.points.empty());
  EXPECT_EQ(data.variables.size(), 2u);
  EXPECT_EQ(read_model_data(real, dir.file("absent.mdl"), data), Status::failed);

  FaultyFileSystem faulty(real);
  faulty.fail_call(FileOp::read, 1);
  EXPECT_EQ(read_model_data(faulty, dir.file("empty.mdl"), data), Status::failed);
  // The file was opened before its first read failed, so the handle must be closed on that path
  // too.
  EXPECT_EQ(faulty.open_handles(), 0u);

  FileHandle h;
  // The handle comes from the real file system, and only the writes go through the faulty one.
  ASSERT_EQ(real.open(dir.file("full.mdl"), OpenMode::create, h), Status::ok);
  faulty.clear_faults();
  // The head is at least 214 bytes, so 100 run out before the first point is written.
  faulty.fail_writes_after(100);
  ModelData many;
  many.header.ncoord = 1;
  many.points.assign(3, ModelPoint{"p"sv, {1}, {}});
  EXPECT_EQ(write_model_data(faulty, h, many), Status::failed);
  ASSERT_EQ(real.close(h), Status::ok);
}

}  // namespace
}  // namespace vrk::test
