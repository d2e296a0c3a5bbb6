// contour_inputs DIR N [wide]
//
// The inputs of one contour map comparison: an N x N point result DIR/C<N>.KRP
// (hills some 30 to 80 nodes across, whose DXF grows like N squared; with
// "wide" a sum of four Gaussians each a tenth to a fifth of the grid
// across, whose DXF grows like N, so that the time of the start shows;
// either with four discs of nodes without records, about 15 % of the grid,
// the class sets of the sample header, 100 ... 1000), the same values as a raw grid of little-endian
// reals DIR/c<N>.bin with its ENVI header DIR/c<N>.hdr (the nodes without
// records hold -9999), and DIR/c<N>.levels, the 63 levels of the first
// variable at density 7 on one line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "contour/contour_levels.h"
#include "tests/support/result_file_writer.h"

namespace {

using namespace vrk;

constexpr float kNoData = -9999.0f;

float field_value(int i, int j, int n, bool wide) {
  const double tau = 2 * 3.141592653589793;
  const double u = static_cast<double>(i) / n, v = static_cast<double>(j) / n;
  const double holes[][3] = {{0.25, 0.3, 0.12}, {0.7, 0.65, 0.14}, {0.4, 0.8, 0.08}, {0.8, 0.2, 0.09}};
  for (const auto& h : holes)
    if ((u - h[0]) * (u - h[0]) + (v - h[1]) * (v - h[1]) < h[2] * h[2]) return kNoData;
  if (wide) {
    const double hills[][4] = {{0.3, 0.4, 0.15, 0.9}, {0.75, 0.7, 0.2, 0.7}, {0.6, 0.2, 0.1, 0.5}, {0.15, 0.85, 0.12, 0.3}};
    double g = 0;
    for (const auto& h : hills)
      g += h[3] * std::exp(-((u - h[0]) * (u - h[0]) + (v - h[1]) * (v - h[1])) / (2 * h[2] * h[2]));
    return static_cast<float>(100 + 900 * std::min(g, 1.0));
  }
  return static_cast<float>(500 + 300 * std::sin(tau * i / 60) * std::cos(tau * j / 80) +
                            150 * std::sin(tau * (i + j) / 150));
}

}  // namespace

int main(int argc, char** argv) {
  const bool wide = argc == 4 && std::string(argv[3]) == "wide";
  if (argc != 3 && !wide) {
    std::fputs("usage: contour_inputs DIR N [wide]\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  const int n = std::atoi(argv[2]);
  if (n < 3 || n > 30000) {
    std::fputs("contour_inputs: N from 3 to 30000\n", stderr);
    return 2;
  }
  const std::string stem = std::to_string(n);
  ResultHeader h = test::sample_result_header(ResultForm::point_result);
  h.ncols = static_cast<std::int16_t>(n);
  h.nrows = static_cast<std::int16_t>(n);
  h.grid_width = h.col_step * static_cast<float>(n - 2);
  h.grid_height = h.row_step * static_cast<float>(n - 2);

  std::ofstream result(dir + "/C" + stem + ".KRP", std::ios::binary);
  std::ofstream raw(dir + "/c" + stem + ".bin", std::ios::binary);
  std::vector<std::uint8_t> bytes = test::encode_result_header(h);
  result.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::size_t masked = 0;
  // The raster runs from its top row down; row 1 of the result is the
  // bottom one.
  std::vector<float> grid(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  for (int row = 1; row <= n; ++row) {
    bytes.clear();
    for (int col = 1; col <= n; ++col) {
      const float z = field_value(col - 1, row - 1, n, wide);
      grid[static_cast<std::size_t>(n - row) * static_cast<std::size_t>(n) + static_cast<std::size_t>(col - 1)] = z;
      if (z == kNoData) {
        ++masked;
        continue;
      }
      test::append_record(h, test::record_at(col, row, z), bytes);
    }
    result.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  for (float z : grid) {
    std::uint8_t le[4];
    put_le_real(le, z);
    raw.write(reinterpret_cast<const char*>(le), 4);
  }
  std::ofstream hdr(dir + "/c" + stem + ".hdr");
  hdr << "ENVI\nsamples = " << n << "\nlines = " << n
      << "\nbands = 1\nheader offset = 0\nfile type = ENVI Standard\ndata type = 4\ninterleave = bsq\nbyte order = 0\n";
  const ContourLevelList levels = build_contour_levels(h.class_sets[0], 7);
  std::ofstream list(dir + "/c" + stem + ".levels");
  for (int l = 0; l < levels.count; ++l) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%.9g", l == 0 ? "" : " ", static_cast<double>(levels.levels[l].value));
    list << text;
  }
  list << "\n";
  if (!result || !raw || !hdr || !list) {
    std::fputs("contour_inputs: a write failed\n", stderr);
    return 1;
  }
  std::printf("%d x %d nodes, %.1f %% without data, %d levels\n", n, n,
              100.0 * static_cast<double>(masked) / (static_cast<double>(n) * n), levels.count);
  return 0;
}
