// The drawings of known results, byte for byte: the three Walker Lake samples
// (samples/demo) and a result of every drawing kind of both forms (the
// results of tests/support/kind_results.h), each drawn by vrkexport with the
// default answers as ASCII and as binary DXF.  golden_drawings.sha256 beside
// this file holds the SHA-256 sum of every one of these drawings, so that a
// change of any byte of any drawing fails here, without holding one of our
// outputs against another.
//
// The sums were taken from drawings whose every part the other tests hold
// against expectations reasoned out by hand from the formats (the groups of
// the header, tables and entities, the numbers' texts, the hatches, contours,
// profiles and data points).  A change that is meant to alter a drawing
// renews them deliberately: check the new drawing by those tests and a CAD
// reader, then replace the lines this test prints for the drawings that
// changed (it prints the sum of every drawing it makes).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/kind_results.h"
#include "tests/support/program_run.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"

namespace vrk::test {
namespace {

namespace fs = std::filesystem;

// Name -> sum, from lines "sum  name" as sha256sum writes them.
std::map<std::string, std::string> read_sums(const std::string& text) {
  std::map<std::string, std::string> sums;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.size() > 66 && line[0] != '#') sums[line.substr(66)] = line.substr(0, 64);
  return sums;
}

std::string golden_file() {
  const char* source = std::getenv("VRK_SOURCE_DIR");
  return std::string(source != nullptr ? source : ".") + "/tests/batch/golden_drawings.sha256";
}

TEST(GoldenDrawings, EveryByteOfTheSampleAndKindDrawingsIsAsKept) {
  ScratchDir dir;
  std::vector<std::string> results;
  for (const char* name : {"WALKER.KRP", "WALKERB.KRG", "WALKERP.KRG"}) results.push_back(sample_file(name));
  for (ResultForm form : {ResultForm::block_result, ResultForm::point_result})
    for (DrawingKind kind = 0; kind <= 6; ++kind) {
      results.push_back(kind_result_name(form, kind));
      write_result(dir, results.back(), form, kind);
    }
  std::vector<std::string> drawings;
  for (const char* type : {"ascii", "binary"}) {
    fs::create_directory(dir.path() / type);
    std::vector<std::string> args = {std::string("--") + type, "--outdir", type};
    args.insert(args.end(), results.begin(), results.end());
    const ProgramRun r = run_program(dir.path(), program_path("vrkexport"), args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& result : results) {
      const std::string base = fs::path(result).stem().string();
      drawings.push_back(std::string(type) + "/" + base + ".DXF");
    }
  }
  const ProgramRun sums = run_program(dir.path(), "/usr/bin/sha256sum", drawings);
  ASSERT_EQ(sums.status, 0) << sums.err;
  const std::map<std::string, std::string> made = read_sums(sums.out);
  const std::map<std::string, std::string> kept = read_sums(slurp(golden_file()));
  ASSERT_EQ(made.size(), drawings.size()) << sums.out;
  for (const auto& [name, sum] : made) {
    const auto k = kept.find(name);
    EXPECT_TRUE(k != kept.end() && k->second == sum) << name << " differs from the sum kept in " << golden_file();
  }
  EXPECT_EQ(kept.size(), made.size()) << "every kept sum names a drawing made here";
  if (HasFailure()) std::cout << "The sums of the drawings made:\n" << sums.out;
}

}  // namespace
}  // namespace vrk::test
