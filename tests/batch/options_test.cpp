// The command line of vrkexport read into its record, the answers of the
// options to the forms of a result, and the names of the drawings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "batch/answers.h"
#include "batch/batch_run.h"
#include "batch/gis_module.h"
#include "batch/options.h"
#include "batch/progress_line.h"
#include "gis/gis_procedures.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"

namespace vrk::test {
namespace {

// --srs is checked by the GIS writer linked in, not by a module beside
// the test program.
const bool linked_gis = (use_linked_gis_procedures(linked_gis_procedures()), true);

// The views in args point into words, and a braced list passed by a test lives only to the end of
// that statement. The record returned must therefore own its texts, since the tests read it in
// later statements.
ParsedOptions parse(const std::vector<std::string>& words) {
  std::vector<std::string_view> args(words.begin(), words.end());
  return parse_batch_options(args);
}

// n counts copies of s, not bytes: repeat("Ж", 60) is 60 characters but 120 bytes of UTF-8, which
// is how the table tells a limit in characters from one in bytes.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(BatchOptions, RefusedCommandLinesNameTheOption) {
  const struct Case {
    std::vector<std::string> args;
    std::string error;  // empty: accepted
  } cases[] = {
      {{}, "no result file named"},
      {{"A.KRG"}, ""},
      {{"--codepage", "1252", "A.KRG"}, "--codepage: 866 or 1251, not \"1252\""},
      {{"--codepage", "1251", "A.KRG"}, ""},
      {{"--title"}, "--title: a value is missing"},
      {{"--title", repeat("x", 60), "A.KRG"}, ""},
      {{"--title", repeat("x", 61), "A.KRG"}, "--title: at most 60 characters, not 61"},
      // Characters of code page 866 count one each, not their UTF-8 bytes.
      {{"--subtitle", repeat("Ж", 60), "A.KRG"}, ""},
      {{"--subtitle", repeat("Ж", 61), "A.KRG"}, "--subtitle: at most 60 characters, not 61"},
      {{"--arrow", repeat("я", 11), "A.KRG"}, "--arrow: at most 10 characters, not 11"},
      {{"--arrow2", "5 €", "A.KRG"}, "--arrow2: the character \"€\" (U+20AC) is not in code page 866"},
      {{"--arrow3", "a\tb", "A.KRG"}, "--arrow3: the character \"\t\" (U+0009) is not in code page 866"},
      {{"--arrow4", "\xFF", "A.KRG"}, "--arrow4: the text is not UTF-8"},
      {{"--units-per-mm", "0.5", "A.KRG"}, ""},
      {{"--units-per-mm", "0", "A.KRG"}, "--units-per-mm: a number above 0 of at most 12 characters, not \"0\""},
      {{"--units-per-mm", "1x", "A.KRG"}, "--units-per-mm: a number above 0 of at most 12 characters, not \"1x\""},
      {{"--vert-units-per-mm", "1234567890123", "A.KRG"},
       "--vert-units-per-mm: a number above 0 of at most 12 characters, not \"1234567890123\""},
      {{"--scale", "1:25000", "A.KRG"}, ""},
      {{"--scale", "1.5:1000", "A.KRG"},
       "--scale: N:D, two whole numbers above 0 of at most 12 digits, not \"1.5:1000\""},
      {{"--vert-scale", "1000", "A.KRG"},
       "--vert-scale: N:D, two whole numbers above 0 of at most 12 digits, not \"1000\""},
      {{"--scale", "1:0", "A.KRG"}, "--scale: N:D, two whole numbers above 0 of at most 12 digits, not \"1:0\""},
      {{"--density", "7", "A.KRG"}, ""},
      {{"--density", "8", "A.KRG"}, "--density: a whole number from 1 to 7, not \"8\""},
      {{"--density", "2.0", "A.KRG"}, "--density: a whole number from 1 to 7, not \"2.0\""},
      {{"--variable", "4", "A.KRG"}, "--variable: a whole number from 1 to 3, not \"4\""},
      {{"-j", "0", "A.KRG"}, "-j: a whole number from 1 to 1024, not \"0\""},
      {{"--threads", "0", "A.KRG"}, "--threads: a whole number from 1 to 256, not \"0\""},
      {{"--threads", "A.KRG"}, "--threads: a whole number from 1 to 256, not \"A.KRG\""},
      {{"-o", "x.dxf", "A.KRG", "B.KRG"}, "-o names the drawing of one result, not of 2"},
      {{"-o", "x", "--outdir", "d", "A.KRG"}, "-o and --outdir together: -o names the whole path"},
      {{"--frobnicate", "A.KRG"}, "unknown option --frobnicate"},
      {{"--format", "gpkg", "A.KRG"}, ""},
      {{"--format", "GPKG", "A.KRG"}, "--format: dxf, gpkg, geojson, shp or gtiff, not \"GPKG\""},
      {{"--format", "gtiff", "--srs", "EPSG:32611", "A.KRG"}, ""},
      {{"--format", "shp", "--srs", "+proj=utm +zone=11 +datum=WGS84", "A.KRG"}, ""},
      {{"--srs", "EPSG:32611", "A.KRG"},
       "--srs: a DXF drawing carries no spatial reference (--format gpkg, geojson, shp or gtiff)"},
      {{"--format", "gpkg", "--srs", "", "A.KRG"}, "--srs: an empty spatial reference"},
      {{"--", "-odd.KRG"}, ""},
      {{"--help"}, ""},
  };
  for (const Case& c : cases) {
    const ParsedOptions p = parse(c.args);
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    EXPECT_EQ(p.ok, c.error.empty()) << what;
    EXPECT_EQ(p.error, c.error) << what;
  }
}

TEST(BatchOptions, AnUnknownSpatialReferenceIsRefusedInGdalsWords) {
  const ParsedOptions p = parse({"--format", "gpkg", "--srs", "EPSG:99999999", "A.KRG"});
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.error.rfind("--srs EPSG:99999999 is not a spatial reference GDAL knows", 0), 0u) << p.error;
}

