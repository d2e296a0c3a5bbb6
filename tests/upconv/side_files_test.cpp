// The TVA file made from the trend, variogram and a priori model files:
// whole blocks for each number of coordinates, each kind of a priori model,
// and the side files that are missing, cut short, named in another case or
// beyond the five slots.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/faulty_file_system.h"
#include "tests/upconv/upconv_fixture.h"

namespace vrk::test {
namespace {

const float kPackagePi = std::bit_cast<float>(std::uint32_t{0x40490FDA});

Bytes old_model(int ncoord, int nvar) {
  Model20Layout s;
  s.ncoord = ncoord;
  for (int v = 1; v <= nvar; ++v) s.names.push_back("V" + std::to_string(v));
  s.points = {std::vector<float>(static_cast<std::size_t>(ncoord + nvar), 1.0f)};
  return model20_bytes(s);
}

// One ModelStructure of 20 bytes at `at`.
void structure(Bytes& b, std::size_t at, int present, int anisotropy, int type, int flags, float contribution,
               float range, float ratio_1, float ratio_2) {
  b.at(at) = static_cast<unsigned char>(present);
  b.at(at + 1) = static_cast<unsigned char>(anisotropy);
  b.at(at + 2) = static_cast<unsigned char>(type);
  b.at(at + 3) = static_cast<unsigned char>(flags);
  put_real(b, at + 4, contribution);
  put_real(b, at + 8, range);
  put_real(b, at + 12, ratio_1);
  put_real(b, at + 16, ratio_2);
}

// Reals of an a priori model variable at the offsets of its group:
// nugget (0), first structure (4, 8), second structure (12, 16), ratios (20, 24).
PriorModel20Variable prior(int kind) {
  PriorModel20Variable p;
  p.present = 1;
  p.kind = static_cast<std::int16_t>(kind);
  p.reals = {0.5f, 1.0f, 100.0f, 0.6f, 50.0f, 0.8f, 0.4f};
  return p;
}

// "V3TV" and `blocks` zero blocks of `block_bytes`.
Bytes zero_tva(std::size_t blocks, std::size_t block_bytes) {
  Bytes b(4 + blocks * block_bytes, 0);
  put_text(b, 0, "V3TV", 4);
  return b;
}

Bytes slice(const Bytes& b, std::size_t at, std::size_t n) {
  if (at + n > b.size()) return {};
  return Bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
}

TEST(SideFiles, BlocksOfAOneCoordinateModel) {
  ScratchDir dir;
  dir.write("m.mdl", old_model(1, 2));
  Trend20Layout trend;
  trend.flags = {1, 2, 0, 0, 0};     // only an entry of 1 sets the flag
  trend.types = {0x0102, 3, 0, 0, 0};  // the low byte is the type
  for (std::size_t i = 0; i < 15; ++i) {
    trend.coefficients[0][i] = static_cast<float>(i + 1);
    trend.coefficients[1][i] = static_cast<float>(i + 101);
  }
  dir.write("m.TRD", trend20_bytes(trend));
  Variogram20Record vrg;
  vrg.variable = 1;
  vrg.at6 = 1.5f, vrg.at10 = 2.5f, vrg.angle = -300.0f, vrg.at34 = 3.5f, vrg.at38 = 4.5f, vrg.sill = 2.0f,
  vrg.at46 = 5.5f;
  vrg.directions[0].lags[0] = 10.0f, vrg.directions[0].values[0] = 1.0f, vrg.directions[0].pairs[0] = 4;
  vrg.directions[1].lags[0] = 99.0f, vrg.directions[1].values[0] = 1.0f, vrg.directions[1].pairs[0] = 1;
  dir.write("m.VRG", variogram20_bytes({vrg}));
  std::array<PriorModel20Variable, 5> apr{};
  apr[0] = prior(1);
  apr[0].selectors[3] = 1;  // offset 6: type 4, found before offset 12 (type 7)
  apr[0].selectors[6] = 1;
  apr[0].flag_words[0] = 1;  // nugget flag
  apr[0].flag_words[1] = 1;  // bit 0 of the first structure
  apr[0].flag_words[6] = 1;  // anisotropy flag: not used by kind 1
  apr[1] = prior(1);         // variable 2 has no sill: no model
  dir.write("m.APR", prior_model20_bytes(apr));

  PosixFileSystem files;
  ASSERT_EQ(run_upconv_on(files, dir.file("m.mdl")).status, 0);

  Bytes expected = zero_tva(2, 474);
  const std::size_t b1 = 4, b2 = 4 + 474;
  expected[b1] = 2, expected[b1 + 1] = 1, expected[b1 + 2] = 1, expected[b1 + 3] = 1;
  for (std::size_t i = 0; i < 15; ++i) put_real(expected, b1 + 4 + 4 * i, static_cast<float>(i + 1));
  const float parameters[7] = {30.0f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 2.0f};
  for (std::size_t i = 0; i < 7; ++i) put_real(expected, b1 + 84 + 4 * i, parameters[i]);
  structure(expected, b1 + 124, 1, 0, 0, 1, 0.25f, 0, 0, 0);
  structure(expected, b1 + 144, 1, 0, 4, 1, 0.5f, 100.0f, 1.0f, 1.0f);
  put16(expected, b1 + 224, 1);
  put32(expected, b1 + 224 + 10, 4);
  put_real(expected, b1 + 224 + 90, 10.0f);
  put_real(expected, b1 + 224 + 170, 0.5f);
  expected[b2] = 3;
  for (std::size_t i = 0; i < 15; ++i) put_real(expected, b2 + 4 + 4 * i, static_cast<float>(i + 101));
  EXPECT_EQ(dir.read("m.TVA"), expected);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"m.BAK", "m.TVA", "m.mdl"}));
}

