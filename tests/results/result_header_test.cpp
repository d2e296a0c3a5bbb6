/*
 * Pins the byte layout of the 512-byte header of block and point result files, and how the form is
 * recognised from the first four bytes. Helpers build headers by hand, with a distinct value at
 * each offset, so that a field read from the wrong place shows up; other tests use the shared file
 * writer or the sample files. The fixture keeps its file open after the read so that a test can
 * check where the reader stopped, and a test that reads twice has to close and reset the handle in
 * between.
 */
#include "results/result_header.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/status_printer.h"

namespace vrk {
namespace {

using Bytes = std::vector<unsigned char>;

// The cast keeps the two's complement bits, so -12 is stored as F4 FF. None of these helpers
// checks bounds: the buffer must already reach past the field.
void place_i16(Bytes& b, std::size_t at, std::int16_t v) { put_le16(b.data() + at, static_cast<std::uint16_t>(v)); }
void place_f32(Bytes& b, std::size_t at, float v) { put_le_real(b.data() + at, v); }
// Texts have a fixed width and no terminator: short ones are filled with blanks, long ones are
// cut.
void place_text(Bytes& b, std::size_t at, std::size_t width, const std::string& s) {
  for (std::size_t i = 0; i < width; ++i) b[at + i] = i < s.size() ? static_cast<unsigned char>(s[i]) : ' ';
}

// The common block with a distinct value in every field, by offset.
Bytes common_block(const char* magic) {
  // The fields follow one another without padding, for example 4 + 20 = 24 and 142 + 44 = 186, and
  // end at byte 190. From there on the two forms differ, and the bytes stay zero until a test
  // fills them.
  Bytes b(512, 0);
  place_text(b, 0, 4, magic);
  place_text(b, 4, 20, "Walker Lake");
  place_text(b, 24, 13, "WALKER.MDL");
  place_text(b, 37, 13, "AUX.DAT");
  place_text(b, 50, 4, "m.");
  place_text(b, 54, 10, "East");
  place_text(b, 64, 10, "North");
  place_text(b, 74, 10, "V");
  place_text(b, 84, 4, "ppm");
  place_text(b, 88, 10, "U");
  place_text(b, 98, 4, "ppb");
  place_text(b, 102, 10, "aux");
  place_text(b, 112, 20, "T indicator");
  place_i16(b, 132, 11);
  place_i16(b, 134, 3);   // third_present
  place_i16(b, 136, 1);   // first_present
  place_i16(b, 138, 2);   // second_present
  place_i16(b, 140, -12);
  place_text(b, 142, 44, "comment");
  place_i16(b, 186, 13);
  place_i16(b, 188, 4);   // drawing_kind
  return b;
}

// A set takes 42 bytes: a 2-byte count and ten 4-byte bounds, so the five sets take 210. Bound 3
// of set 2 is 203.5 and lies at 84 + 2 + 12 = 98 bytes from the start. Halves are exact in a
// float, so the values can be compared with ==.
void place_class_sets(Bytes& b, std::size_t at) {
  for (int q = 0; q < 5; ++q) {
    place_i16(b, at + 42 * q, static_cast<std::int16_t>(q + 1));
    for (int i = 0; i < 10; ++i) place_f32(b, at + 42 * q + 2 + 4 * i, static_cast<float>(100 * q + i) + 0.5f);
  }
}

// Both forms must give these same values, since they share the first 190 bytes. Comparing a field
// with a text disregards the blanks that fill it up.
void expect_common_block(const ResultHeader& h) {
  EXPECT_EQ(h.area_name, "Walker Lake");
  EXPECT_EQ(h.model_file, "WALKER.MDL");
  EXPECT_EQ(h.aux_file, "AUX.DAT");
  EXPECT_EQ(h.coord_units, "m.");
  EXPECT_EQ(h.horizontal_axis_name, "East");
  EXPECT_EQ(h.vertical_axis_name, "North");
  EXPECT_EQ(h.first_name, "V");
  EXPECT_EQ(h.first_units, "ppm");
  EXPECT_EQ(h.second_name, "U");
  EXPECT_EQ(h.second_units, "ppb");
  EXPECT_EQ(h.aux_name, "aux");
  EXPECT_EQ(h.third_name, "T indicator");
  EXPECT_EQ(h.aux_int_1, 11);
  EXPECT_EQ(h.third_present, 3);
  EXPECT_EQ(h.first_present, 1);
  EXPECT_EQ(h.second_present, 2);
  EXPECT_EQ(h.aux_int_2, -12);
  EXPECT_EQ(h.aux_text, "comment");
  EXPECT_EQ(h.aux_int_3, 13);
  EXPECT_EQ(h.drawing_kind, 4);
}

void expect_class_sets(const ResultHeader& h) {
  for (int q = 0; q < 5; ++q) {
    EXPECT_EQ(h.class_sets[q].count, q + 1) << "set " << q;
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(h.class_sets[q].bounds[i], static_cast<float>(100 * q + i) + 0.5f) << "set " << q << " bound " << i;
  }
}

class ResultHeaderFile : public ::testing::Test {
 protected:
  // Writes the bytes, opens them and reads the header with `form`.
  Status read(const Bytes& bytes, ResultForm form, ResultHeader& h) {
    // handle_ stays open after this call. Before a second read in the same test it must be closed
    // and reset.
    dir_.write("r.krg", bytes);
    if (failed(files_.open(dir_.file("r.krg"), OpenMode::read, handle_))) return Status::failed;
    return read_result_header(files_, handle_, form, h);
  }
  // The next byte after the header, to see where the file was left.
  int next_byte() {
    unsigned char c = 0;
    std::size_t got = 0;
    // At the end of the file no byte arrives and the result is -1, which no byte value from 0 to
    // 255 can be mistaken for.
    if (failed(files_.read(handle_, &c, 1, got)) || got != 1) return -1;
    return c;
  }
  // Runs also after a failed ASSERT has left the test early, and closes the file before the
  // scratch directory is destroyed.
  void TearDown() override {
    if (handle_.is_open()) (void)files_.close(handle_);
  }

