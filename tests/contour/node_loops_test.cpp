// The baseline and the AVX2 build of the loops over every node (start-edge
// flags, the nudge off the levels): by hand in every place of a run, then
// on every point result of the contour fuzz seeds and of the samples, down
// to whole drawings, which must be the same bytes from both builds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "contour/contour_map.h"
#include "contour/level_nudge.h"
#include "contour/start_edge_flags.h"
#include "dxf/byte_sink.h"
#include "dxf/memory_sink.h"
#include "results/grid_result.h"
#include "results/result_header.h"
#include "screen/screen.h"
#include "screen/scripted_console.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/model_file_writer.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using FlagLoop = StartEdgeFlags (*)(const float*, const float*, float, std::size_t);
using NudgeLoop = void (*)(float*, std::size_t, const LevelValueSet&);

// The builds this processor runs, the baseline first.
struct Build {
  const char* name;
  NodeLoops loops;
  FlagLoop flags;
  NudgeLoop nudge;
};
std::vector<Build> builds() {
  std::vector<Build> b = {{"baseline", NodeLoops::scalar, start_flags_scalar, nudge_values_scalar}};
  if (avx2_available()) b.push_back({"avx2", NodeLoops::avx2, start_flags_avx2, nudge_values_avx2});
  return b;
}

// The choice of the test for its own length.
class ChosenLoops {
 public:
  explicit ChosenLoops(NodeLoops loops) : before_(node_loops()) { choose_node_loops(loops); }
  ~ChosenLoops() { choose_node_loops(before_); }

 private:
  NodeLoops before_;
};

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

const float nan = std::nanf(""), inf = INFINITY;

// The flags of a run of n nodes, one byte a node (bit 0 along the row, bit
// 1 up the column), from runs of at most a word; a bit past a run's end
// reads as 4, which no flag byte holds.
std::vector<std::uint8_t> flag_bytes(FlagLoop loop, const float* col, const float* next, float level, std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t at = 0; at < n; at += kFlagBlock) {
    const std::size_t count = std::min(kFlagBlock, n - at);
    const StartEdgeFlags f = loop(col + at, next + at, level, count);
    for (std::size_t t = 0; t < count; ++t)
      bytes[at + t] = static_cast<std::uint8_t>((f.along >> t & 1) | (f.up >> t & 1) << 1);
    if (count < kFlagBlock && ((f.along | f.up) >> count) != 0) bytes[at + count - 1] |= 4;
  }
  return bytes;
}

// ---- By hand -----------------------------------------------------------------------

// A run long enough for every part of the AVX2 loop: a whole word of flags,
// then one of eight nodes and a tail of 5.
constexpr std::size_t kRun = 77;

TEST(StartEdgeFlags, EveryCaseInEveryPlaceOfARun) {
  struct Case {
    float a, b, c;  // the node, its neighbour along the row, the one up the column
    float level;
    std::uint8_t flags;
  };
  const float below5 = std::nextafter(5.0f, 0.0f), above_missing = std::nextafter(kMissingValue, 1.0f);
  const Case cases[] = {
      {4, 6, 6, 5, 3},              // both edges cross
      {5, 4, 6, 5, 1},              // an end on the level is not below it
      {5, 5, 5, 5, 0},              // all on the level: nothing below
      {4, 4, 4, 5, 0},              // all below
      {4, 5, 3, 5, 1},              // up the column both below
      {6, below5, 5, 5, 1},         // one unit in the last place below
      {kMissingValue, 4, 6, 5, 0},  // the node without data starts nothing
      {4, kMissingValue, 6, 5, 2},
      {4, 6, kMissingValue, 5, 1},
      {nan, 4, 6, 5, 0},  // a value that is not a number neither
      {4, nan, 6, 5, 2},
      {4, 6, nan, 5, 1},
      {-1, 0, -0.0f, 0, 3},  // -0 is not below 0
      {-0.0f, -1, 1, 0, 1},
      {-inf, inf, 5, 5, 3},
      {inf, 6, -inf, 5, 2},
      {4, 6, 6, nan, 0},                   // a level that is not a number
      {above_missing, 6, 6, 5, 3},         // only the missing value itself is no data
      {0, kMissingValue, 1, kMissingValue, 2},  // a level at the missing value
  };
  for (const Build& build : builds()) {
    for (const Case& k : cases) {
      for (std::size_t at = 0; at < kRun; ++at) {
        // Around the case only nodes without data: no other flag.
        std::vector<float> col(kRun + 1, kMissingValue), next(kRun, kMissingValue);
        col[at] = k.a;
        next[at] = k.b;
        col[at + 1] = k.c;
        std::vector<std::uint8_t> expected(kRun, 0);
        expected[at] = k.flags;
        ASSERT_EQ(flag_bytes(build.flags, col.data(), next.data(), k.level, kRun), expected) << build.name << ": " << k.a << " " << k.b << " " << k.c << " at " << at;
      }
    }
    // Every node crossing along, none up: the flags of a full run.
    std::vector<float> col(kRun + 1, 1), next(kRun, 9);
    EXPECT_EQ(flag_bytes(build.flags, col.data(), next.data(), 5, kRun), std::vector<std::uint8_t>(kRun, 1))
        << build.name;
  }
  if (!avx2_available()) GTEST_SKIP() << "no AVX2 on this processor: the baseline build alone";
}

