/*
 * Checks how one row of block or point results becomes a profile: scaled station positions and
 * values, a flag for each station and the limits of the value axis. Most tests go through a
 * fixture that writes a header and records to a scratch file, moves to byte 512 and runs the
 * reader with the header held in memory. The others call the naming functions directly, make a
 * read fail, or read a sample file from its header on.
 */
#include "results/profile_result.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/faulty_file_system.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/status_printer.h"

namespace vrk {
namespace {

using test::ResultRecord;

// Marks a station that has no value. It can't be 0, since 0 is a value a station can really have.
constexpr float kMissing = 1.0E-30f;

// One row, so ncols is the number of stations. For quantity 1 the first two bounds of class set 0
// become the axis limits: with a vertical scale of 10, 0 and 1500 give an axis from 0 to 150.
ResultHeader profile_header(ResultForm form, int ncols) {
  ResultHeader h = test::sample_result_header(form);
  h.drawing_kind = kProfileAlongX;
  h.ncols = static_cast<std::int16_t>(ncols);
  h.nrows = 1;
  h.class_sets[0].bounds[0] = 0;
  h.class_sets[0].bounds[1] = 1500;
  return h;
}

class ProfileResultFile : public ::testing::Test {
 protected:
  Status read(const ResultHeader& h, const std::vector<ResultRecord>& records, int choice, float upm, float vupm,
              ProfileResult& p, std::size_t cut = 0) {
    // Written anew at each call, so one test can read several cases in turn. `cut` drops that many
    // bytes from the end.
    test::write_result_file(dir_.file("p.kr"), h, records, cut);
    FileHandle f;
    // The header comes from memory, so the file must be moved past its 512 bytes to the first
    // record.
    if (failed(files_.open(dir_.file("p.kr"), OpenMode::read, f)) || failed(files_.seek(f, 512)))
      return Status::failed;
    Status s = read_profile_result(files_, f, h, choice, upm, vupm, p);
    EXPECT_EQ(files_.close(f), Status::ok);
    return s;
  }
  test::ScratchDir dir_;
  PosixFileSystem files_;
};

TEST_F(ProfileResultFile, ProfileStartsWhereItsKindSays) {
  struct Case {
    DrawingKind kind;
    float start, end;
  } cases[] = {{0, 100, 200}, {5, 30, 130}, {2, 0, 100}, {6, 0, 100}};
  // With both scales at 10, kind 0 starts at 1000 / 10 = 100 and kind 5 at 300 / 10 = 30, while
  // kinds 2 and 6 start at 0. The end lies 20 stations of 50 / 10 = 5 further on.
  for (const Case& c : cases) {
    ResultHeader h = profile_header(ResultForm::block_result, 20);
    h.drawing_kind = c.kind;
    h.origin_x = 1000;
    h.origin_y = 700;
    h.origin_z = 300;
    h.col_step = 50;
    ProfileResult p;
    ASSERT_EQ(read(h, {}, 1, 10, 10, p), Status::ok);
    EXPECT_EQ(p.station_count, 20);
    EXPECT_EQ(p.station_step, 5.0f) << "kind " << c.kind;
    EXPECT_EQ(p.profile_start, c.start) << "kind " << c.kind;
    EXPECT_EQ(p.profile_end, c.end) << "kind " << c.kind;
  }
}

TEST_F(ProfileResultFile, BlockValuesAreHeldToTheAxisAndPointValuesAreNot) {
  const std::vector<float> values = {-20, 500, 1500, 2000};
  for (ResultForm form : {ResultForm::block_result, ResultForm::point_result}) {
    ResultHeader h = profile_header(form, 4);
    h.origin_x = 1000;
    h.col_step = 50;
    ProfileResult p;
    ASSERT_EQ(read(h, test::profile_records(values, 1), 1, 10, 10, p), Status::ok);
    EXPECT_EQ(p.axis_bottom, 0.0f);
    EXPECT_EQ(p.axis_top, 150.0f);
    const bool block = form == ResultForm::block_result;
    // Scaled by 10 the values are -2, 50, 150 and 200; the block form moves -2 up to 0 and 200
    // down to 150.
    const std::vector<float> want = block ? std::vector<float>{0, 50, 150, 150} : std::vector<float>{-2, 50, 150, 200};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(p.station_value[i], want[i]) << (block ? "block " : "point ") << i;
      EXPECT_EQ(p.station_flag[i], 1);
    }
    if (block) {
      EXPECT_EQ(p.station_x, nullptr);
    } else {
      // Nodes lie half a step before the end of their interval: 100 + (col - 1.5) x 5.
      EXPECT_EQ(p.station_x[0], 97.5f);
      EXPECT_EQ(p.station_x[3], 112.5f);
    }
  }
}

TEST_F(ProfileResultFile, StationsWithoutRecordsStayUndrawn) {
  ResultHeader h = profile_header(ResultForm::block_result, 8);
  ProfileResult p;
  // Five records for eight stations. A record flagged 0 still delivers its value; flag -1 together
  // with kMissing means that no record came.
  ASSERT_EQ(read(h, test::profile_records({100, 200, 300, 400, 500}, 1, {1, 0, 1, 0, 1}), 1, 1, 1, p), Status::ok);
  const std::int8_t flags[8] = {1, 0, 1, 0, 1, -1, -1, -1};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(p.station_flag[i], flags[i]) << i;
    EXPECT_EQ(p.station_value[i], i < 5 ? 100.0f * static_cast<float>(i + 1) : kMissing) << i;
  }
}

