#pragma once
// Builds model data files ("V3MD") byte by byte for tests, independently of
// the product's encoder: any number of coordinates and variables, any
// points, header counts that disagree with the lists, a wrong magic, or the
// file cut after any byte.  Texts are code page 866 bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vrk::test {

struct ModelFileLayout {
  struct Coordinate {
    std::string name;
    float step = 0, min = 0, max = 0;
  };
  struct Variable {
    std::string name;
    std::string units;
  };
  struct Point {
    std::string label;
    std::vector<float> numbers;  // coordinates, then values; cut or zero-padded
  };

  std::string magic = "V3MD";
  std::string title = "Test model";
  std::string coord_units = "m.";
  std::vector<Coordinate> coordinates;
  std::vector<Variable> variables;
  std::array<std::string, 3> comments;
  std::vector<Point> points;
  // Header counts; when absent, the sizes of the lists.
  std::optional<int> ncoord, nvar, npoints;
  // Cut the file to this many bytes.
  std::optional<std::size_t> length;
};

std::vector<unsigned char> model_file_bytes(const ModelFileLayout& layout);

// A layout of ncoord coordinates named X, Y, Z.., nvar variables V1.. and
// npoints points P1.. with numbers 10 * point + column.
ModelFileLayout simple_model(int ncoord, int nvar, int npoints);

}  // namespace vrk::test