TEST(BatchOptions, AnswersReachTheRecordInCodePage866) {
  // The word "--" ends the options, so "-odd.KRG" after it is taken as a result although it starts
  // with a dash.
  ParsedOptions p = parse({"--ascii", "--codepage", "1251", "--title", "Карта", "--scale", "1:25000", "--variable",
                           "2", "--variance", "-j", "3", "--threads", "4", "--", "-odd.KRG", "B.KRP"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_FALSE(p.options.binary);
  EXPECT_TRUE(p.options.windows_cyrillic);
  // Five letters, ten bytes in UTF-8, become five bytes of code page 866. --codepage 1251 on the
  // same line sets only its flag and leaves the title in 866.
  EXPECT_EQ(p.options.title, std::optional<std::string>("\x8A\xA0\xE0\xE2\xA0"));
  // The scale is split at its colon and kept as two texts, not numbers: "1:25000" gives "1" and
  // "25000".
  EXPECT_EQ(p.options.scale_numerator, std::optional<std::string>("1"));
  EXPECT_EQ(p.options.scale_denominator, std::optional<std::string>("25000"));
  EXPECT_EQ(p.options.variable, 2);
  EXPECT_TRUE(p.options.variance);
  EXPECT_EQ(p.options.jobs, 3);
  EXPECT_EQ(p.options.threads, 4);
  EXPECT_EQ(p.options.results, (std::vector<std::string>{"-odd.KRG", "B.KRP"}));

  // The screens' defaults; --modern sets every choice for today's readers.
  p = parse({"A.KRG"});
  EXPECT_TRUE(p.options.binary);
  EXPECT_FALSE(p.options.windows_cyrillic);
  // One flag set is enough to fail this, as all five must be off; the check after --modern joins
  // them with "and", so there one flag left off fails it.
  EXPECT_FALSE(p.options.declare_code_page || p.options.upright_labels || p.options.label_gaps ||
               p.options.full_coordinates || p.options.level_elevation);
  p = parse({"--modern", "A.KRG"});
  EXPECT_TRUE(p.options.declare_code_page && p.options.upright_labels && p.options.label_gaps &&
              p.options.full_coordinates && p.options.level_elevation);
}

TEST(BatchOptions, ModernAsksForAsciiAnd1251UnlessTheFileOptionsSayOtherwise) {
  const struct {
    std::vector<std::string> words;
    bool binary, windows;
  } cases[] = {
      {{"--modern"}, false, true},
      {{"--modern", "--binary"}, true, true},
      {{"--binary", "--modern"}, true, true},
      {{"--codepage", "866", "--modern"}, false, false},
      {{"--modern", "--codepage", "866"}, false, false},
      {{"--ascii", "--modern", "--codepage", "1251"}, false, true},
      {{"--binary", "--codepage", "866"}, true, false},  // without --modern: as given
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = c.words;
    words.push_back("A.KRG");
    const ParsedOptions p = parse(words);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.binary, c.binary) << testing::PrintToString(c.words);
    EXPECT_EQ(p.options.windows_cyrillic, c.windows) << testing::PrintToString(c.words);
  }
}

TEST(BatchAnswers, QuantityIsOneTheHeaderOffers) {
  // The sample has the first and the second variable: the form starts at
  // the second.
  const ResultHeader h = sample_result_header(ResultForm::block_result);
  // The order matters: the first entry is what a command line without --variable gets, here the
  // second variable without its variance.
  EXPECT_EQ(offered_quantities(h), (std::vector<std::string>{"--variable 2", "--variable 2 --variance", "--variable 1",
                                                             "--variable 1 --variance"}));
  const struct Case {
    std::vector<std::string> args;
    // Two numbers for each variable, the plain value and then its variance: variable 2 with
    // --variance is 2 * (2 - 1) + 2 = 4. This numbering starts at variable 1, unlike the list of
    // offers above.
    std::int32_t choice;  // 0: refused
  } cases[] = {
      {{"A"}, 3},
      {{"--variance", "A"}, 4},
      {{"--variable", "1", "A"}, 1},
      {{"--variable", "1", "--variance", "A"}, 2},
      {{"--variable", "3", "A"}, 0},
  };
  for (const Case& c : cases) {
    PreparedExport out;
    std::string error;
    const bool ok = prepare_export(parse(c.args).options, h, out, error);
    EXPECT_EQ(ok, c.choice != 0) << c.args.size();
    if (ok) {
      EXPECT_EQ(out.answers.map.variable_choice, c.choice);
    }
  }
  PreparedExport out;
  std::string error;
  // "--variable 3" passes the parser, whose range is 1 to 3. It is refused only here, against a
  // header with two variables, and the message lists the offers in their own order.
  EXPECT_FALSE(prepare_export(parse({"--variable", "3", "A"}).options, h, out, error));
  EXPECT_EQ(error,
            "the result has no --variable 3; it has --variable 2, --variable 2 --variance, --variable 1, "
            "--variable 1 --variance");
}

TEST(BatchAnswers, MapAnswersAndSizeWarnings) {
  ResultHeader h = sample_result_header(ResultForm::point_result);
  PreparedExport out;
  std::string error;
  // 10 x 8 cells of 10 units at 1 unit per mm: 100 mm wide, 80 mm high.
  ASSERT_TRUE(prepare_export(parse({"A"}).options, h, out, error)) << error;
  EXPECT_EQ(out.warnings, (std::vector<std::string>{
                              "Drawing 8 cm. high : less than 10 cm. ! (a smaller --units-per-mm makes it larger)"}));
  EXPECT_EQ(out.answers.map.title.trimmed(), "Test area. Map of U.");
  EXPECT_EQ(out.answers.map.contour_density, 3);
  EXPECT_EQ(out.settings.scale_text.trimmed(), "  Scale 1 : 1000");
  EXPECT_EQ(out.settings.arrow_text_1.trimmed(), "North");

  out = PreparedExport{};
  ASSERT_TRUE(prepare_export(parse({"--units-per-mm", "0.1", "--density", "5", "--scale", "1:100", "--arrow", "N",
                                    "--arrow2", "S", "--title", "T", "A"})
                                 .options,
                             h, out, error));
  // 1000 mm wide is not more than 100 cm; 800 mm high not less than 10 cm.
  EXPECT_TRUE(out.warnings.empty());
  EXPECT_EQ(out.answers.map.contour_density, 5);
  EXPECT_EQ(out.answers.map.title.view(), "T" + std::string(59, ' '));
  EXPECT_EQ(out.settings.scale_text.view(), "  Scale 1 : 100" + std::string(15, ' '));
  EXPECT_EQ(out.settings.arrow_text_1.trimmed(), "N");
  EXPECT_EQ(out.settings.arrow_text_2.trimmed(), "S");

  // "  Scale " with two numbers of 12 digits is 35 characters.
  EXPECT_FALSE(prepare_export(parse({"--scale", "123456789012:123456789012", "A"}).options, h, out, error));
  EXPECT_EQ(error, "--scale: the inscription \"123456789012 : 123456789012\" does not fit its 22 characters");
}

TEST(BatchAnswers, OutputChoicesReachTheTargetAndTheSettings) {
  const ResultHeader h = sample_result_header(ResultForm::point_result);
  PreparedExport out;
  std::string error;
  ASSERT_TRUE(prepare_export(parse({"A"}).options, h, out, error));
  EXPECT_TRUE(out.target.binary_dxf);
  EXPECT_FALSE(out.target.windows_cyrillic || out.target.declare_code_page || out.target.modern_readers ||
               out.target.model_coordinates);
  EXPECT_FALSE(out.settings.full_coordinates || out.settings.upright_labels || out.settings.label_gaps ||
               out.settings.level_elevation);
  const struct Case {
    const char* option;
    bool OutputTarget::*target;
    bool DrawingSettings::*setting;
  } cases[] = {
      {"--declare-codepage", &OutputTarget::declare_code_page, nullptr},
      {"--full-coordinates", nullptr, &DrawingSettings::full_coordinates},
      {"--upright-labels", nullptr, &DrawingSettings::upright_labels},
      {"--label-gaps", nullptr, &DrawingSettings::label_gaps},
      {"--level-elevation", nullptr, &DrawingSettings::level_elevation},
      {"--modern", &OutputTarget::modern_readers, nullptr},
  };
  for (const Case& c : cases) {
    for (const char* how : {c.option, "--modern"}) {
      out = PreparedExport{};
      ASSERT_TRUE(prepare_export(parse({"--ascii", "--codepage", "1251", how, "A"}).options, h, out, error));
      EXPECT_FALSE(out.target.binary_dxf);
      EXPECT_TRUE(out.target.windows_cyrillic);
      EXPECT_TRUE(c.target ? out.target.*c.target : out.settings.*c.setting) << c.option << " by " << how;
    }
  }
  // A drawing in model units is no part of --modern.
  out = PreparedExport{};
  ASSERT_TRUE(prepare_export(parse({"--modern", "A"}).options, h, out, error));
  EXPECT_FALSE(out.target.model_coordinates);
  ASSERT_TRUE(prepare_export(parse({"--model-coordinates", "A"}).options, h, out, error));
  EXPECT_TRUE(out.target.model_coordinates);
}

TEST(BatchNames, DrawingNamesAndTheSameDrawingTwice) {
  const struct Case {
    const char *result, *outdir;
    bool keep_extension;
    const char* drawing;
  } cases[] = {
      {"MAP.KRG", "", false, "MAP.DXF"},
      {"in/deep/map.krp", "", false, "map.DXF"},
      {"a.b.KRG", "out", false, "out/a.b.DXF"},
      {"NOEXT", "", false, "NOEXT.DXF"},
      {".hidden", "", false, ".hidden.DXF"},
      // --keep-extension: the block and the point result of one name apart.
      {"MAP.KRG", "", true, "MAP_KRG.DXF"},
      {"in/map.krp", "out", true, "out/map_krp.DXF"},
      {"a.b.KRG", "", true, "a.b_KRG.DXF"},
      {"NOEXT", "", true, "NOEXT.DXF"},
      {".hidden", "", true, ".hidden.DXF"},
      {"TRAIL.", "", true, "TRAIL.DXF"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(default_drawing_path(c.result, c.outdir, GisFormat::dxf, c.keep_extension), c.drawing) << c.result;
  // The GIS outputs: a file with the format's extension, or a directory
  // named for the result.
  EXPECT_EQ(default_drawing_path("in/MAP.KRP", "out", GisFormat::gpkg), "out/MAP.gpkg");
  EXPECT_EQ(default_drawing_path("MAP.KRP", "", GisFormat::gtiff), "MAP.tif");
  EXPECT_EQ(default_drawing_path("MAP.KRP", "", GisFormat::shp), "MAP");
  EXPECT_EQ(default_drawing_path("a.b.KRG", "", GisFormat::geojson), "a.b");
  EXPECT_EQ(default_drawing_path("MAP.KRP", "", GisFormat::gpkg, true), "MAP_KRP.gpkg");
}

// The progress line in a terminal of `columns` columns: never in its last
// column, a cut marked, a Cyrillic name counted by its characters.
TEST(BatchProgress, TheLineFitsTheTerminal) {
  const struct Case {
    const char* line;
    int columns;
    const char* shown;
  } cases[] = {
      {"A.KRP: 3 of 63 levels", 80, "A.KRP: 3 of 63 levels"},
      {"abcdefg", 8, "abcdefg"},
      {"abcdefgh", 8, "abcd..."},
      {"\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96", 8,
       "\xD0\x96\xD0\x96\xD0\x96\xD0\x96..."},
      {"a\tb\nc", 80, "a?b?c"},
      {"abcdef", 3, "ab"},
      {"abcdef", 0, "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(fitted_line(c.line, c.columns), c.shown) << c.line << " in " << c.columns;
}

// One drawing, however its name leads there: the kernel resolves the links
// and "..", so "sub/../MAP.DXF" with `sub` a link to d2/inner is d2/MAP.DXF,
// not ./MAP.DXF.
TEST(BatchNames, TheSameDrawingTwiceAsTheKernelResolvesTheNames) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "x");
  std::filesystem::create_directories(dir.path() / "d2" / "inner");
  std::filesystem::create_directory_symlink("d2/inner", dir.path() / "sub");
  dir.write("d2/MAP.DXF", {'o', 'l', 'd'});
  std::filesystem::create_symlink("d2/MAP.DXF", dir.path() / "LINK.DXF");
  const std::string at = dir.path().string() + "/";
  EXPECT_EQ(same_drawing_as({at + "MAP.DXF", at + "./MAP.DXF", at + "x/../MAP.DXF", at + "OTHER.DXF", at + "map.DXF",
                             at + "sub/../MAP.DXF", at + "d2/MAP.DXF", at + "LINK.DXF", at + "d2/inner/../MAP.DXF",
                             at + "sub/MAP.DXF"}),
            (std::vector<int>{-1, 0, 0, -1, -1, -1, 5, 5, 5, -1}));
}

}  // namespace
}  // namespace vrk::test