  test::ScratchDir dir_;
  PosixFileSystem files_;
  FileHandle handle_;
};

TEST_F(ResultHeaderFile, BlockFormFieldsAtTheirOffsets) {
  Bytes b = common_block("V3KG");
  place_f32(b, 190, 10.0f);
  place_f32(b, 194, 20.0f);
  place_f32(b, 198, 0.25f);  // aux_real
  place_f32(b, 202, 30.0f);
  place_f32(b, 206, 15.0f);
  place_f32(b, 210, 1000.0f);
  place_f32(b, 214, 2000.0f);
  place_f32(b, 218, -50.0f);
  place_i16(b, 222, 26);
  place_i16(b, 224, 30);
  // The sets fill bytes 226 to 435, so the thresholds follow at 436 and the three reserved values
  // at 456. The fields end at 468; the rest of the 512 bytes is zero here.
  place_class_sets(b, 226);
  for (int i = 0; i < 5; ++i) place_f32(b, 436 + 4 * i, 500.0f + static_cast<float>(i));
  for (int i = 0; i < 3; ++i) place_f32(b, 456 + 4 * i, 7.0f + static_cast<float>(i));
  // This is byte 512, so reading it next proves that the reader consumed the whole header,
  // including the unused tail.
  b.push_back(0xA5);  // first byte of the records

  ResultHeader h;
  ASSERT_EQ(read(b, ResultForm::block_result, h), Status::ok);
  EXPECT_EQ(h.form, ResultForm::block_result);
  EXPECT_EQ(h.magic, "V3KG");
  expect_common_block(h);
  EXPECT_EQ(h.col_step, 10.0f);
  EXPECT_EQ(h.row_step, 20.0f);
  EXPECT_EQ(h.aux_real, 0.25f);
  EXPECT_EQ(h.azimuth, 30.0f);
  EXPECT_EQ(h.data_band, 15.0f);
  EXPECT_EQ(h.origin_x, 1000.0f);
  EXPECT_EQ(h.origin_y, 2000.0f);
  EXPECT_EQ(h.origin_z, -50.0f);
  // The block form doesn't store the grid size, so both fields must come out as 0.
  EXPECT_EQ(h.grid_width, 0.0f);
  EXPECT_EQ(h.grid_height, 0.0f);
  EXPECT_EQ(h.ncols, 26);
  EXPECT_EQ(h.nrows, 30);
  expect_class_sets(h);
  EXPECT_EQ(h.thresholds, (std::array<float, 5>{500, 501, 502, 503, 504}));
  EXPECT_EQ(h.reserved, (std::array<float, 3>{7, 8, 9}));
  EXPECT_EQ(next_byte(), 0xA5);
}

TEST_F(ResultHeaderFile, PointFormFieldsAtTheirOffsets) {
  Bytes b = common_block("V3KP");
  place_f32(b, 190, 5.0f);
  place_f32(b, 194, 6.0f);
  // The point form has no aux_real, so azimuth and the fields up to the origin sit 4 bytes earlier
  // than in the block form. The two grid sizes then add 8 bytes, which puts ncols 4 bytes later,
  // at 226.
  place_f32(b, 198, 45.0f);  // azimuth
  place_f32(b, 202, 12.0f);
  place_f32(b, 206, 100.0f);
  place_f32(b, 210, 200.0f);
  place_f32(b, 214, 300.0f);
  place_f32(b, 218, 260.0f);  // grid_width
  place_f32(b, 222, 300.0f);  // grid_height
  place_i16(b, 226, 54);
  place_i16(b, 228, 62);
  place_class_sets(b, 230);
  // With no thresholds in this form, the reserved values come right after the class sets, at 230 +
  // 210 = 440.
  for (int i = 0; i < 3; ++i) place_f32(b, 440 + 4 * i, 7.0f + static_cast<float>(i));
  // The spare bytes are skipped whatever they hold.
  for (std::size_t i = 452; i < 512; ++i) b[i] = 0xEE;
  b.push_back(0x5A);

  ResultHeader h;
  ASSERT_EQ(read(b, ResultForm::point_result, h), Status::ok);
  EXPECT_EQ(h.form, ResultForm::point_result);
  expect_common_block(h);
  EXPECT_EQ(h.col_step, 5.0f);
  EXPECT_EQ(h.row_step, 6.0f);
  EXPECT_EQ(h.aux_real, 0.0f);
  EXPECT_EQ(h.azimuth, 45.0f);
  EXPECT_EQ(h.data_band, 12.0f);
  EXPECT_EQ(h.origin_x, 100.0f);
  EXPECT_EQ(h.origin_y, 200.0f);
  EXPECT_EQ(h.origin_z, 300.0f);
  EXPECT_EQ(h.grid_width, 260.0f);
  EXPECT_EQ(h.grid_height, 300.0f);
  EXPECT_EQ(h.ncols, 54);
  EXPECT_EQ(h.nrows, 62);
  expect_class_sets(h);
  // Not stored in the point form, so they have to be 0 and not bytes taken from the reserved or
  // spare part.
  EXPECT_EQ(h.thresholds, (std::array<float, 5>{}));
  EXPECT_EQ(h.reserved, (std::array<float, 3>{7, 8, 9}));
  EXPECT_EQ(next_byte(), 0x5A);
}

TEST_F(ResultHeaderFile, SameGridPutsNcolsAt222InBlockAnd226InPointResults) {
  for (ResultForm form : {ResultForm::block_result, ResultForm::point_result}) {
    ResultHeader w = test::sample_result_header(form);
    w.ncols = 0x1234;
    w.nrows = 0x0567;
    Bytes b = test::result_file_bytes(w, {});
    std::size_t at = form == ResultForm::block_result ? 222 : 226;
    // The raw bytes are checked before the reader runs: if the writer and the reader shared a
    // wrong offset or byte order, the round trip alone would still succeed. The four bytes differ,
    // so a swap can't go unnoticed.
    EXPECT_EQ(b[at], 0x34);
    EXPECT_EQ(b[at + 1], 0x12);
    EXPECT_EQ(b[at + 2], 0x67);
    EXPECT_EQ(b[at + 3], 0x05);
    ResultHeader h;
    ASSERT_EQ(read(b, form, h), Status::ok);
    EXPECT_EQ(h.ncols, 0x1234);
    EXPECT_EQ(h.nrows, 0x0567);
    ASSERT_EQ(files_.close(handle_), Status::ok);
    // The loop reads again through the same fixture handle, so it is closed and reset first.
    handle_ = {};
  }
}

TEST_F(ResultHeaderFile, PointFileWithBlockMagicIsReadWithTheBlockLayout) {
  // Nothing in the header tells the forms apart: the block layout finds
  // ncols and nrows in the bytes of grid_height (60.0f = 00 00 70 42).
  ResultHeader w = test::sample_result_header(ResultForm::point_result);
  w.magic.assign("V3KG");
  w.grid_height = 60.0f;
  Bytes b = test::result_file_bytes(w, {});
  // Only the four magic bytes decide, so the changed magic is enough to select the block layout.
  std::optional<ResultForm> form = result_form_from_magic(b.data());
  ASSERT_EQ(form, ResultForm::block_result);
  ResultHeader h;
  ASSERT_EQ(read(b, *form, h), Status::ok);
  EXPECT_EQ(h.ncols, 0);
  // The bytes 70 42 read as a little-endian integer give 0x4270, or 17008 rows, and the read still
  // reports ok: the reader doesn't check that the counts are plausible.
  EXPECT_EQ(h.nrows, 0x4270);
}

TEST_F(ResultHeaderFile, ExactlyTheHeaderIsValidAndAnythingShorterFails) {
  ResultHeader w = test::sample_result_header(ResultForm::block_result);
  // The cut is taken from the end: 512 leaves an empty file and 508 just the magic. A cut of 44
  // leaves 468 bytes, which hold every block field, and the read must fail even so because the
  // unused tail is part of the header.
  for (std::size_t cut : {0, 1, 44, 76, 300, 508, 512}) {
    SCOPED_TRACE(cut);
    ResultHeader h;
    // A value the file doesn't contain, to show whether a failed read has touched the record.
    h.ncols = -7;
    Status s = read(test::result_file_bytes(w, {}, cut), ResultForm::block_result, h);
    if (cut == 0) {
      EXPECT_EQ(s, Status::ok);
      EXPECT_EQ(h.ncols, 10);
    } else {
      EXPECT_EQ(s, Status::failed);
      EXPECT_EQ(h.ncols, -7) << "a failed read leaves the record alone";
    }
    ASSERT_EQ(files_.close(handle_), Status::ok);
    handle_ = {};
  }
}

TEST_F(ResultHeaderFile, BlankTextsAreValid) {
  ResultHeader w = test::sample_result_header(ResultForm::point_result);
  w.area_name.assign("");
  w.first_name.assign("");
  w.third_name.assign("");
  ResultHeader h;
  ASSERT_EQ(read(test::result_file_bytes(w, {}), ResultForm::point_result, h), Status::ok);
  EXPECT_TRUE(h.area_name.is_blank());
  EXPECT_TRUE(h.first_name.is_blank());
  // A blank field keeps its full width of ten characters.
  EXPECT_EQ(h.first_name.view(), std::string(10, ' '));
  EXPECT_EQ(h.second_name, "U");
}

TEST(ResultHeaderRead, ReadErrorFails) {
  test::ScratchDir dir;
  PosixFileSystem real;
  test::write_result_file(dir.file("r.krp"), test::sample_result_header(ResultForm::point_result), {});
  test::FaultyFileSystem files(real);
  // Makes the first read call fail on a file that is complete, so the failure can't come from a
  // short header.
  files.fail_call(FileOp::read, 1, true);
  FileHandle h;
  ASSERT_EQ(files.open(dir.file("r.krp"), OpenMode::read, h), Status::ok);
  ResultHeader header;
  EXPECT_EQ(read_result_header(files, h, ResultForm::point_result, header), Status::failed);
  ASSERT_EQ(files.close(h), Status::ok);
}

TEST(ResultFormFromMagic, OnlyTheTwoMagicsAreResultFiles) {
  // The match is exact: lower case, a blank in the last place and the same letters in another
  // order are all refused. No length is passed, so the caller must supply at least four bytes.
  struct Case {
    const char* bytes;
    std::optional<ResultForm> form;
  } cases[] = {
      {"V3KG", ResultForm::block_result}, {"V3KP", ResultForm::point_result}, {"V3MD", std::nullopt},
      {"v3kg", std::nullopt},             {"V3K ", std::nullopt},             {"3KGV", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(result_form_from_magic(reinterpret_cast<const std::uint8_t*>(c.bytes)), c.form) << c.bytes;
  }
}

TEST(ReadResultForm, ReadsTheFirstFourBytes) {
  test::ScratchDir dir;
  PosixFileSystem files;
  // Four bytes are enough, with no need for a whole header. An unknown magic is no error: the
  // status is ok and the form is empty. Three bytes are a failed read.
  dir.write("a.kr", {'V', '3', 'K', 'P', 0});
  dir.write("b.kr", {'X', 'Y', 'Z', 'W'});
  dir.write("c.kr", {'V', '3', 'K'});
  struct Case {
    const char* name;
    Status status;
    std::optional<ResultForm> form;
  } cases[] = {{"a.kr", Status::ok, ResultForm::point_result},
               {"b.kr", Status::ok, std::nullopt},
               {"c.kr", Status::failed, std::nullopt}};
  for (const Case& c : cases) {
    FileHandle h;
    ASSERT_EQ(files.open(dir.file(c.name), OpenMode::read, h), Status::ok);
    // Starts with a form set, so that the empty results prove the function clears it, also when it
    // fails.
    std::optional<ResultForm> form = ResultForm::block_result;
    EXPECT_EQ(read_result_form(files, h, form), c.status) << c.name;
    EXPECT_EQ(form, c.form) << c.name;
    ASSERT_EQ(files.close(h), Status::ok);
  }
}

// The sample results of the demo data, against what their README says.

struct DemoCase {
  const char* name;
  ResultForm form;
  DrawingKind kind;
  int ncols, nrows;
  float col_step, origin_y, azimuth;
  // Used only as zero or not zero.
  int first, second, third;
  std::int16_t v_count;
  float v_bound_0, v_bound_1;
};

TEST(ResultHeaderDemo, SampleHeadersReadAsDescribed) {
  const DemoCase cases[] = {
      {"WALKERB.KRG", ResultForm::block_result, 1, 26, 30, 10, 0, 0, 1, 1, 0, 10, 100, 200},
      {"WALKERP.KRG", ResultForm::block_result, 0, 52, 1, 5, 150, 90, 1, 0, 0, 2, 0, 1500},
      {"WALKER.KRP", ResultForm::point_result, 1, 54, 62, 5, 0, 0, 1, 1, 0, 10, 100, 200},
  };
  PosixFileSystem files;
  for (const DemoCase& c : cases) {
    SCOPED_TRACE(c.name);
    FileHandle f;
    ASSERT_EQ(files.open(test::sample_file(c.name), OpenMode::read, f), Status::ok);
    std::optional<ResultForm> form;
    ASSERT_EQ(read_result_form(files, f, form), Status::ok);
    ASSERT_EQ(form, c.form);
    // Recognising the form has consumed the magic, and the header reader starts at the current
    // position, so the file must go back to 0.
    ASSERT_EQ(files.seek(f, 0), Status::ok);
    ResultHeader h;
    ASSERT_EQ(read_result_header(files, f, *form, h), Status::ok);
    EXPECT_EQ(h.area_name, "Walker Lake sample");
    EXPECT_EQ(h.model_file, "WALKER.MDL");
    EXPECT_EQ(h.coord_units, "m.");
    EXPECT_EQ(h.coord_units.view(), "m.  ");
    EXPECT_EQ(h.first_units, "ppm");
    EXPECT_EQ(h.horizontal_axis_name, "East");
    EXPECT_EQ(h.drawing_kind, c.kind);
    EXPECT_EQ(h.ncols, c.ncols);
    EXPECT_EQ(h.nrows, c.nrows);
    EXPECT_EQ(h.col_step, c.col_step);
    // The samples have square cells, so one step in the table serves for both directions.
    EXPECT_EQ(h.row_step, c.col_step);
    EXPECT_EQ(h.origin_x, 0.0f);
    EXPECT_EQ(h.origin_y, c.origin_y);
    EXPECT_EQ(h.azimuth, c.azimuth);
    EXPECT_EQ(h.first_present != 0, c.first != 0);
    EXPECT_EQ(h.second_present != 0, c.second != 0);
    EXPECT_EQ(h.third_present != 0, c.third != 0);
    EXPECT_EQ(h.class_sets[0].count, c.v_count);
    EXPECT_EQ(h.class_sets[0].bounds[0], c.v_bound_0);
    EXPECT_EQ(h.class_sets[0].bounds[1], c.v_bound_1);
    EXPECT_EQ(h.class_sets[4].count, 0);
    if (c.form == ResultForm::point_result) {
      // In this sample the sizes are (54 - 2) x 5 = 260 and (62 - 2) x 5 = 300, two steps fewer
      // than the counts.
      EXPECT_EQ(h.grid_width, 260.0f);
      EXPECT_EQ(h.grid_height, 300.0f);
      EXPECT_EQ(h.thresholds, (std::array<float, 5>{}));
    } else {
      EXPECT_EQ(h.thresholds[0], 500.0f);
      EXPECT_EQ(h.grid_width, 0.0f);
    }
    std::uint64_t size = 0;
    ASSERT_EQ(files.length(f, size), Status::ok);
    // The record length depends on which quantities are present: 4 bytes, plus 8 each for the
    // first and second, 4 for the third, and 2 more in the block form. WALKERB.KRG has 4 + 8 + 8 +
    // 2 = 22, WALKERP.KRG 14 and WALKER.KRP 20.
    std::size_t record = 4 + (h.first_present ? 8 : 0) + (h.second_present ? 8 : 0) + (h.third_present ? 4 : 0) +
                         (c.form == ResultForm::block_result ? 2 : 0);
    // The header has been read in full by now, so the size is at least 512 and the unsigned
    // subtraction can't wrap.
    EXPECT_EQ((size - 512) % record, 0u) << "whole records follow the header";
    ASSERT_EQ(files.close(f), Status::ok);
  }
}

}  // namespace
}  // namespace vrk
