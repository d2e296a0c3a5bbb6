// dumpset_inputs DIR N: the inputs of the comparison of dumpset's table
// with ogr2ogr: DIR/model.mdl, a model data file of N points (3
// coordinates, 2 variables, one value in a hundred absent), and
// DIR/model.csv with DIR/model.csvt, the same points as text (the shortest
// decimal of each real) with their column types.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "modeldata/model_data.h"

namespace {

bool write_file(const std::string& name, const void* data, std::size_t size) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dumpset_inputs DIR N\n");
    return 1;
  }
  const std::string dir = argv[1];
  const long n = std::strtol(argv[2], nullptr, 10);
  vrk::ModelData model;
  model.header.title = vrk::FixedText<20>("Benchmark model");
  model.header.ncoord = 3;
  model.header.nvar = 2;
  model.header.npoints = static_cast<std::int16_t>(n < 32767 ? n : 32767);
  model.header.coord_units = vrk::FixedText<4>("m.");
  for (const char* name : {"X", "Y", "Z"}) {
    vrk::CoordinateDescriptor c;
    c.name = vrk::FixedText<10>(name);
    c.step = 10;
    model.coordinates.push_back(c);
  }
  for (const char* name : {"CU", "DENSITY"}) {
    vrk::VariableDescriptor v;
    v.name = vrk::FixedText<10>(name);
    v.units = vrk::FixedText<4>("%");
    model.variables.push_back(v);
  }
  std::vector<std::uint8_t> bytes;
  vrk::encode_model_description(model, bytes);
  std::string csv = "NAMES,X,Y,Z,CU,DENSITY\n";
  const std::string csvt = "String(8),Real,Real,Real,Real,Real\n";

  std::mt19937 gen(7);
  std::uniform_real_distribution<float> plan(0.0f, 50000.0f), depth(-500.0f, 3000.0f), grade(0.0f, 8.0f),
      density(1.5f, 4.5f);
  std::uniform_int_distribution<int> absent(0, 99);
  vrk::ModelPoint p;
  for (long i = 0; i < n; ++i) {
    const std::string label = "P" + std::to_string(i + 1);
    p.label = vrk::FixedText<8>(label);
    p.coords = {plan(gen), plan(gen), depth(gen)};
    p.values = {absent(gen) == 0 ? vrk::kMissingValue : grade(gen), density(gen)};
    vrk::encode_model_point(p, 3, 2, bytes);
    csv += label;
    for (const auto* list : {&p.coords, &p.values}) {
      for (float v : *list) {
        char text[32];
        csv += ',';
        if (v == vrk::kMissingValue) continue;  // an empty field: no value
        csv.append(text, std::to_chars(text, text + sizeof text, v).ptr);
      }
    }
    csv += '\n';
  }
  if (!write_file(dir + "/model.mdl", bytes.data(), bytes.size()) ||
      !write_file(dir + "/model.csv", csv.data(), csv.size()) ||
      !write_file(dir + "/model.csvt", csvt.data(), csvt.size())) {
    std::fprintf(stderr, "dumpset_inputs: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
