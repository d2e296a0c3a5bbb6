/*
 * Lists a drawing with ogrinfo and gathers the features and their texts from the printed lines.
 * Parsing goes ahead even when the command fails, so the report holds whatever was printed.
 */
#include "tests/support/ogr_reader.h"

#include <string_view>

#include "tests/support/scratch_dir.h"
#include "tests/support/shell_command.h"

namespace vrk::test {
namespace {

// The value of a field line "  Name (Type) = value" of a feature, or false.
bool field_value(std::string_view line, std::string_view name, std::string& value) {
  const std::string head = "  " + std::string(name) + " (String) = ";
  if (line.substr(0, head.size()) != head) return false;
  value.assign(line.substr(head.size()));
  return true;
}

}  // namespace

OgrReport ogr_read(const std::vector<std::uint8_t>& bytes) {
  OgrReport r;
  ScratchDir dir;
  dir.write("drawing.dxf", bytes);
  r.ok = run_shell_command("ogrinfo -ro -al -q " + shell_quoted(dir.file("drawing.dxf")), r.output);

  // This view points into r.output, which must not change while the loop runs.
  std::string_view rest = r.output;
  std::string layer;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    std::string value;
    if (line.substr(0, 11) == "OGRFeature(") {
      ++r.features;
      // Forgets the previous feature's layer, so a text takes only a layer printed before it in
      // its own feature, or an empty one.
      layer.clear();
    } else if (field_value(line, "Layer", value)) {
      layer = value;
    } else if (field_value(line, "Text", value)) {
      r.texts.push_back({layer, value});
    }
  }
  return r;
}

}  // namespace vrk::test
