#pragma once
// Builds the files of a VRK 2.0 model byte by byte for tests: the model file
// and its trend, variogram and a priori model side files (docs/formats.md,
// "VRK 2.0 model file (read)" and "VRK 2.0 side files (read)").
// Any header value may disagree with the lists, and any file may be cut
// after any byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vrk::test {

using Bytes = std::vector<unsigned char>;

struct Model20Layout {
  int version = 1;
  int ncoord = 2;
  std::array<float, 3> steps = {10.0f, 20.0f, 0.0f};
  std::string title = "Old model";
  std::vector<std::string> names;     // 10 characters each
  std::vector<std::string> comments;  // 60 characters each
  std::vector<std::vector<float>> points;  // coordinates then values, cut or zero-padded
  // Header counts; when absent, the sizes of the lists.
  std::optional<int> nvar, npoints, ncomment;
  // Cut the file to this many bytes, or pad it with zeros to them.
  std::optional<std::size_t> length;
};
Bytes model20_bytes(const Model20Layout& layout);

// The trend file: five slots.
struct Trend20Layout {
  std::array<std::int32_t, 5> flags{};
  std::array<std::int32_t, 5> types{};
  std::array<std::array<float, 15>, 5> coefficients{};
};
Bytes trend20_bytes(const Trend20Layout& layout);

// One 2050-byte record of the variogram file.
struct Variogram20Record {
  int variable = 1;
  std::int32_t present = 1;
  float at6 = 0, at10 = 0, angle = 0, at34 = 0, at38 = 0, sill = 1, at46 = 0;
  struct Direction {
    std::array<float, 40> lags{};
    std::array<float, 40> values{};
    std::array<std::int16_t, 40> pairs{};
  };
  std::array<Direction, 5> directions{};
};
Bytes variogram20_bytes(const std::vector<Variogram20Record>& records);

// The a priori model file: one 420-byte record with five variable slots.
struct PriorModel20Variable {
  std::int16_t present = 0;
  std::int16_t kind = 0;
  std::array<std::int16_t, 10> selectors{};   // the offsets of the groups / 2
  std::array<std::int16_t, 10> flag_words{};
  std::array<float, 10> reals{};              // the offsets of the group / 4
};
Bytes prior_model20_bytes(const std::array<PriorModel20Variable, 5>& variables);

// Little-endian fields put into a byte buffer, for expected file contents.
void put16(Bytes& out, std::size_t at, int v);
void put32(Bytes& out, std::size_t at, std::int32_t v);
void put_real(Bytes& out, std::size_t at, float v);
void put_text(Bytes& out, std::size_t at, const std::string& s, std::size_t width);

}  // namespace vrk::test
