// The rules of the conversion that need no files: blanks, labels, names,
// direction angles and the packing of experimental variograms.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/model20_writer.h"
#include "upconv/file_names.h"
#include "upconv/model_conversion.h"
#include "upconv/side_files.h"

namespace vrk::test {
namespace {

// The text keeps its width of ten: blanks taken from the front or from an inner run come back at
// the end. " A  B" with five trailing blanks becomes "A B" with seven.
TEST(SqueezeBlanks, LeftJustifiesAndMakesInnerRunsOneBlank) {
  struct Case { std::string in, out; };
  const Case cases[] = {
      {"          ", "          "},  // all blank: unchanged
      {" A  B     ", "A B       "},
      {"   CU     ", "CU        "},
      {"A   B   C ", "A B C     "},
      {"AB CD     ", "AB CD     "},
      {"         Z", "Z         "},
  };
  for (const Case& c : cases) {
    FixedText<10> t(c.in);
    squeeze_blanks(t);
    EXPECT_EQ(std::string(t.view()), c.out) << "'" << c.in << "'";
  }
}

// 9999 and 10000 stand on both sides of the limit: a fifth digit turns the label into asterisks,
// still padded to eight characters.
TEST(PointLabel, NumberLeftJustifiedOrFourAsterisks) {
  struct Case { int number; std::string label; };
  const Case cases[] = {{1, "1       "},     {42, "42      "},    {500, "500     "},
                        {9999, "9999    "},  {10000, "****    "}, {32767, "****    "}};
  for (const Case& c : cases) EXPECT_EQ(std::string(point_label(c.number).view()), c.label) << c.number;
}

TEST(FileNames, SideFilesAndBackupOfTheModel) {
  struct Case { std::string model, tva, trd, backup; };
  // A side file swaps the extension, or the whole last name when there is none. The backup of a
  // name without extension overwrites its last three characters, so MODEL gives MOBAK, while the
  // two letters of AB give way entirely.
  const Case cases[] = {
      {"MODEL", "TVA", "TRD", "MOBAK"},
      {"model.mdl", "model.TVA", "model.TRD", "model.BAK"},
      {"a.b.MDL", "a.b.TVA", "a.b.TRD", "a.b.BAK"},
      {"../m.mdl", "../m.TVA", "../m.TRD", "../m.BAK"},
      // A full stop of a directory is not the model's extension.
      {"dir.v2/MODEL", "dir.v2/TVA", "dir.v2/TRD", "dir.v2/MOBAK"},
      {"d/AB", "d/TVA", "d/TRD", "d/BAK"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(side_file_name(c.model, "TVA"), c.tva) << c.model;
    EXPECT_EQ(side_file_name(c.model, "TRD"), c.trd) << c.model;
    EXPECT_EQ(backup_file_name(c.model), c.backup) << c.model;
  }
}

TEST(DirectionAngle, NinetyLessTheOldAngleWithinOneTurn) {
  struct Case { float old_angle, angle; };
  // The remainder keeps its sign, so results may lie anywhere between -360 and 360: 500 gives 90 -
  // 500 = -410, then -50, but 300 gives -210 and stays.
  const Case cases[] = {
      {0.0f, 90.0f},     {90.0f, 0.0f},     {45.5f, 44.5f},
      {-300.0f, 30.0f},  // 390 - 360
      {-270.0f, 0.0f},   // exactly one turn
      {450.0f, 0.0f},    // -360 + 360
      {500.0f, -50.0f},  // -410 + 360
      {-1000.0f, 10.0f},  // 1090 - 3 x 360
      {-629.5f, 359.5f},  // integer part 719: one turn
      {300.0f, -210.0f},  // within a turn: unchanged
  };
  for (const Case& c : cases) EXPECT_EQ(normalise_direction_angle(c.old_angle), c.angle) << c.old_angle;
}

TEST(PackExperimentalVariogram, TakesPointsWithAPairAndALagOrValue) {
  Variogram20Record rec;
  rec.sill = 2.0f;
  // The array counts from 0 and the function's direction argument from 1, hence index 1 here and 2
  // in the call.
  auto& d = rec.directions[1];  // direction 2
  // lag, value, pairs: only points 2 and 4 qualify.
  d.lags = {0.0f, 10.0f, 20.0f, 0.0f, -1.0f};
  d.values = {0.0f, 0.5f, 1.0f, 2.0f, -1.0f};
  // Point 1 has pairs but neither a positive lag nor a positive value, point 3 has no pairs, and
  // point 5 has both numbers negative.
  d.pairs = {5, 3, 0, 1, 4};
  Bytes record = variogram20_bytes({rec});
  // The filler shows up any byte left unwritten: the whole record of 250 bytes must be set, unused
  // places to zero.
  Bytes packed(250, 0xEE);
  pack_experimental_variogram(record.data(), 2, 2.0f, packed.data());

  Bytes expected(250, 0);
  // The count comes first, then three tables of four-byte entries: pairs from 10, lags from 90,
  // values from 170. Values are divided by the sill passed in, so 0.5 / 2 is stored as 0.25.
  put16(expected, 0, 2);
  put32(expected, 10, 3);
  put_real(expected, 90, 10.0f);
  put_real(expected, 170, 0.25f);
  put32(expected, 14, 1);
  put_real(expected, 94, 0.0f);
  put_real(expected, 174, 1.0f);
  EXPECT_EQ(packed, expected);
}

TEST(PackExperimentalVariogram, StopsAfterTwentyPoints) {
  Variogram20Record rec;
  auto& d = rec.directions[4];
  // All forty points qualify, so the capacity alone ends the packing: 20 entries of four bytes
  // fill 170 to 249, and a 21st value would pass the end of the record.
  for (int i = 0; i < 40; ++i) {
    d.lags[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    d.values[static_cast<std::size_t>(i)] = 4.0f;
    d.pairs[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(100 + i);
  }
  Bytes record = variogram20_bytes({rec});
  Bytes packed(250, 0);
  pack_experimental_variogram(record.data(), 5, 4.0f, packed.data());
  Bytes expected(250, 0);
  put16(expected, 0, 20);
  for (int i = 1; i <= 20; ++i) {
    // Point i, counted from 1, lies at 6 + 4i, 86 + 4i and 166 + 4i. Its pair count is 99 + i
    // because the input loop counts from 0.
    const std::size_t at = 4 * static_cast<std::size_t>(i);
    put32(expected, 6 + at, 99 + i);
    put_real(expected, 86 + at, static_cast<float>(i));
    put_real(expected, 166 + at, 1.0f);
  }
  EXPECT_EQ(packed, expected);
}

}  // namespace
}  // namespace vrk::test