TEST(SideFiles, TwoCoordinatesDirectionOrderAndTheRecordsOwnVariable) {
  ScratchDir dir;
  dir.write("m.mdl", old_model(2, 2));
  Variogram20Record vrg;
  vrg.variable = 2;  // first in the file, for the second variable
  vrg.angle = 0.0f;
  vrg.sill = 2.0f;
  for (std::size_t k = 0; k < 5; ++k) {
    vrg.directions[k].lags[0] = 10.0f * static_cast<float>(k + 1);
    vrg.directions[k].values[0] = 2.0f * static_cast<float>(k + 1);
    vrg.directions[k].pairs[0] = static_cast<std::int16_t>(k + 1);
  }
  dir.write("m.VRG", variogram20_bytes({vrg}));
  PosixFileSystem files;
  ASSERT_EQ(run_upconv_on(files, dir.file("m.mdl")).status, 0);

  Bytes expected = zero_tva(2, 1474);
  const std::size_t b2 = 4 + 1474;
  expected[b2 + 2] = 1;
  put_real(expected, b2 + 84, 90.0f);
  put_real(expected, b2 + 108, 2.0f);
  const int order[5] = {1, 2, 5, 4, 3};
  for (std::size_t j = 0; j < 5; ++j) {
    const std::size_t at = b2 + 224 + 250 * j;
    const int k = order[j];
    put16(expected, at, 1);
    put32(expected, at + 10, k);
    put_real(expected, at + 90, 10.0f * static_cast<float>(k));
    put_real(expected, at + 170, static_cast<float>(k));
  }
  EXPECT_EQ(dir.read("m.TVA"), expected);
}