TEST(LevelNudge, EveryValueInEveryPlaceOfARun) {
  const float tiny = std::numeric_limits<float>::denorm_min();
  ContourLevelList tricky;
  for (float v : {0.0f, tiny, -3 * tiny, 1.0f, -2.5f, 100.0f, kMissingValue, FLT_MAX, -inf, nan})
    tricky.levels[static_cast<std::size_t>(tricky.count++)] = {v, 0};
  // Sixty-four levels: most of the table's places empty.
  ClassBreaks ten;
  ten.count = 10;
  for (int c = 0; c < 10; ++c) ten.bounds[static_cast<std::size_t>(c)] = 80.0f + 90.0f * static_cast<float>(c);
  const ContourLevelList dense = build_contour_levels(ten, 7);
  ASSERT_EQ(dense.count, kMaxContourLevels);

  // Levels that share a first place: the look follows them to the next
  // places, at the table's end round to its start.
  auto sharing = [](std::uint32_t place, float from, std::size_t count) {
    std::vector<float> found;
    for (float x = from; found.size() < count; x = std::nextafter(x, inf))
      if (LevelValueSet::first_place(x) == place) found.push_back(x);
    return found;
  };
  const std::vector<float> chain = sharing(LevelValueSet::first_place(1.0f), 1.0f, 4);
  const std::vector<float> at_end = sharing(LevelValueSet::kSlots - 1, 2.0f, 3);
  const std::vector<float> at_start = sharing(0, 2.0f, 1);
  ContourLevelList shared;
  for (float v : {chain[0], chain[1], chain[2], at_end[0], at_end[1]})
    shared.levels[static_cast<std::size_t>(shared.count++)] = {v, 0};

  for (const ContourLevelList* levels : {&std::as_const(tricky), &dense, &std::as_const(shared)}) {
    const LevelValueSet set(*levels);
    std::vector<float> probes = {0.0f, -0.0f, tiny, -tiny, inf, -inf, nan, kMissingValue, 7.0f, -FLT_MAX};
    // Not levels, past the shared places: chain[3], at_end[2], at_start[0].
    probes.insert(probes.end(), {chain[3], at_end[2], at_start[0]});
    for (int l = 0; l < levels->count; ++l) {
      const float v = levels->levels[static_cast<std::size_t>(l)].value;
      probes.insert(probes.end(), {v, -v, std::nextafter(v, inf), std::nextafter(v, -inf), v * 1.00002f});
    }
    // Each value once in every lane: runs shifted by 0 .. 7 nodes.
    for (std::size_t shift = 0; shift < 8; ++shift) {
      std::vector<float> values(shift, 7.5f);
      values.insert(values.end(), probes.begin(), probes.end());
      std::vector<float> expected = values;
      for (float& z : expected) {
        bool on = false;
        for (int l = 0; l < levels->count; ++l) on |= z == levels->levels[static_cast<std::size_t>(l)].value;
        // The missing value stays, even where a level has it.
        if (on && z != kMissingValue) z = z * 1.00002f;
      }
      for (const Build& build : builds()) {
        std::vector<float> z = values;
        build.nudge(z.data(), z.size(), set);
        EXPECT_TRUE(same_bits(z, expected)) << build.name << " among " << levels->count << " shifted " << shift;
      }
    }
  }
  if (!avx2_available()) GTEST_SKIP() << "no AVX2 on this processor: the baseline build alone";
}

TEST(NodeLoops, TheChoiceOfTheTestsHolds) {
  {
    const ChosenLoops scalar(NodeLoops::scalar);
    EXPECT_EQ(node_loops(), NodeLoops::scalar);
  }
  if (!avx2_available()) GTEST_SKIP() << "no AVX2 on this processor";
  const ChosenLoops avx2(NodeLoops::avx2);
  EXPECT_EQ(node_loops(), NodeLoops::avx2);
}

