/*
 * Builds grids of node values for the tracer, collects a drawing's polylines from its decoded
 * entities, and passes drawing bytes to a Python script whose report becomes a set of counts. A
 * test fills a grid, punches holes in it, hands its arrays to the tracing and compares what comes
 * back. Mismatches inside polylines() are reported as test expectations, so it belongs inside a
 * running test.
 */
#pragma once
// Grids of values for the contour tests, and the POLYLINEs of a drawing
// read back vertex by vertex.

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/number_text.h"
#include "tests/support/dxf_groups.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shell_command.h"

namespace vrk::test {

// Node (i, j), from 1, at ((i - 1) * cell, (j - 1) * cell).
struct TestGrid {
  int ncols = 0, nrows = 0;
  float cell = 1;
  std::vector<float> x, y, z;

  TestGrid(int nc, int nr, float cell_size = 1) : ncols(nc), nrows(nr), cell(cell_size) {
    for (int i = 0; i < nc; ++i) x.push_back(static_cast<float>(i) * cell);
    for (int j = 0; j < nr; ++j) y.push_back(static_cast<float>(j) * cell);
    z.assign(static_cast<std::size_t>(nc) * static_cast<std::size_t>(nr), 0.0f);
  }
  // Values lie column by column: with nrows = 5, at(2, 3) is z[1 * 5 + 2] = z[7]. Indices are not
  // checked.
  float& at(int i, int j) { return z[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(nrows) + (j - 1)]; }
  template <typename F>
  void fill(F f) {
    // Overwrites every node, so holes must be made after filling.
    for (int i = 1; i <= ncols; ++i)
      for (int j = 1; j <= nrows; ++j) at(i, j) = f(x[i - 1], y[j - 1]);
  }
  // Both ends of each range are included.
  void hole(int i0, int i1, int j0, int j1) {
    for (int i = i0; i <= i1; ++i)
      for (int j = j0; j <= j1; ++j) at(i, j) = kMissingValue;
  }
};

struct Vertex {
  std::string layer;
  double x = 0, y = 0;
};

struct Polyline {
  std::string layer;
  bool closed = false;
  double width = 0;
  std::vector<Vertex> vertices;
};

// The POLYLINEs among the entities, with the VERTEXes up to their SEQEND.
inline std::vector<Polyline> polylines(const std::vector<DxfEntity>& entities) {
  std::vector<Polyline> out;
  for (std::size_t k = 0; k < entities.size(); ++k) {
    if (entities[k].type != "POLYLINE") continue;
    Polyline p;
    p.layer = entities[k].layer();
    // Only a flag value of exactly 1 counts as closed; 1 combined with other bits reads as open.
    p.closed = entities[k].has(70) && entities[k].integer(70) == 1;
    p.width = entities[k].has(40) ? entities[k].real(40) : 0;
    // Leaves k on the SEQEND, which the outer ++k then skips: a POLYLINE at 4 with VERTEXes at 5
    // and 6 ends at k = 7.
    for (++k; k < entities.size() && entities[k].type == "VERTEX"; ++k)
      p.vertices.push_back({entities[k].layer(), entities[k].real(10), entities[k].real(20)});
    EXPECT_LT(k, entities.size());
    // The expectation above does not stop the function, so the index is guarded again.
    if (k < entities.size()) {
      EXPECT_EQ(entities[k].type, "SEQEND");
    }
    out.push_back(std::move(p));
  }
  return out;
}

// The contours of a drawing as ezdxf and GDAL/OGR read them
// (tests/support/contour_check.py tells what each count means).
struct ContourReading {
  bool ok = false;
  int labels = 0, upside_down = 0, in_boxes = 0, across_boxes = 0;
  int contours = 0, elevated = 0, off_level = 0;
  int ogr_lines = 0, ogr_lines_z = 0, ogr_off_level = 0, gpkg_lines_z = 0, gpkg_off_level = 0;
  std::string output;
};

// `levels` empty: the levels are the contours' own elevations.
inline ContourReading read_contours(const std::vector<std::uint8_t>& bytes, const std::vector<float>& levels = {}) {
  ScratchDir dir;
  dir.write("drawing.dxf", bytes);
  const char* source = std::getenv("VRK_SOURCE_DIR");
  std::string command = "/usr/bin/python3 " +
                        shell_quoted(std::string(source != nullptr ? source : ".") + "/tests/support/contour_check.py") +
                        " " + shell_quoted(dir.file("drawing.dxf"));
  // Levels are passed with six decimals: 3.25 becomes 3.250000.
  for (float v : levels) command += " " + std::to_string(v);
  ContourReading r;
  const bool exited_well = run_shell_command(command, r.output);
  // The last match skips anything printed before the report. Without a report, ok stays false and
  // every count is 0.
  const std::size_t start = r.output.rfind("{\"ok\"");
  const std::string_view json =
      start == std::string::npos ? std::string_view{} : std::string_view(r.output).substr(start);
  r.ok = exited_well && json.find("\"ok\": true") != std::string_view::npos;
  // The number after "key": in the report.
  auto number = [&](std::string_view key) {
    // The quotes keep "ogr_lines" from matching "ogr_lines_z", and "off_level" from matching
    // "ogr_off_level".
    const std::string pattern = "\"" + std::string(key) + "\": ";
    const std::size_t p = json.find(pattern);
    return p == std::string_view::npos ? 0 : std::atoi(std::string(json.substr(p + pattern.size(), 12)).c_str());
  };
  // Paired with keys by position, so both lists must change together.
  int* fields[] = {&r.labels, &r.upside_down, &r.in_boxes, &r.across_boxes, &r.contours, &r.elevated,
                   &r.off_level, &r.ogr_lines, &r.ogr_lines_z, &r.ogr_off_level, &r.gpkg_lines_z, &r.gpkg_off_level};
  const char* keys[] = {"labels",   "upside_down", "in_boxes",    "across_boxes",  "contours",     "elevated",
                        "off_level", "ogr_lines",  "ogr_lines_z", "ogr_off_level", "gpkg_lines_z", "gpkg_off_level"};
  for (std::size_t k = 0; k < std::size(fields); ++k) *fields[k] = number(keys[k]);
  return r;
}

}  // namespace vrk::test