TEST(SideFiles, EveryKindOfAPrioriModel) {
  struct Case {
    const char* what;
    PriorModel20Variable variable;
    Bytes model;  // the 100 bytes expected at offset 124 of the block
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, PriorModel20Variable p, auto fill) {
    Bytes m(100, 0);
    fill(m);
    cases.push_back({what, p, m});
  };
  {
    PriorModel20Variable p = prior(1);
    p.selectors[5] = 1;  // offset 10: type 6
    add("kind 1, type 6: pi over the range", p, [](Bytes& m) {
      structure(m, 0, 1, 0, 0, 0, 0.25f, 0, 0, 0);
      structure(m, 20, 1, 0, 6, 0, 0.5f, kPackagePi / 100.0f, 1.0f, 1.0f);
    });
  }
  {
    PriorModel20Variable p = prior(1);
    p.selectors[6] = 1;  // offset 12: type 7 takes no range
    p.flag_words[2] = 1;
    add("kind 1, type 7: no range", p, [](Bytes& m) {
      structure(m, 0, 1, 0, 0, 0, 0.25f, 0, 0, 0);
      structure(m, 20, 1, 0, 7, 2, 0.5f, 0, 1.0f, 1.0f);
    });
  }
  {
    PriorModel20Variable p = prior(3);
    p.selectors[0] = 1;     // type 1
    p.flag_words[0] = -1;   // not above 0: no nugget flag
    p.flag_words[2] = 1;    // bit 1
    p.flag_words[6] = 1;    // bit 2
    add("kind 3: anisotropic, ratio from 24", p, [](Bytes& m) {
      structure(m, 0, 1, 0, 0, 0, 0.25f, 0, 0, 0);
      structure(m, 20, 1, 2, 1, 6, 0.5f, 100.0f, 0.4f, 1.0f);
    });
  }
  {
    PriorModel20Variable p = prior(2);
    p.selectors[0] = 1;  // not looked at for the second structure
    p.selectors[5] = 1;  // offset 10: type 6
    p.flag_words[1] = 1;
    p.flag_words[3] = 1;
    p.flag_words[4] = 1;
    add("kind 2: type 1 and a second structure of type 6", p, [](Bytes& m) {
      structure(m, 0, 1, 0, 0, 0, 0.25f, 0, 0, 0);
      structure(m, 20, 1, 0, 1, 1, 0.5f, 100.0f, 1.0f, 1.0f);
      structure(m, 40, 1, 0, 6, 3, 0.3f, kPackagePi / 50.0f, 1.0f, 1.0f);
    });
  }
  {
    PriorModel20Variable p = prior(4);
    p.selectors[4] = 1;  // offset 8: type 3
    p.flag_words[6] = 1;
    add("kind 4: both structures anisotropic, ratio from 20", p, [](Bytes& m) {
      structure(m, 0, 1, 0, 0, 0, 0.25f, 0, 0, 0);
      structure(m, 20, 1, 2, 1, 4, 0.5f, 100.0f, 0.8f, 1.0f);
      structure(m, 40, 1, 2, 3, 4, 0.3f, 50.0f, 0.8f, 1.0f);
    });
  }
  {
    PriorModel20Variable p = prior(5);
    p.selectors[0] = 3;  // first code 3: type 4
    p.selectors[1] = 5;  // second code 5: type 6
    p.flag_words[1] = 1;
    p.flag_words[3] = 1;
    p.flag_words[4] = 1;
    p.flag_words[5] = 1;
    add("kind 5: composite model", p, [](Bytes& m) {
      structure(m, 0, 1, 0, 0, 0, 0.25f, 0, 0, 0);
      structure(m, 20, 1, 0, 4, 1, 0.5f, 100.0f, 1.0f, 1.0f);
      structure(m, 40, 1, 5, 6, 3, 25.0f, kPackagePi / 0.8f, 1.0f, 1.0f);
      structure(m, 60, 1, 5, 0, 1, 0.3f, 0, 1.0f, 1.0f);
    });
  }
  {
    PriorModel20Variable p = prior(5);
    p.selectors[0] = 6;  // type 7: neither structure takes a range
    p.selectors[1] = 4;  // type 3
    add("kind 5 with a first structure of type 7", p, [](Bytes& m) {
      structure(m, 0, 1, 0, 0, 0, 0.25f, 0, 0, 0);
      structure(m, 20, 1, 0, 7, 0, 0.5f, 0, 1.0f, 1.0f);
      structure(m, 40, 1, 5, 3, 0, 25.0f, 0, 1.0f, 1.0f);
      structure(m, 60, 1, 5, 0, 0, 0.3f, 0, 1.0f, 1.0f);
    });
  }
  add("an unknown kind: the nugget and an empty first structure", prior(9), [](Bytes& m) {
    structure(m, 0, 1, 0, 0, 0, 0.25f, 0, 0, 0);
    m[20] = 1;
  });

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("m.mdl", old_model(2, 1));
    Variogram20Record vrg;
    vrg.sill = 2.0f;
    dir.write("m.VRG", variogram20_bytes({vrg}));
    std::array<PriorModel20Variable, 5> apr{};
    apr[0] = c.variable;
    dir.write("m.APR", prior_model20_bytes(apr));
    PosixFileSystem files;
    ASSERT_EQ(run_upconv_on(files, dir.file("m.mdl")).status, 0);
    const Bytes tva = dir.read("m.TVA");
    ASSERT_EQ(tva.size(), 4u + 1474u);
    EXPECT_EQ(slice(tva, 4, 4), (Bytes{0, 0, 1, 1}));
    EXPECT_EQ(slice(tva, 4 + 124, 100), c.model);
    EXPECT_FALSE(dir.exists("m.APR"));
  }
}

