// The model file conversion: the 3.0 model data file it writes, the checks
// of the 2.0 file, the chunks of points, and the original kept safe through
// every failure of the file system.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "modeldata/model_data.h"
#include "base/byte_reader.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/model_file_writer.h"
#include "tests/support/status_printer.h"
#include "tests/upconv/upconv_fixture.h"
#include "upconv/model_conversion.h"

namespace vrk::test {
namespace {

// One 2.0 model and the 3.0 file it must become, both as layouts that the test writers turn into
// bytes; `what` names the case in a failure.
struct ConversionCase {
  const char* what;
  Model20Layout old_model;
  ModelFileLayout expected;
};

std::vector<ConversionCase> conversion_cases() {
  std::vector<ConversionCase> cases;
  {
    ConversionCase c{"two coordinates, squeezed names, missing value", {}, {}};
    c.old_model.ncoord = 2;
    c.old_model.steps = {10.0f, 20.0f, 0.0f};
    c.old_model.title = "Old model";
    c.old_model.names = {" A  B", "CU"};
    c.old_model.comments = {"First line", "Second line"};
    // A point lists its coordinates first, then its variables, so here two and two. The tiny last
    // value must come through unchanged.
    c.old_model.points = {{1, 5, 0.5f, 1.0E-30f}, {-3, 7, 2, 3}, {4, -2, 1, 1}};
    c.expected.title = "Old model";
    c.expected.coord_units = "m.";
    // After the name come the step, the minimum and the maximum. X runs over 1, -3 and 4, giving
    // -3 and 4; Y over 5, 7 and -2, giving -2 and 7. The third old step is dropped with two
    // coordinates.
    c.expected.coordinates = {{"X_Coord", 10, -3, 4}, {"Y_Coord", 20, -2, 7}};
    c.expected.variables = {{"A B", ""}, {"CU", ""}};
    c.expected.comments = {"First line", "Second line", ""};
    // The old points have no labels; the new ones are numbered in file order from 1.
    c.expected.points = {{"1", {1, 5, 0.5f, 1.0E-30f}}, {"2", {-3, 7, 2, 3}}, {"3", {4, -2, 1, 1}}};
    cases.push_back(c);
  }
  {
    ConversionCase c{"three coordinates, four comment lines cut to three", {}, {}};
    c.old_model.ncoord = 3;
    c.old_model.steps = {1.0f, 2.0f, 3.0f};
    c.old_model.title = "Deep";
    c.old_model.names = {"Cu"};
    // This total is exactly the accepted limit, so the case also covers the upper edge with
    // comments. The fourth line counts towards it although it is not carried over.
    c.old_model.comments = {"c1", "c2", "c3", "c4"};  // 10 + 240 = 250 bytes of names and comments
    c.old_model.points = {{1, 2, 3, 9}, {4, 0, -6, 8}};
    c.expected.title = "Deep";
    c.expected.coordinates = {{"X_Coord", 1, 1, 4}, {"Y_Coord", 2, 0, 2}, {"Z_Coord", 3, -6, 3}};
    c.expected.variables = {{"Cu", ""}};
    c.expected.comments = {"c1", "c2", "c3"};
    c.expected.points = {{"1", {1, 2, 3, 9}}, {"2", {4, 0, -6, 8}}};
    cases.push_back(c);
  }
  {
    ConversionCase c{"one coordinate, no variable, no point: the initial range stays", {}, {}};
    c.old_model.ncoord = 1;
    c.old_model.steps = {5.0f, 0.0f, 0.0f};
    c.old_model.title = "";
    c.expected.title = "";
    // The minimum starts very high and the maximum very low, so that a first point would replace
    // both. Without points these start values are what the file holds.
    c.expected.coordinates = {{"X_Coord", 5, 1.0E27f, -1.0E27f}};
    cases.push_back(c);
  }
  return cases;
}

TEST(ConvertModelFile, WritesTheModelDataFileAndKeepsTheOriginal) {
  for (const ConversionCase& c : conversion_cases()) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const Bytes original = model20_bytes(c.old_model);
    dir.write("model.mdl", original);
    PosixFileSystem files;
    UpconvRun r = run_upconv_on(files, dir.file("model.mdl"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("model.mdl"), model_file_bytes(c.expected));
    EXPECT_EQ(dir.read("model.BAK"), original);
    // The size of a variable's block in the TVA file depends on the number of coordinates. The
    // first case gives 4 + 2 x 1474 = 2952 bytes; the last has no variable and leaves the 4
    // leading bytes alone.
    const std::size_t block = c.old_model.ncoord == 3 ? 3724 : (c.old_model.ncoord == 2 ? 1474 : 474);
    EXPECT_EQ(dir.read("model.TVA").size(), 4 + block * c.old_model.names.size());
    EXPECT_EQ(dir.names().size(), 3u);  // nothing else is left behind
  }
}

// Reads the result with the model data reader instead of comparing bytes, so a mistake shared by
// the converter and the test's own writer would still show.
TEST(ConvertModelFile, TheConvertedFileReadsAsAModelDataFile) {
  ConversionCase c = conversion_cases()[0];
  ScratchDir dir;
  dir.write("model.mdl", model20_bytes(c.old_model));
  PosixFileSystem files;
  ASSERT_EQ(run_upconv_on(files, dir.file("model.mdl")).status, 0);

  FileHandle h;
  ASSERT_EQ(files.open(dir.file("model.mdl"), OpenMode::read, h), Status::ok);
  ByteReader reader(files, h);
  ModelHeaderInfo info;
  // The file holds "CU" and the search asks for "cu": the name is found whatever its case, and its
  // index 2 counts from 1.
  ASSERT_EQ(read_model_header(reader, 1, "cu", info), Status::ok);
  EXPECT_EQ(info.ncoord, 2);
  EXPECT_EQ(info.nvar, 2);
  EXPECT_EQ(info.variable_index, 2);
  ModelPoint p;
  ASSERT_EQ(read_model_point(reader, 2, 2, p), PointRead::read);
  EXPECT_EQ(p.label, "1");
  EXPECT_EQ(p.coords, (std::vector<float>{1, 5}));
  EXPECT_EQ(p.values, (std::vector<float>{0.5f, 1.0E-30f}));
  // The reader goes forward point by point. This call passes over point 2, the next one leaves
  // point 3 in `p`, and a fourth must report the end rather than an error.
  ASSERT_EQ(read_model_point(reader, 2, 2, p), PointRead::read);
  ASSERT_EQ(read_model_point(reader, 2, 2, p), PointRead::read);
  EXPECT_EQ(p.label, "3");
  EXPECT_EQ(read_model_point(reader, 2, 2, p), PointRead::end);
  EXPECT_EQ(files.close(h), Status::ok);
}

TEST(ConvertModelFile, ChunksOfFiveHundredPointsAndTheirLabels) {
  // 500 fills one chunk exactly, 501 puts a single point into a second, and 10000 reaches the
  // first label that no longer fits four digits.
  for (int npoints : {500, 501, 10000}) {
    SCOPED_TRACE(npoints);
    Model20Layout old_model;
    old_model.ncoord = 1;
    for (int i = 1; i <= npoints; ++i) old_model.points.push_back({static_cast<float>(i)});
    ScratchDir dir;
    dir.write("m.mdl", model20_bytes(old_model));
    PosixFileSystem files;
    ASSERT_EQ(run_upconv_on(files, dir.file("m.mdl")).status, 0);
    const Bytes converted = dir.read("m.mdl");
    // A record is a label of 8 bytes and one coordinate of 4. Point 501 therefore starts at 236 +
    // 12 x 500 = 6236, which is also the full size of the file with 500 points.
    constexpr std::size_t kData = 214 + 22, kRecord = 12;
    ASSERT_EQ(converted.size(), kData + kRecord * static_cast<std::size_t>(npoints));
    auto label = [&](int r) {
      return std::string(converted.begin() + static_cast<long>(kData + kRecord * static_cast<std::size_t>(r - 1)),
                         converted.begin() + static_cast<long>(kData + kRecord * static_cast<std::size_t>(r - 1) + 8));
    };
    EXPECT_EQ(label(1), "1       ");
    EXPECT_EQ(label(500), "500     ");
    if (npoints > 500) {
      EXPECT_EQ(label(501), "501     ");
    }
    if (npoints >= 10000) {
      EXPECT_EQ(label(9999), "9999    ");
      EXPECT_EQ(label(10000), "****    ");
    }
    // The range of the coordinate: its minimum and maximum at 48 and 52.
    Bytes range(8, 0);
    // The coordinates are 1 to npoints, so the range must span all chunks. If it began anew with
    // each chunk, 501 points would give 501 as the minimum too.
    put_real(range, 0, 1.0f);
    put_real(range, 4, static_cast<float>(npoints));
    EXPECT_EQ(Bytes(converted.begin() + 48, converted.begin() + 56), range);
  }
}

TEST(ConvertModelFile, RefusedInputLeavesEverythingAsItWas) {
  // Starts from a valid model and lets a case spoil it. Unchanged it takes 42 + 10 + 24 = 76
  // bytes: fixed header, one name, two points of three reals; the length cases are one byte off
  // this sum.
  auto model = [](auto change) {
    Model20Layout s;
    s.ncoord = 2;
    s.names = {"V1"};
    s.points = {{1, 2, 3}, {4, 5, 6}};
    change(s);
    return model20_bytes(s);
  };
  struct Case { const char* what; Bytes file; };
  // Some cases adjust the points as well, to isolate the check: with ncoord 4 the point has five
  // reals, so its length agrees and the coordinate count is what is wrong. Two names and four
  // comments make 20 + 240 = 260 bytes, above the accepted 250.
  const std::vector<Case> cases = {
      {"version 2", model([](Model20Layout& s) { s.version = 2; })},
      {"version 0", model([](Model20Layout& s) { s.version = 0; })},
      {"one byte too long", model([](Model20Layout& s) { s.length = 42 + 10 + 24 + 1; })},
      {"one byte short", model([](Model20Layout& s) { s.length = 42 + 10 + 24 - 1; })},
      {"npoints larger than the data", model([](Model20Layout& s) { s.npoints = 3; })},
      {"negative npoints", model([](Model20Layout& s) { s.npoints = -1; })},
      {"ncoord 0", model([](Model20Layout& s) { s.ncoord = 0; s.points = {{1, 2}, {3, 4}, {5, 6}}; })},
      {"ncoord 4", model([](Model20Layout& s) { s.ncoord = 4; s.points = {{1, 2, 3, 4, 5}}; })},
      {"names and comments beyond 300 bytes",
       model([](Model20Layout& s) { s.names = {"A", "B"}; s.comments = {"1", "2", "3", "4"}; s.points = {}; })},
      {"negative ncomment", model([](Model20Layout& s) { s.ncomment = -1; })},
      {"shorter than the fixed header", Bytes{1, 0, 1, 0, 0, 0}},
      {"empty file", Bytes{}},
      {"a converted file", model_file_bytes(simple_model(2, 1, 2))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("model.mdl", c.file);
    // A successful conversion removes this side file, so finding it intact shows that the refusal
    // came before any cleaning up.
    dir.write("model.TRD", Bytes(340, 7));
    // The snapshot covers names and contents, so a leftover new file fails the comparison just as
    // a changed one does.
    const DirectoryContent before = content_of(dir);
    PosixFileSystem files;
    UpconvRun r = run_upconv_on(files, dir.file("model.mdl"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kReturnCode1);
    EXPECT_EQ(content_of(dir), before);
  }
}

TEST(ConvertModelFile, LimitOfNamesAndCommentsIsInclusive) {
  // 10 x 25 + 60 x 0 = 250 and 10 x 1 + 60 x 4 = 250 pass; 10 x 26 = 260 does not.
  for (int nvar : {25, 26}) {
    Model20Layout s;
    s.ncoord = 1;
    for (int v = 0; v < nvar; ++v) s.names.push_back("V" + std::to_string(v + 1));
    // The point has one coordinate and nvar values, keeping the file length right for both counts;
    // the limit alone decides.
    s.points = {std::vector<float>(static_cast<std::size_t>(1 + nvar), 1.0f)};
    ScratchDir dir;
    dir.write("m.mdl", model20_bytes(s));
    PosixFileSystem files;
    EXPECT_EQ(run_upconv_on(files, dir.file("m.mdl")).status, nvar == 25 ? 0 : 1) << nvar;
  }
}

TEST(ConvertModelFile, SecondRunFailsWithoutChangingAnything) {
  ScratchDir dir;
  dir.write("model.mdl", model20_bytes(conversion_cases()[0].old_model));
  PosixFileSystem files;
  ASSERT_EQ(run_upconv_on(files, dir.file("model.mdl")).status, 0);
  // By now the backup is the sole copy of the 2.0 model. A second run that renewed it from the
  // converted file would destroy the original.
  const DirectoryContent after_first = content_of(dir);
  UpconvRun second = run_upconv_on(files, dir.file("model.mdl"));
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.out, kReturnCode1);
  EXPECT_EQ(content_of(dir), after_first);
}

TEST(ConvertModelFile, NameWithoutFullStop) {
  ScratchDir dir;
  const Bytes original = model20_bytes(conversion_cases()[0].old_model);
  dir.write("MODEL", original);
  dir.write("TRD", Bytes(340, 0));
  // An empty side file is removed like the others and does not stop the conversion.
  dir.write("VRG", Bytes{});
  dir.write("APR", Bytes(420, 0));
  dir.write("MOBAK", Bytes{9, 9});  // an old backup gives way
  PosixFileSystem files;
  ASSERT_EQ(run_upconv_on(files, dir.file("MODEL")).status, 0);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"MOBAK", "MODEL", "TVA"}));
  EXPECT_EQ(dir.read("MOBAK"), original);
}