TEST_F(ProfileResultFile, ColumnAddressesTheStationAndRowIsIgnored) {
  ResultHeader h = profile_header(ResultForm::point_result, 8);
  // Columns count from 1, so 0, 9 and -1 address no station and are skipped without failing the
  // read. Column 3 comes twice and the later 6 replaces the 4.
  std::vector<ResultRecord> records = {test::record_at(0, 1, 1),  test::record_at(9, 1, 2), test::record_at(-1, 1, 3),
                                       test::record_at(3, 57, 4), test::record_at(8, 0, 5), test::record_at(3, 1, 6)};
  ProfileResult p;
  ASSERT_EQ(read(h, records, 2, 1, 1, p), Status::ok);
  for (int i = 0; i < 8; ++i) {
    float want = i == 2 ? 6.0f : i == 7 ? 5.0f : kMissing;
    EXPECT_EQ(p.station_value[i], want) << "station " << i + 1;
    EXPECT_EQ(p.station_flag[i], want == kMissing ? -1 : 1) << "station " << i + 1;
  }
  EXPECT_EQ(p.station_x[0], kMissing);
}

TEST_F(ProfileResultFile, EffectiveFlagAndCutLastRecord) {
  ResultHeader h = profile_header(ResultForm::block_result, 4);
  // Where the last two arguments disagree as 1 and 0 or 0 and 1, the last one decides the flag; a
  // last argument of -1 beside a 1 gives 1.
  std::vector<ResultRecord> records = {test::record_at(1, 1, 10, 1, -1), test::record_at(2, 1, 10, 1, 0),
                                       test::record_at(3, 1, 10, 0, 1), test::record_at(4, 1, 10, 1, 1)};
  ProfileResult p;
  ASSERT_EQ(read(h, records, 1, 1, 1, p, 3), Status::ok);
  EXPECT_EQ(p.station_flag[0], 1);
  EXPECT_EQ(p.station_flag[1], 0);
  EXPECT_EQ(p.station_flag[2], 1);
  EXPECT_EQ(p.station_flag[3], -1) << "the cut record is dropped";
}

TEST(ProfileQuantity, NamesAndUnitsOfTheFiveQuantities) {
  ResultHeader h = test::sample_result_header(ResultForm::block_result);
  h.third_name.assign("Thickness of the bed");
  h.second_units.assign("ppb");
  struct Case {
    int choice;
    // Names are 20 characters wide, the variance suffix starting at the eleventh; units are four
    // wide.
    std::string name, units;
  } cases[] = {{1, "V                   ", "ppm "}, {2, "V         -variance ", "    "},
               {3, "U                   ", "ppb "}, {4, "U         -variance ", "    "},
               {5, "Thickness of the bed", "    "}};
  for (const Case& c : cases) {
    EXPECT_EQ(profile_quantity_name(h, c.choice).view(), c.name) << c.choice;
    EXPECT_EQ(profile_quantity_units(h, c.choice).view(), c.units) << c.choice;
  }
}

TEST(ProfileResultRead, ReadErrorFails) {
  test::ScratchDir dir;
  PosixFileSystem real;
  ResultHeader h = profile_header(ResultForm::block_result, 4);
  test::write_result_file(dir.file("p.kr"), h, test::profile_records({1, 2}, 1));
  test::FaultyFileSystem files(real);
  files.fail_call(FileOp::read, 1);
  FileHandle f;
  ASSERT_EQ(files.open(dir.file("p.kr"), OpenMode::read, f), Status::ok);
  ASSERT_EQ(files.seek(f, 512), Status::ok);
  ProfileResult p;
  EXPECT_EQ(read_profile_result(files, f, h, 1, 1, 1, p), Status::failed);
  ASSERT_EQ(files.close(f), Status::ok);
}

TEST(ProfileResultDemo, BlockProfileSample) {
  std::string path = test::sample_file("WALKERP.KRG");
  PosixFileSystem files;
  FileHandle f;
  ASSERT_EQ(files.open(path, OpenMode::read, f), Status::ok);
  ResultHeader h;
  ASSERT_EQ(read_result_header(files, f, ResultForm::block_result, h), Status::ok);
  ProfileResult p;
  // No seek is needed: reading the header leaves the file at the first record. The 52 stations of
  // 5 end at 260, and 1500 / 10 gives the axis top.
  ASSERT_EQ(read_profile_result(files, f, h, 1, 1, 10, p), Status::ok);
  ASSERT_EQ(files.close(f), Status::ok);
  ASSERT_EQ(p.station_count, 52);
  EXPECT_EQ(p.profile_start, 0.0f);
  EXPECT_EQ(p.profile_end, 260.0f);
  EXPECT_EQ(p.axis_top, 150.0f);
  int met = 0;
  for (int i = 0; i < 52; ++i) {
    EXPECT_NE(p.station_flag[i], -1) << "station " << i + 1;
    met += p.station_flag[i] == 1;
    EXPECT_GE(p.station_value[i], 6.0f);
    EXPECT_LE(p.station_value[i], 102.0f);
  }
  EXPECT_EQ(met, 9);
}

}  // namespace
}  // namespace vrk
