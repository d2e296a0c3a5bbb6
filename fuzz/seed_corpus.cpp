// Writes the seed corpora of the fuzz targets: small valid files of every
// kind made by the test-support writers, and a few cut or bent ones.
//   fuzz_seeds <corpus directory>   (fuzz/corpus in the source tree)

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/model20_writer.h"
#include "tests/support/model_file_writer.h"
#include "tests/support/result_file_writer.h"

namespace {

namespace fs = std::filesystem;
using vrk::fuzz::Bytes;
using namespace vrk::test;

// Set once by main before the first seed is written; seed joins the target and file names to it.
fs::path g_root;

// Creates the target's directory if need be and truncates a file already there, so a second run
// replaces the seeds of the same names and leaves other files in place.
void seed(const std::string& target, const std::string& name, const std::vector<unsigned char>& bytes) {
  fs::create_directories(g_root / target);
  std::ofstream out(g_root / target / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A small map (or section, or profile) result of `form` with a record in
// some cells and some cells left out.
std::vector<unsigned char> small_result(vrk::ResultForm form, vrk::DrawingKind kind, int ncols, int nrows,
                                        std::size_t cut = 0) {
  vrk::ResultHeader h = sample_result_header(form);
  h.drawing_kind = kind;
  h.ncols = static_cast<std::int16_t>(ncols);
  h.nrows = static_cast<std::int16_t>(nrows);
  if (kind == vrk::kCrossSection) h.data_band = 20;
  std::vector<ResultRecord> records;
  // Cells whose column and row add up to a multiple of 4 get no record. In a 4 by 3 grid those are
  // (1,3), (2,2) and (3,1), so 9 of the 12 cells are written.
  for (int i = 1; i <= ncols; ++i)
    for (int j = 1; j <= nrows; ++j)
      if ((i + j) % 4 != 0)
        records.push_back(record_at(i, j, static_cast<float>(97 * i + 31 * j), (i + j) % 3 == 0 ? 0 : 1,
                                    j % 5 == 0 ? 1 : -1));
  records.push_back(record_at(ncols + 1, 1, 5));  // outside the grid
  auto bytes = result_file_bytes(h, records, cut);
  return {bytes.begin(), bytes.end()};
}

// The same seven files serve each target that reads results. Both forms must be among them,
// because the profile target picks its drawing by the form letter in the fourth byte.
void result_seeds(const std::string& target) {
  using vrk::ResultForm;
  seed(target, "block_map", small_result(ResultForm::block_result, vrk::kMapOfVariable, 4, 3));
  seed(target, "block_section", small_result(ResultForm::block_result, vrk::kCrossSection, 5, 2));
  seed(target, "block_level_cut", small_result(ResultForm::block_result, vrk::kMapOfLevel, 3, 3, 5));
  seed(target, "point_map", small_result(ResultForm::point_result, vrk::kMapOfVariable, 4, 4));
  seed(target, "point_profile", small_result(ResultForm::point_result, vrk::kProfileAlongX, 6, 1));
  seed(target, "block_profile", small_result(ResultForm::block_result, vrk::kProfileAlongAzimuth, 6, 1));
  // With no columns and no rows the loops of small_result add nothing; what is left is its extra
  // record at column 1, row 1, which lies outside the empty grid.
  seed(target, "header_only", small_result(ResultForm::block_result, vrk::kMapOfVariable, 0, 0));
}

void model_seeds(const std::string& target) {
  seed(target, "two_coordinates", model_file_bytes(simple_model(2, 1, 5)));
  seed(target, "three_coordinates", model_file_bytes(simple_model(3, 2, 4)));
  ModelFileLayout cut = simple_model(3, 1, 3);
  // Three bytes short of the full encoding, the last real is incomplete, so read_model_point
  // reports the end of the data there instead of a third point.
  cut.length = model_file_bytes(cut).size() - 3;
  seed(target, "cut_record", model_file_bytes(cut));
  // The counts are changed after the model was built with two variables and two points. The
  // readers size a record by nvar and stop at the end of the file, not at npoints, so they divide
  // the bytes differently from the way they were laid out.
  ModelFileLayout counts = simple_model(2, 2, 2);
  counts.nvar = 1;
  counts.npoints = 7;
  counts.comments = {"first comment", "", "third"};
  seed(target, "counts_disagree", model_file_bytes(counts));
  ModelFileLayout missing = simple_model(2, 3, 3);
  // The coordinates come first in numbers, so with two of them index 3 is the second variable,
  // here of the second point.
  missing.points[1].numbers[3] = -1e30f;
  missing.points[2].label = "\x8f\xe0\xae\xa1\xa0";  // Cyrillic
  seed(target, "values_and_labels", model_file_bytes(missing));
}

void help_seeds() {
  // Builds a help file from pairs of topic and line count, then drops cut bytes from its end, so
  // that the index can promise lines the file no longer has.
  auto help_file = [](const std::vector<std::pair<int, int>>& topics, std::size_t cut) {
    // The index is 161 entries of 6 bytes, which makes 966. An entry holds three 16-bit words:
    // topic, first record, number of lines. Entries not filled below keep FFFF as their topic.
    Bytes b(966, 0);
    for (std::size_t i = 0; i < 161; ++i) b[i * 6] = b[i * 6 + 1] = 0xFF;
    // Records are 42 bytes long and counted from 1. The index takes up 966 / 42 = 23 of them, so
    // the first line of text is record 24. For three_topics the topics start at records 24, 27 and
    // 39.
    int record = 24;
    for (std::size_t i = 0; i < topics.size(); ++i) {
      auto put = [&](std::size_t at, int v) { vrk::put_le16(b.data() + at, static_cast<std::uint16_t>(v)); };
      put(i * 6, topics[i].first);
      put(i * 6 + 2, record);
      put(i * 6 + 4, topics[i].second);
      record += topics[i].second;
    }
    for (const auto& [topic, count] : topics)
      for (int k = 1; k <= count; ++k) {
        std::string line = "topic " + std::to_string(topic) + " line " + std::to_string(k);
        // Each line must be exactly 42 bytes, or the record numbers in the index would no longer
        // point at the starts of lines.
        line.resize(42, ' ');
        b.insert(b.end(), line.begin(), line.end());
      }
    b.resize(b.size() - cut);
    return std::vector<unsigned char>(b.begin(), b.end());
  };
  seed("help_file", "three_topics", help_file({{1, 3}, {2, 12}, {9, 25}}, 0));
  // The 50 bytes cut away are the whole second line of topic 5 and the last 8 bytes of its first.
  seed("help_file", "lines_cut", help_file({{1, 14}, {5, 2}}, 50));
  // All four lines are cut off, which leaves an index entry that points past the end of the file.
  seed("help_file", "index_only", help_file({{1, 4}}, 4 * 42));
}

// The lengths lie on both sides of 24 bytes: 24, 3 and 40. In the longest the one byte that is not
// zero is the last of the first 24.
void configuration_seeds() {
  seed("configuration", "sound_on", std::vector<unsigned char>(24, 1));
  seed("configuration", "short", {0, 7, 7});
  std::vector<unsigned char> longer(40, 0);
  longer[23] = 9;
  seed("configuration", "longer", longer);
}

void upconv_seeds() {
  auto model = [](int ncoord, int nvar, int npoints) {
    Model20Layout s;
    s.ncoord = ncoord;
    s.steps = {10.0f, 20.0f, 5.0f};
    for (int v = 1; v <= nvar; ++v) s.names.push_back("V" + std::to_string(v));
    s.comments = {"An old model"};
    for (int p = 0; p < npoints; ++p) {
      std::vector<float> numbers;
      // Coordinates and variables are numbered in one run so that a misplaced value shows: point 1
      // with two coordinates and one variable holds 10, 11, 12.
      for (int i = 0; i < ncoord + nvar; ++i) numbers.push_back(static_cast<float>(p * 10 + i));
      s.points.push_back(numbers);
    }
    return model20_bytes(s);
  };
  Trend20Layout trend;
  trend.flags = {1, 0, 1, 0, 0};
  trend.types = {2, 0, 3, 0, 0};
  for (std::size_t i = 0; i < 15; ++i) trend.coefficients[0][i] = static_cast<float>(i + 1);
  Variogram20Record vrg;
  vrg.variable = 1;
  vrg.angle = 45;
  vrg.sill = 2;
  vrg.directions[0].lags[0] = 10.0f, vrg.directions[0].values[0] = 1.0f, vrg.directions[0].pairs[0] = 4;
  vrg.directions[0].lags[1] = 20.0f, vrg.directions[0].values[1] = 1.5f, vrg.directions[0].pairs[1] = 9;
  // The braces zero all five entries; the lines below fill in the first alone.
  std::array<PriorModel20Variable, 5> apr{};
  apr[0].present = 1;
  apr[0].kind = 1;
  apr[0].selectors[3] = 1;
  apr[0].flag_words[0] = 1;
  apr[0].reals[1] = 0.5f;
  apr[0].reals[2] = 100.0f;
  // The parts must stand in the order in which the upconv target names them: model, trend,
  // variogram, a priori model. Parts left off at the end become absent files.
  auto join = [](const std::vector<Bytes>& parts) {
    Bytes b = vrk::fuzz::join_files(parts);
    return std::vector<unsigned char>(b.begin(), b.end());
  };
  auto bytes = [](const std::vector<unsigned char>& v) { return Bytes(v.begin(), v.end()); };
  seed("upconv", "model_only", join({bytes(model(2, 1, 3))}));
  seed("upconv", "all_side_files",
       join({bytes(model(2, 2, 4)), bytes(trend20_bytes(trend)), bytes(variogram20_bytes({vrg})),
             bytes(prior_model20_bytes(apr))}));
  // The empty second part still has its separators, so split_files gives an empty trend file here,
  // not an absent one.
  seed("upconv", "three_coordinates",
       join({bytes(model(3, 1, 2)), {}, bytes(variogram20_bytes({vrg, vrg})), bytes(prior_model20_bytes(apr))}));
  seed("upconv", "one_coordinate", join({bytes(model(1, 3, 5)), bytes(trend20_bytes(trend))}));
}

// Argument vectors, each argument ended by a zero byte, over the files the
// target lays out (in.mdl, old.mdl with old.TRD, out, sub).
void command_line_seeds() {
  // The last argument gets its zero byte too, so an empty argument stays distinct from no argument
  // at all.
  auto arguments = [](const std::vector<std::string>& args) {
    std::vector<unsigned char> b;
    for (const std::string& a : args) {
      b.insert(b.end(), a.begin(), a.end());
      b.push_back(0);
    }
    return b;
  };
  seed("command_line", "report", arguments({"1", "2", "in.mdl", "out", "n/a"}));
  seed("command_line", "table", arguments({"4", "9", "in.mdl", "sub/t.dbf", "-999"}));
  seed("command_line", "table_real_code", arguments({"4", "1", "in.mdl", "out", "12.5E3"}));
  // The output is the input under another spelling, so comparing the two names as text would not
  // show that they are one file.
  seed("command_line", "over_its_source", arguments({"3", "1", "in.mdl", "./in.mdl"}));
  seed("command_line", "into_a_directory", arguments({"2", "3", "in.mdl", "sub/"}));
  seed("command_line", "help", arguments({"--help"}));
  seed("command_line", "old_model", arguments({"old.mdl"}));
  // An input of no bytes stands for a call without arguments.
  seed("command_line", "none", {});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <corpus directory>\n");
    return 2;
  }
  // Must come before the calls below, since seed builds its paths from it.
  g_root = argv[1];
  result_seeds("result_records");
  result_seeds("block_map");
  result_seeds("contour_map");
  result_seeds("profile");
  result_seeds("dispatch_export");
  model_seeds("data_points");
  model_seeds("dumpset");
  help_seeds();
  configuration_seeds();
  upconv_seeds();
  command_line_seeds();
  return 0;
}