// The removal of the old backup and of the side files would take such a
// model away once converted.
TEST(ConvertModelFile, ModelNamedLikeItsBackupOrASideFileIsRefused) {
  // The content is a valid model, so the refusal can come from the name alone. The mixed spellings
  // below show that case does not matter in the comparison.
  const Bytes original = model20_bytes(conversion_cases()[0].old_model);
  for (const char* name : {"model.BAK", "model.TRD", "model.vrg", "model.Apr", "model.tva", "TRD", "VRG"}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    dir.write(name, original);
    PosixFileSystem files;
    UpconvRun r = run_upconv_on(files, dir.file(name));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kReturnCode1);
    EXPECT_EQ(dir.names(), std::vector<std::string>{name});
    EXPECT_EQ(dir.read(name), original);
  }
}

// Fails the k-th call of each file operation in turn, for k = 1, 2, ...
// past the last call the run makes, and checks after every run that the
// original is on disk under the model's name, or under the backup name with
// the complete converted file under the model's name.  The second pass
// refuses every link too, as a file system without hard links does, so that
// the renames that stand in for it are failed one by one as well.
TEST(ConvertModelFile, OriginalSurvivesEveryFailingFileOperation) {
  Model20Layout old_model = conversion_cases()[0].old_model;
  // With the three points already there this makes 603, more than one chunk, so that failures also
  // fall between the chunks.
  for (int i = 0; i < 600; ++i) old_model.points.push_back({static_cast<float>(i), 1, 2, 3});
  const Bytes original = model20_bytes(old_model);
  const FileOp ops[] = {FileOp::open,   FileOp::seek,  FileOp::read,   FileOp::create_unique, FileOp::write,
                        FileOp::rename, FileOp::remove, FileOp::close, FileOp::length,        FileOp::truncate,
                        FileOp::list,   FileOp::link,  FileOp::replace, FileOp::sync, FileOp::sync_directory};
  Bytes converted;
  {
    ScratchDir dir;
    dir.write("model.mdl", original);
    PosixFileSystem files;
    ASSERT_EQ(run_upconv_on(files, dir.file("model.mdl")).status, 0);
    // The result of an undisturbed run is the reference: after a fault the model must equal either
    // this or the original, with nothing in between.
    converted = dir.read("model.mdl");
  }
  for (bool without_links : {false, true}) {
    for (FileOp op : ops) {
      // Links are refused throughout the second pass, so failing them singly would add nothing.
      if (without_links && op == FileOp::link) continue;
      // The number of calls is not known beforehand; the loop ends at the first k that the run
      // does not reach.
      for (int k = 1;; ++k) {
        SCOPED_TRACE(std::string(without_links ? "without links, " : "") + "operation " +
                     std::to_string(static_cast<int>(op)) + " call " + std::to_string(k));
        ScratchDir dir;
        dir.write("model.mdl", original);
        // An old backup and all three side files are present so that the steps which remove them
        // are among the calls that fail.
        dir.write("model.BAK", Bytes{1, 2, 3});
        dir.write("model.TRD", Bytes(340, 0));
        dir.write("model.VRG", Bytes(2050, 0));
        dir.write("model.APR", Bytes(420, 0));
        PosixFileSystem posix;
        FaultyFileSystem files(posix);
        files.fail_call(op, k);
        // Here the refusal holds from the first link on, unlike the single failure set above; the
        // conversion must still succeed by renaming.
        if (without_links) files.fail_call(FileOp::link, 1, true);
        UpconvRun r = run_upconv_on(files, dir.file("model.mdl"));
        EXPECT_EQ(files.open_handles(), 0u);
        // Stops the test at once, because a missing file would read as empty and confuse the
        // comparison below.
        ASSERT_TRUE(dir.exists("model.mdl"));
        const Bytes now = dir.read("model.mdl");
        // An unchanged model must go with a failure status. Once the new file is in place the
        // status is left open, since a later step may still fail, but the backup must then hold
        // the original.
        if (now == original) {
          EXPECT_EQ(r.status, 1);
        } else {
          EXPECT_EQ(now, converted);
          EXPECT_EQ(dir.read("model.BAK"), original);
        }
        EXPECT_EQ(r.status == 0 ? "" : kReturnCode1, r.out);
        // A failure says why in one line.
        if (r.status == 0) {
          EXPECT_EQ(r.err, "");
        } else {
          // The first newline must be the last character, which makes the message exactly one
          // line.
          EXPECT_TRUE(r.err.starts_with("upconv: ") && r.err.find('\n') == r.err.size() - 1) << r.err;
          EXPECT_FALSE(r.err.starts_with("upconv: the conversion failed")) << "a failure without its cause";
        }
        // rfind from position 0 tests for a prefix: no working file whose name begins with "vrk"
        // may outlive the run, failed or not.
        for (const std::string& n : dir.names()) EXPECT_NE(n.rfind("vrk", 0), 0u) << n << " left behind";
        // Fewer than k calls mean that the planned fault never happened, so this run must succeed,
        // and larger k would only repeat it.
        if (files.calls(op) < k) {  // the run made no k-th call: nothing of it was refused
          EXPECT_EQ(r.status, 0);
          break;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vrk::test
