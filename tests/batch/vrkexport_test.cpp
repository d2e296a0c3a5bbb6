// vrkexport as a user runs it: batches with results that cannot be drawn,
// several exports at once, the names of the drawings, --info, and the
// same bytes as vrkacad writes with the same answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "screen/scripted_console.h"
#include "shell/export_loop.h"
#include "tests/support/ezdxf_reader.h"
#include "tests/support/kind_results.h"
#include "tests/support/ogr_reader.h"
#include "tests/support/program_run.h"
#include "tests/support/report_lines.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"

namespace vrk::test {
namespace {

namespace fs = std::filesystem;

// The report line of a drawing written, its size that of the file.
void expect_written(const ScratchDir& dir, const std::string& err, const std::string& result, const std::string& kind,
                    const std::string& drawing) {
  const std::uintmax_t size = fs::file_size(dir.path() / drawing);
  const std::regex line(regex_quoted(result + ": " + kind + " -> " + drawing + ", " + std::to_string(size)) +
                        R"( bytes, [0-9]+\.[0-9]{3} s)");
  EXPECT_EQ(count_lines(err, line), 1) << result << "\n" << err;
}

ProgramRun vrkexport(const fs::path& dir, const std::vector<std::string>& args) {
  return run_program(dir, program_path("vrkexport"), args);
}

TEST(Vrkexport, BatchWithAMissingAndADamagedResultWritesTheOthers) {
  ScratchDir dir;
  write_result(dir, "A.KRG", ResultForm::block_result, kMapOfVariable);
  write_result(dir, "B.KRP", ResultForm::point_result, kMapOfVariable);
  ResultHeader damaged = sample_result_header(ResultForm::block_result);
  damaged.class_sets[2].bounds[3] = std::numeric_limits<float>::quiet_NaN();
  write_result_file(dir.file("C.KRG"), damaged, {record_at(1, 1, 5)});
  const ProgramRun r = vrkexport(dir.path(), {"A.KRG", "B.KRP", "C.KRG", "D.KRG"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  expect_written(dir, r.err, "A.KRG", "block map of a variable", "A.DXF");
  expect_written(dir, r.err, "B.KRP", "point map of a variable", "B.DXF");
  EXPECT_TRUE(has_line(r.err, "C.KRG: not written: Damaged result file ! A value is not a number")) << r.err;
  EXPECT_TRUE(has_line(r.err, "D.KRG: not written: cannot be opened: No such file or directory")) << r.err;
  // 80 mm high at the default scale: the form's warning, the drawing
  // written all the same.
  for (const char* result : {"A.KRG", "B.KRP"})
    EXPECT_TRUE(has_line(r.err, std::string(result) +
                                    ": warning: Drawing 8 cm. high : less than 10 cm. ! (a smaller --units-per-mm "
                                    "makes it larger)"))
        << r.err;
  EXPECT_EQ(lines_of(r.err).size(), 6u) << r.err;
  // Nothing else: no drawing of the failed ones, no temporary file, no
  // contour point file.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"A.DXF", "A.KRG", "B.DXF", "B.KRP", "C.KRG", "TEST.MDL"}));
}

TEST(Vrkexport, SeveralContourMapsAtOnceAsOneAfterTheOther) {
  ScratchDir dir;
  std::vector<std::string> names;
  for (int i = 0; i < 6; ++i) {
    names.push_back("P" + std::to_string(i) + ".KRP");
    write_result(dir, names.back(), ResultForm::point_result, i % 2 == 0 ? kMapOfVariable : kCrossSection);
  }
  fs::create_directory(dir.path() / "one");
  fs::create_directory(dir.path() / "six");
  std::vector<std::string> one = {"-j", "1", "--outdir", "one"}, six = {"-j", "6", "--outdir", "six"};
  one.insert(one.end(), names.begin(), names.end());
  six.insert(six.end(), names.begin(), names.end());
  const ProgramRun a = vrkexport(dir.path(), one);
  const ProgramRun b = vrkexport(dir.path(), six);
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(b.status, 0) << b.err;
  for (int i = 0; i < 6; ++i) {
    const std::string drawing = "P" + std::to_string(i) + ".DXF";
    ASSERT_TRUE(dir.exists("six/" + drawing)) << b.err;
    EXPECT_EQ(dir.read("one/" + drawing), dir.read("six/" + drawing)) << drawing;
    expect_written(dir, b.err, names[static_cast<std::size_t>(i)],
                   i % 2 == 0 ? "point map of a variable" : "point cross-section", "six/" + drawing);
  }
  // The contour point files were the exports' own, and are gone.
  EXPECT_FALSE(dir.exists("isol.tmp"));
  EXPECT_EQ(dir.names().size(), 6u + 1u + 2u);
}

TEST(Vrkexport, TwoResultsOfOneDrawingAreRefusedBeforeAnythingIsWritten) {
  ScratchDir dir;
  write_result(dir, "MAP.KRG", ResultForm::block_result, kMapOfVariable);
  write_result(dir, "MAP.KRP", ResultForm::point_result, kMapOfVariable);
  write_result(dir, "OTHER.KRG", ResultForm::block_result, kMapOfVariable);
  dir.write("MAP.DXF", {'o', 'l', 'd'});
  const ProgramRun r = vrkexport(dir.path(), {"MAP.KRG", "OTHER.KRG", "MAP.KRP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has_line(r.err, "MAP.KRG: not written: the drawing MAP.DXF is also that of MAP.KRP")) << r.err;
  EXPECT_TRUE(has_line(r.err, "MAP.KRP: not written: the drawing MAP.DXF is also that of MAP.KRG")) << r.err;
  expect_written(dir, r.err, "OTHER.KRG", "block map of a variable", "OTHER.DXF");
  EXPECT_EQ(dir.read("MAP.DXF"), (std::vector<unsigned char>{'o', 'l', 'd'}));
}

TEST(Vrkexport, ADrawingNeverTakesThePlaceOfAResult) {
  ScratchDir dir;
  write_result(dir, "MAP.KRG", ResultForm::block_result, kMapOfVariable);
  const std::vector<unsigned char> result = dir.read("MAP.KRG");
  const ProgramRun r = vrkexport(dir.path(), {"-o", "./MAP.KRG", "MAP.KRG"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "MAP.KRG: not written: the drawing ./MAP.KRG would take the place of the result MAP.KRG\n");
  EXPECT_EQ(dir.read("MAP.KRG"), result);
}

// Far out, a drawing position plus a grid step is the same position: each
// of these is refused before anything is written, the others of the batch
// drawn.  The file size limit stops a drawing without end at once.
TEST(Vrkexport, SheetsTooFarOutAreRefusedWithNoFile) {
  ScratchDir dir;
  std::vector<std::string> args = {"-j", "2"}, expected_names = {"OK.DXF", "OK.KRG", "TEST.MDL"};
  for (const NamedResult& r : far_out_results()) {
    dir.write(r.name, {r.bytes.begin(), r.bytes.end()});
    args.push_back(r.name);
    expected_names.push_back(r.name);
  }
  write_result(dir, "OK.KRG", ResultForm::block_result, kMapOfVariable);
  args.push_back("OK.KRG");
  std::sort(expected_names.begin(), expected_names.end());
  ProgramOptions limited;
  limited.file_size_limit = 64u << 20;
  const ProgramRun run = run_program(dir.path(), program_path("vrkexport"), args, limited);
  EXPECT_EQ(run.status, 1) << run.err;
  for (const NamedResult& r : far_out_results()) {
    SCOPED_TRACE(r.what);
    EXPECT_TRUE(has_line(run.err, std::string(r.name) + ": not written: Drawing too large ! Too far out to tell its lines apart"))
        << run.err;
  }
  expect_written(dir, run.err, "OK.KRG", "block map of a variable", "OK.DXF");
  EXPECT_EQ(dir.names(), expected_names);
}

// The model data file the header names is looked for beside the result;
// missing, the drawing is made without its points, with the warning.
TEST(Vrkexport, AMissingModelDataFileIsAWarning) {
  ScratchDir dir;
  write_result(dir, "MAP.KRG", ResultForm::block_result, kMapOfVariable, "in");
  fs::remove(dir.path() / "in" / "TEST.MDL");
  const ProgramRun r = vrkexport(dir.path(), {"--units-per-mm", "0.5", "in/MAP.KRG"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has_line(r.err, "in/MAP.KRG: warning: File not found : TEST.MDL (the drawing has no data points)")) << r.err;
  expect_written(dir, r.err, "in/MAP.KRG", "block map of a variable", "MAP.DXF");
  EXPECT_EQ(lines_of(r.err).size(), 2u) << r.err;
}

TEST(Vrkexport, DrawingNamesOfAnyLengthAndPlace) {
  ScratchDir dir;
  // A result deep in a directory of long names, its model data file beside
  // it (no warning of a missing one).
  const std::string deep = "a directory of a rather long name/and one more below it";
  write_result(dir, "A RESULT OF A LONG NAME.KRG", ResultForm::block_result, kMapOfVariable, deep);
  const std::string result = deep + "/A RESULT OF A LONG NAME.KRG";
  fs::create_directory(dir.path() / "drawings");

  ProgramRun r = vrkexport(dir.path(), {"--units-per-mm", "0.5", result});
  EXPECT_EQ(r.status, 0) << r.err;
  expect_written(dir, r.err, result, "block map of a variable", "A RESULT OF A LONG NAME.DXF");
  EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;

  r = vrkexport(dir.path(), {"--units-per-mm", "0.5", "--outdir", "drawings", result});
  EXPECT_EQ(r.status, 0) << r.err;
  expect_written(dir, r.err, result, "block map of a variable", "drawings/A RESULT OF A LONG NAME.DXF");

  // -o: exactly the path given, no extension added.
  const std::string output = "drawings/the drawing of the result, named at length.drawing";
  r = vrkexport(dir.path(), {"--units-per-mm", "0.5", "-o", output, result});
  EXPECT_EQ(r.status, 0) << r.err;
  expect_written(dir, r.err, result, "block map of a variable", output);
  EXPECT_EQ(dir.read(output), dir.read("A RESULT OF A LONG NAME.DXF"));
}

// From the command line to the readers: with --modern the header names the
// code page, so that both readers decode the Cyrillic title unasked.
TEST(Vrkexport, AModernDrawingOfTheCommandLineReadsInEzdxfAndOgr) {
  ScratchDir dir;
  write_result(dir, "MAP.KRP", ResultForm::point_result, kMapOfVariable);
  const ProgramRun r = vrkexport(dir.path(), {"--modern", "--ascii", "--codepage", "1251", "--title", "Карта", "MAP.KRP"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<unsigned char> file = dir.read("MAP.DXF");
  const std::vector<std::uint8_t> bytes(file.begin(), file.end());
  const EzdxfReport e = ezdxf_read_texts(bytes);
  ASSERT_TRUE(e.ok) << e.output;
  EXPECT_EQ(e.recover_fixes, 0) << e.output;
  bool title = false;
  for (const EzdxfReport::Text& t : e.texts) title = title || (t.layer == "BOR" && t.text == "Карта");
  EXPECT_TRUE(title) << e.output;
  const OgrReport o = ogr_read(bytes);
  ASSERT_TRUE(o.ok) << o.output;
  EXPECT_TRUE(o.has_text("BOR", "Карта")) << o.output;
}

// Every line of a drawing that was not written names the cause the system
// gave, and what to do: a failed sync or rename of the drawing, a file
// size limit, a model data file that is there but cannot be opened or
// read (no data points drawn without a word: no drawing at all).
TEST(Vrkexport, EveryFailureLineNamesTheCauseTheSystemGave) {
  const struct Case {
    std::vector<std::string> strace;
    std::optional<rlim_t> file_size_limit;
    const char* line;
  } cases[] = {
      {{"-e", "inject=fsync:error=EIO:when=1"}, {}, "Write error: Input/output error (maybe, the disk is failing)"},
      {{"-e", "inject=fsync:error=ENOSPC:when=1"}, {}, "Write error: No space left on device (maybe, disk full)"},
      {{"-e", "inject=renameat:error=EPERM"}, {}, "Write error: Operation not permitted (no permission to write there)"},
      {{"-e", "inject=renameat:error=EACCES"}, {}, "Write error: Permission denied (no permission to write there)"},
      {{}, 4000, "Write error: File too large (maybe, a file size limit: see ulimit -f)"},
      {{"-P", "TEST.MDL", "-e", "inject=openat:error=EACCES"}, {},
       "the model data file TEST.MDL cannot be read: Permission denied"},
      {{"-P", "TEST.MDL", "-e", "inject=read:error=EIO"}, {},
       "the model data file TEST.MDL cannot be read: Input/output error"},
      {{"-P", "MAP.KRG", "-e", "inject=read:error=EIO"}, {}, "cannot be read: Input/output error"},
      {{"-P", "MAP.KRG", "-e", "inject=openat:error=EACCES:when=2"}, {}, "cannot be opened: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScratchDir dir;
    write_result(dir, "MAP.KRG", ResultForm::block_result, kMapOfVariable);
    dir.write("OUT.DXF", std::vector<unsigned char>{'o', 'l', 'd'});
    ProgramOptions options;
    options.strace = c.strace;
    options.file_size_limit = c.file_size_limit;
    const ProgramRun r = run_program(dir.path(), program_path("vrkexport"), {"-o", "OUT.DXF", "MAP.KRG"}, options);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has_line(r.err, std::string("MAP.KRG: not written: ") + c.line)) << r.err;
    EXPECT_EQ(dir.read("OUT.DXF"), (std::vector<unsigned char>{'o', 'l', 'd'}));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"MAP.KRG", "OUT.DXF", "TEST.MDL"}));
  }
}

TEST(Vrkexport, InfoTellsWhatTheHeaderHolds) {
  ScratchDir dir;
  write_result(dir, "S.KRP", ResultForm::point_result, kCrossSection);
  const ProgramRun r = vrkexport(dir.path(), {"--info", "S.KRP"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "file: S.KRP\n"
            "form: point\n"
            "kind: 4 point cross-section\n"
            "area: Test area\n"
            "grid: 10 x 8\n"
            "cell: 10 x 10 m.\n"
            "origin: 0 0 0\n"
            "azimuth: 0\n"
            "data band: 0\n"
            "extent: 80 x 60\n"
            "axes: East, North\n"
            "variables: V (ppm), U (ppm)\n"
            "quantities: --variable 2, --variable 2 --variance, --variable 1, --variable 1 --variance\n"
            "classes: 10 10 10 10 0\n"
            "bounds 1: 100 200 300 400 500 600 700 800 900 1000\n"
            "bounds 2: 1000 2000 3000 4000 5000 6000 7000 8000 9000 10000\n"
            "bounds 3: 100 200 300 400 500 600 700 800 900 1000\n"
            "bounds 4: 1000 2000 3000 4000 5000 6000 7000 8000 9000 10000\n"
            "bounds 5: 0 0 0 0 0 0 0 0 0 0\n"
            "model data file: TEST.MDL\n"
            "auxiliary file: \n"
            "auxiliary name: \n"
            "auxiliary text: \n"
            "auxiliary numbers: 0 0 0\n"
            "reserved: 0 0 0\n");
}

// Every byte of a text field, a zero byte among them, and the fields of a
// block result; an output that cannot be written fails the call.
TEST(Vrkexport, InfoShowsEveryByteAndFailsWhenItCannotWrite) {
  ScratchDir dir;
  ResultHeader h = sample_result_header(ResultForm::block_result);
  h.area_name.assign(std::string("Ab\0cd", 5));
  h.aux_real = 2.5f;
  write_result_file(dir.file("B.KRG"), h, {record_at(1, 1, 150)});
  const ProgramRun r = vrkexport(dir.path(), {"--info", "B.KRG"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\narea: Ab\\x00cd\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nthresholds: 500 0 300 0 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nauxiliary numbers: 0 0 0 2.5\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("extent"), std::string::npos) << r.out;

  ProgramOptions full;
  full.standard_output = "/dev/full";
  const ProgramRun refused = run_program(dir.path(), program_path("vrkexport"), {"--info", "B.KRG"}, full);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "vrkexport: cannot write the headers to standard output: No space left on device\n");
}

// A result cut inside its last record: a warning naming the records read,
// and the drawing made of them, for each reading of the records.
TEST(Vrkexport, AResultCutInsideARecordIsAWarningAndStillDrawn) {
  const struct Case {
    ResultForm form;
    DrawingKind kind;
    const char *name, *what;
    int records_read;  // all but the cut last one
  } cases[] = {
      {ResultForm::block_result, kMapOfVariable, "MAP.KRG", "block map of a variable", 10 * 8 - 1},
      {ResultForm::point_result, kMapOfVariable, "MAP.KRP", "point map of a variable", 10 * 8 - 1},
      {ResultForm::block_result, kProfileAlongX, "PRO.KRG", "block profile along the x axis", 10 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    write_result(dir, c.name, c.form, c.kind);
    fs::resize_file(dir.path() / c.name, fs::file_size(dir.path() / c.name) - 2);
    const ProgramRun r = vrkexport(dir.path(), {"--units-per-mm", "0.5", "-o", "OUT.DXF", c.name});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, std::string(c.name) + ": warning: ends inside a record: " +
                                    std::to_string(c.records_read) +
                                    " records read (the drawing is made of them; the rest of the file is lost)"))
        << r.err;
    expect_written(dir, r.err, c.name, c.what, "OUT.DXF");
  }
  // A whole file has no such warning.
  ScratchDir dir;
  write_result(dir, "MAP.KRG", ResultForm::block_result, kMapOfVariable);
  EXPECT_EQ(vrkexport(dir.path(), {"MAP.KRG"}).err.find("ends inside"), std::string::npos);
}

// The command line as users of gdal's tools expect it: --version, an
// --outdir made as mkdir -p makes it (the README's first example), and
// the directory of -o named as typed when it is missing.
TEST(Vrkexport, VersionOutdirMadeAndMissingDirectoriesNamedAsTyped) {
  ScratchDir dir;
  const ProgramRun version = vrkexport(dir.path(), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "vrkexport (VRK 3.0 export programs) 3.0\n");

  write_result(dir, "MAP.KRG", ResultForm::block_result, kMapOfVariable);
  const ProgramRun made = vrkexport(dir.path(), {"--outdir", "drawings/of/today", "MAP.KRG"});
  EXPECT_EQ(made.status, 0) << made.err;
  expect_written(dir, made.err, "MAP.KRG", "block map of a variable", "drawings/of/today/MAP.DXF");
  // Made already: the same call again.
  EXPECT_EQ(vrkexport(dir.path(), {"--outdir", "drawings/of/today", "MAP.KRG"}).status, 0);

  dir.write("plain", {'x'});
  const ProgramRun under_file = vrkexport(dir.path(), {"--outdir", "plain/sub", "MAP.KRG"});
  EXPECT_EQ(under_file.status, 1);
  EXPECT_EQ(under_file.err,
            "vrkexport: the directory plain/sub of --outdir cannot be made: Not a directory (name another with "
            "--outdir)\n");

  const ProgramRun nodir = vrkexport(dir.path(), {"-o", "nodir/X.DXF", "MAP.KRG"});
  EXPECT_EQ(nodir.status, 1);
  EXPECT_EQ(nodir.err,
            "MAP.KRG: not written: the directory nodir of the drawing cannot be used: No such file or directory "
            "(make it, or use --outdir, which makes it)\n");
  EXPECT_FALSE(fs::exists(dir.path() / "nodir"));
}

// --keep-extension: a block and a point result of one name are both drawn.
TEST(Vrkexport, KeepExtensionDrawsBothResultsOfOneName) {
  ScratchDir dir;
  write_result(dir, "MAP.KRG", ResultForm::block_result, kMapOfVariable);
  write_result(dir, "MAP.KRP", ResultForm::point_result, kMapOfVariable);
  const ProgramRun r = vrkexport(dir.path(), {"--keep-extension", "--outdir", "out", "MAP.KRG", "MAP.KRP"});
  EXPECT_EQ(r.status, 0) << r.err;
  expect_written(dir, r.err, "MAP.KRG", "block map of a variable", "out/MAP_KRG.DXF");
  expect_written(dir, r.err, "MAP.KRP", "point map of a variable", "out/MAP_KRP.DXF");
  const ProgramRun with_o = vrkexport(dir.path(), {"--keep-extension", "-o", "A.DXF", "MAP.KRG"});
  EXPECT_EQ(with_o.status, 1);
  EXPECT_NE(with_o.err.find("-o and --keep-extension together"), std::string::npos) << with_o.err;
}

// The scale inscribed against the units per mm: a contradiction is a
// warning and the drawing is made as asked; without --scale the default
// inscription is vrkacad's, and --modern inscribes the scale the units draw.
TEST(Vrkexport, ScaleAgainstUnitsPerMm) {
  const struct Case {
    std::vector<std::string> args;
    const char* warning;  // "" for none
    const char* inscribed;
  } cases[] = {
      {{"--units-per-mm", "10", "--scale", "1:500"},
       "--scale 1:500 contradicts --units-per-mm 10 (1:10000 in metres); the inscription says 1:500 (change --scale "
       "or --units-per-mm)",
       "Scale 1 : 500"},
      {{"--units-per-mm", "10", "--scale", "1:10000"}, "", "Scale 1 : 10000"},
      {{"--units-per-mm", "0.5", "--scale", "2:1000"}, "", "Scale 2 : 1000"},
      {{"--units-per-mm", "10"}, "", "Scale 1 : 1000"},
      {{"--units-per-mm", "10", "--modern"}, "", "Scale 1 : 10000"},
      {{"--units-per-mm", "2.5", "--modern"}, "", "Scale 1 : 2500"},
      {{"--modern", "--units-per-mm", "4", "--scale", "1:4000"}, "", "Scale 1 : 4000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + (c.args.size() > 2 ? c.args[2] + " " + c.args.back() : ""));
    ScratchDir dir;
    write_result(dir, "MAP.KRG", ResultForm::block_result, kMapOfVariable);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--ascii", "MAP.KRG"});
    const ProgramRun r = vrkexport(dir.path(), args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(has_line(r.err, std::string("MAP.KRG: warning: ") + c.warning), *c.warning != 0) << r.err;
    EXPECT_EQ(count_lines(r.err, std::regex("MAP\\.KRG: warning: --.*")), *c.warning != 0 ? 1 : 0) << r.err;
    const std::vector<unsigned char> bytes = dir.read("MAP.DXF");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find(std::string("\n  ") + c.inscribed + "\r\n"), std::string::npos) << c.inscribed;
  }
}

// --info: the reals of the header in the fewest digits that read back the
// same, and a file that cannot be shown names its cause and leaves no
// blank line before the next header.
TEST(Vrkexport, InfoRealsInFullAndCausesOfFilesNotShown) {
  ScratchDir dir;
  ResultHeader h = sample_result_header(ResultForm::point_result);
  h.origin_x = 178437.25f;
  h.origin_y = 5729637.0f;
  h.origin_z = 0.1f;
  h.azimuth = 33.333332f;
  write_result_file(dir.file("P.KRP"), h, {});
  dir.write("SHORT.KRP", {'V', '3', 'K', 'P', 0, 0});
  dir.write("TEXT.KRP", {'h', 'e', 'l', 'l', 'o'});
  const ProgramRun r = vrkexport(dir.path(), {"--info", "MISSING.KRP", "SHORT.KRP", "TEXT.KRP", "P.KRP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "vrkexport: MISSING.KRP: cannot be opened: No such file or directory\n"
            "vrkexport: SHORT.KRP: shorter than the header of a result file\n"
            "vrkexport: TEXT.KRP: not a result file (it does not begin with V3KG or V3KP)\n");
  EXPECT_EQ(r.out.rfind("file: P.KRP\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\norigin: 178437.25 5729637 0.1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nazimuth: 33.333332\n"), std::string::npos) << r.out;
}

// Types a form's fields in their order (the cursor starts in the first;
// Tab goes to the start of the next field; typing stops at a field's end,
// so a field typed in full keeps the cursor on its last cell).
struct FormTyping {
  ScriptedConsole& console;
  int at = 0;
  void field(int n, std::string text, std::size_t width) {
    if (at == 0) {
      console.push(kKeyHome);
      at = 1;
    }
    for (; at < n; ++at) console.push(kKeyTab);
    text.resize(width, ' ');
    console.push_text(text);
  }
};

// vrkacad's export of a result with the answers: F5 once (the variance of
// the second variable), 0.5 units per mm, a Cyrillic title; Enter at every
// warning.
void vrkacad_export(const ScratchDir& dir, const std::string& result, const std::string& drawing, ResultForm form,
                    DrawingKind kind, bool binary) {
  ScriptedConsole console;
  Screen screen(console);
  screen.sound_on = false;
  const int title_field = is_profile_kind(kind) ? 5 : kind == kCrossSection ? 7 : 4;
  console.push(function_key(5));
  FormTyping typing{console};
  typing.field(1, "0.5", 12);
  typing.field(title_field, "\x8A\xA0\xE0\xE2\xA0", 60);  // "Карта"
  for (int i = 0; i < 8; ++i) console.push(kKeyEnter);
  PosixFileSystem files;
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  ExportShell shell{screen, files, OutputTarget{binary, false}, DrawingSettings{}};
  ExportChoice choice;
  choice.result_name.assign(result);
  choice.output_path.assign(drawing);
  choice.result_form = form;
  dispatch_export(shell, choice);
  fs::current_path(previous);
}

TEST(Vrkexport, TheSameBytesAsVrkacadForEveryDrawingKind) {
  ScratchDir dir;
  fs::create_directory(dir.path() / "batch");
  std::vector<std::string> results;
  for (ResultForm form : {ResultForm::block_result, ResultForm::point_result})
    for (DrawingKind kind = 0; kind <= 6; ++kind) {
      results.push_back(kind_result_name(form, kind));
      write_result(dir, results.back(), form, kind);
    }
  for (bool binary : {false, true}) {
    std::vector<std::string> args = {binary ? "--binary" : "--ascii", "--variable", "2", "--variance",
                                     "--units-per-mm", "0.5", "--title", "Карта", "--outdir", "batch"};
    args.insert(args.end(), results.begin(), results.end());
    const ProgramRun r = vrkexport(dir.path(), args);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const std::string& result : results) {
      const std::string drawing = result.substr(0, 2) + ".DXF";
      const ResultForm form = result.back() == 'G' ? ResultForm::block_result : ResultForm::point_result;
      vrkacad_export(dir, result, drawing, form, static_cast<DrawingKind>(result[1] - '0'), binary);
      ASSERT_TRUE(dir.exists(drawing)) << result;
      ASSERT_TRUE(dir.exists("batch/" + drawing)) << result << r.err;
      const std::vector<unsigned char> bytes = dir.read(drawing);
      EXPECT_EQ(bytes == dir.read("batch/" + drawing), true) << result << (binary ? " binary" : " ASCII");
      // The answers reached the drawing: the title in code page 866.
      const std::string text(bytes.begin(), bytes.end());
      EXPECT_NE(text.find("\x8A\xA0\xE0\xE2\xA0"), std::string::npos) << result;
      EXPECT_EQ(text.rfind("AutoCAD Binary DXF", 0) == 0, binary) << result;
    }
  }
}

}  // namespace
}  // namespace vrk::test