// ---- The fuzz seeds and the samples ------------------------------------------------

struct PointResult {
  std::string name;
  Bytes bytes;
  std::optional<Bytes> model;  // the model data file of a sample
};

Bytes file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file of the two folders that reads as a point result.
std::vector<PointResult> point_results() {
  const char* source = std::getenv("VRK_SOURCE_DIR");
  const fs::path root = source != nullptr ? source : ".";
  std::vector<PointResult> found;
  for (const fs::path& folder : {root / "fuzz/corpus/contour_map", root / "samples/demo"}) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
      PointResult r{p.filename().string(), file_bytes(p), std::nullopt};
      test::MemoryFileSystem mem;
      mem.put("R", r.bytes);
      FileHandle h;
      std::optional<ResultForm> form;
      if (failed(mem.open("R", OpenMode::read, h)) || failed(read_result_form(mem, h, form)) ||
          form != ResultForm::point_result)
        continue;
      if (fs::exists(folder / "WALKER.MDL") && folder.filename() == "demo") r.model = file_bytes(folder / "WALKER.MDL");
      found.push_back(std::move(r));
    }
  }
  return found;
}

// The files of one drawing: the result as "R.KRP" and the model data file
// under the name its header gives (the sample's own, else a small one).
struct Files {
  test::MemoryFileSystem mem;
  FileHandle result;
  ResultHeader header;
  bool ok = false;

  explicit Files(const PointResult& r) {
    mem.put("R.KRP", r.bytes);
    ok = !failed(mem.open("R.KRP", OpenMode::read, result)) &&
         !failed(read_result_header(mem, result, ResultForm::point_result, header));
    if (!ok || header.model_file.is_blank()) return;
    static const std::vector<unsigned char> small = test::model_file_bytes(test::simple_model(3, 1, 4));
    mem.put(header.model_file.trimmed(), r.model ? *r.model : Bytes(small.begin(), small.end()));
  }
  ~Files() { (void)mem.close(result); }
};

DrawingSettings settings_of_the_tests() {
  DrawingSettings settings;
  settings.units_per_mm = 1;
  settings.vert_units_per_mm = 1;
  settings.scale_text.assign("  Scale 1 : 1000");
  settings.arrow_text_1.assign("North");
  return settings;
}

// The nodes as the export has them before the nudge: read, then the outer
// ones moved onto the frame.  False where the export draws no contours.
bool read_nodes(const PointResult& r, int choice, ValueGrid& grid) {
  Files f(r);
  if (!f.ok) return false;
  DrawingSettings settings = settings_of_the_tests();
  const ContourSheetGeometry g = contour_sheet_geometry(f.header, settings);
  const WorkingCounts n = working_counts(f.header, g);
  if (n.ncols < 3 || n.nrows < 3 || static_cast<long>(n.ncols) * n.nrows > (1L << 22)) return false;
  if (failed(grid.allocate(n.ncols, n.nrows))) return false;
  auto keep = [&](const GridCell& cell) {
    if (cell.col >= 1 && cell.col <= grid.ncols() && cell.row >= 1 && cell.row <= grid.nrows())
      grid.z(cell.col, cell.row) = cell.value;
  };
  CellReadSummary read;
  if (failed(read_point_cells(f.mem, f.result, f.header, choice, keep, &read)) || read.non_finite > 0) return false;
  place_nodes_on_frame(grid, g);
  return true;
}

std::vector<float> values_of(const ValueGrid& g) {
  return std::vector<float>(g.values(), g.values() + static_cast<std::size_t>(g.ncols()) * g.nrows());
}