TEST(SideFiles, ShortAPrioriModelFileReadsAsZeros) {
  ScratchDir dir;
  dir.write("m.mdl", old_model(1, 1));
  Variogram20Record vrg;
  vrg.sill = 4.0f;
  dir.write("m.VRG", variogram20_bytes({vrg}));
  Bytes apr(12, 0);
  put16(apr, 0, 1);   // variable 1 present
  put16(apr, 10, 1);  // kind 1; selectors, flags and reals are past the end
  dir.write("m.APR", apr);
  PosixFileSystem files;
  ASSERT_EQ(run_upconv_on(files, dir.file("m.mdl")).status, 0);
  Bytes model(100, 0);
  structure(model, 0, 1, 0, 0, 0, 0.0f, 0, 0, 0);
  structure(model, 20, 1, 0, 0, 0, 0.0f, 0, 1.0f, 1.0f);
  EXPECT_EQ(slice(dir.read("m.TVA"), 4 + 124, 100), model);
}

TEST(SideFiles, ThreeCoordinatesGetZeroBlocksAndTheOldFilesGoUnread) {
  ScratchDir dir;
  dir.write("m.mdl", old_model(3, 2));
  dir.write("m.TRD", Bytes(340, 0x11));
  dir.write("m.VRG", Bytes(2050, 0x22));
  dir.write("m.APR", Bytes(420, 0x33));
  PosixFileSystem files;
  ASSERT_EQ(run_upconv_on(files, dir.file("m.mdl")).status, 0);
  EXPECT_EQ(dir.read("m.TVA"), zero_tva(2, 3724));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"m.BAK", "m.TVA", "m.mdl"}));
}

TEST(SideFiles, MissingSideFilesLeaveZeroBlocks) {
  ScratchDir dir;
  dir.write("m.mdl", old_model(2, 1));
  PosixFileSystem files;
  UpconvRun r = run_upconv_on(files, dir.file("m.mdl"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.read("m.TVA"), zero_tva(1, 1474));
}

TEST(SideFiles, FoundWhateverTheCaseOfTheirNames) {
  ScratchDir dir;
  dir.write("model.mdl", old_model(1, 1));
  Trend20Layout trend;
  trend.flags[0] = 1;
  dir.write("model.trd", trend20_bytes(trend));
  Variogram20Record vrg;
  dir.write("MODEL.Vrg", variogram20_bytes({vrg}));
  std::array<PriorModel20Variable, 5> apr{};
  apr[0] = prior(1);
  dir.write("Model.apr", prior_model20_bytes(apr));
  PosixFileSystem files;
  ASSERT_EQ(run_upconv_on(files, dir.file("model.mdl")).status, 0);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"model.BAK", "model.TVA", "model.mdl"}));
  EXPECT_EQ(slice(dir.read("model.TVA"), 4, 4), (Bytes{0, 1, 1, 1}));
}

