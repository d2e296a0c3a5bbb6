/*
 * Builds a model data file by appending its fields in file order, so the sequence of calls is
 * itself the layout. Texts have fixed widths, padded with spaces or cut, and numbers are
 * little-endian. A second function makes layouts with predictable contents to feed to the first.
 */
#include "tests/support/model_file_writer.h"

#include "base/little_endian.h"

namespace vrk::test {
namespace {

void text(std::vector<unsigned char>& out, const std::string& s, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(i < s.size() ? static_cast<unsigned char>(s[i]) : ' ');
}
void i16(std::vector<unsigned char>& out, int v) { append_le16(out, static_cast<std::uint16_t>(v)); }
void real(std::vector<unsigned char>& out, float v) { append_le_real(out, v); }

}  // namespace

std::vector<unsigned char> model_file_bytes(const ModelFileLayout& layout) {
  std::vector<unsigned char> out;
  // An overriding count changes the header but not how many coordinate or variable entries follow,
  // since those loops run over the lists.
  const int ncoord = layout.ncoord.value_or(static_cast<int>(layout.coordinates.size()));
  const int nvar = layout.nvar.value_or(static_cast<int>(layout.variables.size()));
  text(out, layout.magic, 4);
  text(out, layout.title, 20);
  i16(out, ncoord);
  i16(out, nvar);
  i16(out, layout.npoints.value_or(static_cast<int>(layout.points.size())));
  text(out, layout.coord_units, 4);
  for (const auto& c : layout.coordinates) {
    text(out, c.name, 10);
    real(out, c.step);
    real(out, c.min);
    real(out, c.max);
  }
  for (const auto& v : layout.variables) {
    text(out, v.name, 10);
    text(out, v.units, 4);
  }
  for (const auto& line : layout.comments) text(out, line, 60);
  // Unlike those entries, the width of a point does follow the header counts. With 2 coordinates
  // and nvar set to 3, each point has 5 reals even if one variable is listed; numbers it lacks are
  // written as 0 and surplus ones dropped. Negative counts add nothing.
  const std::size_t numbers = static_cast<std::size_t>(ncoord > 0 ? ncoord : 0) + static_cast<std::size_t>(nvar > 0 ? nvar : 0);
  for (const auto& p : layout.points) {
    text(out, p.label, 8);
    for (std::size_t i = 0; i < numbers; ++i) real(out, i < p.numbers.size() ? p.numbers[i] : 0.0f);
  }
  // A length beyond the end leaves the file as it is, without padding.
  if (layout.length && *layout.length < out.size()) out.resize(*layout.length);
  return out;
}

ModelFileLayout simple_model(int ncoord, int nvar, int npoints) {
  ModelFileLayout layout;
  static const char* const kAxes[] = {"X", "Y", "Z", "U", "W"};
  // The sixth coordinate, c = 5, has no letter left and is named C6.
  for (int c = 0; c < ncoord; ++c)
    layout.coordinates.push_back({c < 5 ? kAxes[c] : "C" + std::to_string(c + 1), 1.0f, 0.0f, 100.0f});
  for (int v = 0; v < nvar; ++v) layout.variables.push_back({"V" + std::to_string(v + 1), ""});
  for (int p = 1; p <= npoints; ++p) {
    ModelFileLayout::Point point{"P" + std::to_string(p), {}};
    // With 2 coordinates and 1 variable, P3 holds 30, 31, 32. Numbers stay distinct between points
    // only up to 10 columns: column 10 of P1 is 20, as is column 0 of P2.
    for (int i = 0; i < ncoord + nvar; ++i) point.numbers.push_back(static_cast<float>(10 * p + i));
    layout.points.push_back(point);
  }
  return layout;
}

}  // namespace vrk::test