TEST(NodeLoops, NudgedGridsAndTheFlagsOfEveryBlockAtEveryLevelAgree) {
  if (!avx2_available()) GTEST_SKIP() << "no AVX2 on this processor: nothing to compare";
  const std::vector<PointResult> results = point_results();
  ASSERT_GE(results.size(), 2u);  // a seed and the sample at least
  long grids = 0, nudged = 0, flagged = 0;
  for (const PointResult& r : results) {
    for (int choice = 1; choice <= 5; ++choice) {
      ValueGrid grid;
      if (!read_nodes(r, choice, grid)) continue;
      Files f(r);
      const std::vector<float> read = values_of(grid);
      for (int density = 1; density <= 7; ++density) {
        const ContourLevelList levels = build_contour_levels(drawn_class_set(f.header, choice), density);
        const LevelValueSet set(levels);
        std::vector<float> scalar = read, avx2 = read;
        nudge_values_scalar(scalar.data(), scalar.size(), set);
        nudge_values_avx2(avx2.data(), avx2.size(), set);
        ASSERT_TRUE(same_bits(scalar, avx2)) << r.name << " choice " << choice << " density " << density;
        ++grids;
        // Real data seldom meets a level: the same grid with every third
        // node (with data) moved onto one, the levels in turn.
        std::vector<float> on_levels = read;
        for (std::size_t k = 0; k < on_levels.size(); k += 3)
          if (on_levels[k] != kMissingValue && levels.count > 0)
            on_levels[k] = levels.levels[k / 3 % static_cast<std::size_t>(levels.count)].value;
        std::vector<float> scalar_on = on_levels, avx2_on = on_levels;
        nudge_values_scalar(scalar_on.data(), scalar_on.size(), set);
        nudge_values_avx2(avx2_on.data(), avx2_on.size(), set);
        ASSERT_TRUE(same_bits(scalar_on, avx2_on)) << r.name << " choice " << choice << " density " << density;
        for (std::size_t k = 0; k < on_levels.size(); ++k) nudged += scalar_on[k] != on_levels[k];

        // The flags block by block, as the scan asks for them.
        std::memcpy(&grid.z(1, 1), scalar.data(), scalar.size() * sizeof(float));
        const ContourGrid cg{grid.ncols(), grid.nrows(), grid.x(), grid.y(), grid.values()};
        StartEdgeBlocks blocks;
        ASSERT_TRUE(blocks.build(cg));
        const std::size_t run = static_cast<std::size_t>(grid.nrows() - 1);
        const std::size_t rows = static_cast<std::size_t>(blocks.rows());
        for (int l = 0; l < levels.count; ++l) {
          const float v = levels.levels[static_cast<std::size_t>(l)].value;
          for (int i = 1; i < grid.ncols(); ++i) {
            const float* col = grid.values() + static_cast<std::size_t>(i - 1) * grid.nrows();
            for (std::size_t j0 = 0; j0 < run; j0 += rows) {
              const std::size_t count = std::min(rows, run - j0);
              const std::vector<std::uint8_t> a = flag_bytes(start_flags_scalar, col + j0, col + grid.nrows() + j0, v, count);
              ASSERT_EQ(flag_bytes(start_flags_avx2, col + j0, col + grid.nrows() + j0, v, count), a)
                  << r.name << " level " << v << " column " << i << " from row " << j0 + 1;
              for (std::size_t t = 0; t < count; ++t) flagged += a[t] != 0;
            }
          }
        }
      }
    }
  }
  // The comparison saw grids, nodes on levels and start edges.
  EXPECT_GT(grids, 0);
  EXPECT_GT(nudged, 0);
  EXPECT_GT(flagged, 0);
}

std::vector<std::uint8_t> drawing(const PointResult& r, int choice, bool binary, Status& outcome) {
  Files f(r);
  EXPECT_TRUE(f.ok) << r.name;
  ScriptedConsole console;
  Screen screen(console);
  MemorySink sink;
  OutputTarget target{binary, false};
  DxfWriter w{sink, target};
  DrawingSettings settings = settings_of_the_tests();
  ExportContext c{f.mem, w, settings, f.header, f.result};
  MapFormAnswer answer;
  answer.variable_choice = choice;
  answer.title.assign("Both builds");
  answer.contour_density = 3;
  outcome = draw_contour_map(c, answer).status;
  return sink.bytes();
}

TEST(NodeLoops, WholeDrawingsAreTheSameBytesFromBothBuilds) {
  if (!avx2_available()) GTEST_SKIP() << "no AVX2 on this processor: nothing to compare";
  int contoured = 0;
  for (const PointResult& r : point_results()) {
    for (int choice = 1; choice <= 2; ++choice) {
      for (bool binary : {false, true}) {
        Status scalar_outcome = Status::failed, avx2_outcome = Status::failed;
        std::vector<std::uint8_t> scalar, avx2;
        {
          const ChosenLoops chosen(NodeLoops::scalar);
          scalar = drawing(r, choice, binary, scalar_outcome);
        }
        {
          const ChosenLoops chosen(NodeLoops::avx2);
          avx2 = drawing(r, choice, binary, avx2_outcome);
        }
        EXPECT_EQ(scalar_outcome, avx2_outcome) << r.name;
        EXPECT_TRUE(scalar == avx2) << r.name << " choice " << choice << (binary ? " binary" : " ASCII");
        const std::string iso = binary ? std::string("ISO2\0", 5) : "\nISO2\n";
        contoured += std::search(scalar.begin(), scalar.end(), iso.begin(), iso.end()) != scalar.end();
      }
    }
  }
  EXPECT_GT(contoured, 0);
}

}  // namespace
}  // namespace vrk