TEST(SideFiles, AnExistingTvaFileStopsTheSideFileSteps) {
  for (const char* existing : {"m.TVA", "m.tva"}) {
    SCOPED_TRACE(existing);
    ScratchDir dir;
    dir.write("m.mdl", old_model(1, 1));
    dir.write(existing, Bytes{'o', 'l', 'd'});
    dir.write("m.TRD", Bytes(340, 0));
    dir.write("m.VRG", Bytes(2050, 0));
    PosixFileSystem files;
    UpconvRun r = run_upconv_on(files, dir.file("m.mdl"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kReturnCode1);
    EXPECT_EQ(slice(dir.read("m.mdl"), 0, 4), (Bytes{'V', '3', 'M', 'D'}));  // converted already
    EXPECT_EQ(dir.read(existing), (Bytes{'o', 'l', 'd'}));
    EXPECT_TRUE(dir.exists("m.TRD"));
    EXPECT_TRUE(dir.exists("m.VRG"));
  }
}

// The TVA file refused to the variogram step (the seventh open: the three
// side files looked at before anything changes, model, TVA made, TRD, TVA)
// or to the a priori model step (the ninth: then VRG, TVA):
// what the earlier steps did stays, the later side files stay unread.
TEST(SideFiles, TvaFileThatCannotBeOpenedStopsTheLaterSteps) {
  struct Case { const char* what; int open_call; Bytes head; std::vector<std::string> names; };
  const std::vector<Case> cases = {
      {"variogram step", 7, Bytes{0, 1, 0, 0}, {"m.APR", "m.BAK", "m.TVA", "m.VRG", "m.mdl"}},
      {"a priori model step", 9, Bytes{0, 1, 1, 0}, {"m.APR", "m.BAK", "m.TVA", "m.mdl"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("m.mdl", old_model(1, 1));
    Trend20Layout trend;
    trend.flags[0] = 1;
    dir.write("m.TRD", trend20_bytes(trend));
    const Bytes vrg = variogram20_bytes({Variogram20Record{}});
    dir.write("m.VRG", vrg);
    std::array<PriorModel20Variable, 5> apr_variables{};
    apr_variables[0] = prior(1);
    const Bytes apr = prior_model20_bytes(apr_variables);
    dir.write("m.APR", apr);
    PosixFileSystem posix;
    FaultyFileSystem files(posix);
    files.fail_call(FileOp::open, c.open_call);
    UpconvRun r = run_upconv_on(files, dir.file("m.mdl"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kReturnCode1);
    EXPECT_EQ(files.open_handles(), 0u);
    EXPECT_EQ(dir.names(), c.names);
    EXPECT_EQ(slice(dir.read("m.mdl"), 0, 4), (Bytes{'V', '3', 'M', 'D'}));
    EXPECT_EQ(slice(dir.read("m.TVA"), 4, 4), c.head);
    EXPECT_EQ(dir.read("m.APR"), apr);
    if (dir.exists("m.VRG")) {
      EXPECT_EQ(dir.read("m.VRG"), vrg);
    }
  }
}

TEST(SideFiles, VariogramRecordsThatGiveNothing) {
  auto record = [](int variable, std::int32_t present, float sill) {
    Variogram20Record r;
    r.variable = variable;
    r.present = present;
    r.sill = sill;
    return r;
  };
  struct Case {
    const char* what;
    int nvar;
    Bytes vrg;
    std::vector<int> has_variogram;  // per block
  };
  Bytes cut = variogram20_bytes({record(1, 1, 1.0f), record(2, 1, 1.0f)});
  cut.resize(2050 + 1000);
  const std::vector<Case> cases = {
      {"a truncated second record ends the file", 2, cut, {1, 0}},
      {"not present, or a sill of 0", 2, variogram20_bytes({record(1, 0, 1.0f), record(2, 1, 0.0f)}), {0, 0}},
      {"a variable number outside the model", 2, variogram20_bytes({record(3, 1, 1.0f), record(-1, 1, 1.0f)}),
       {0, 0}},
      {"variable 6 and the sixth record are not read", 6,
       variogram20_bytes({record(6, 1, 1.0f), record(1, 1, 1.0f), record(2, 1, 1.0f), record(3, 1, 1.0f),
                          record(4, 1, 1.0f), record(5, 1, 1.0f)}),
       {1, 1, 1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("m.mdl", old_model(1, c.nvar));
    dir.write("m.VRG", c.vrg);
    PosixFileSystem files;
    ASSERT_EQ(run_upconv_on(files, dir.file("m.mdl")).status, 0);
    const Bytes tva = dir.read("m.TVA");
    ASSERT_EQ(tva.size(), 4 + 474 * static_cast<std::size_t>(c.nvar));
    for (int v = 1; v <= c.nvar; ++v) {
      EXPECT_EQ(tva[4 + 474 * static_cast<std::size_t>(v - 1) + 2], c.has_variogram[static_cast<std::size_t>(v - 1)])
          << "block " << v;
    }
    EXPECT_FALSE(dir.exists("m.VRG"));
  }
}

TEST(SideFiles, SixthVariableOfTheTrendFileGetsAZeroBlock) {
  ScratchDir dir;
  dir.write("m.mdl", old_model(1, 6));
  Trend20Layout trend;
  trend.flags = {1, 1, 1, 1, 1};
  trend.types = {1, 2, 3, 4, 5};
  dir.write("m.TRD", trend20_bytes(trend));
  PosixFileSystem files;
  ASSERT_EQ(run_upconv_on(files, dir.file("m.mdl")).status, 0);
  const Bytes tva = dir.read("m.TVA");
  ASSERT_EQ(tva.size(), 4u + 6 * 474u);
  for (std::size_t v = 1; v <= 5; ++v) {
    EXPECT_EQ(slice(tva, 4 + 474 * (v - 1), 2), (Bytes{static_cast<unsigned char>(v), 1})) << v;
  }
  EXPECT_EQ(slice(tva, 4 + 474 * 5, 474), Bytes(474, 0));
}

}  // namespace
}  // namespace vrk::test
