/*
 * Runs a Python script on a DXF file through the shell and turns its printed output into an
 * EzdxfReport. The output holds any tab-separated TEXT lines, then a JSON object that is searched
 * by string patterns rather than parsed, so the spacing after keys and the leading "ok" key have
 * to match exactly. Callers with bytes go through a ScratchDir, which stays in scope until the
 * report, holding its own copies, is complete.
 */
#include "tests/support/ezdxf_reader.h"

#include <cstdlib>
#include <string_view>

#include "tests/support/scratch_dir.h"
#include "tests/support/shell_command.h"

#ifndef VRK_SOURCE_DIR_AT_BUILD
#define VRK_SOURCE_DIR_AT_BUILD "."
#endif

namespace vrk::test {
namespace {

std::string script_path() {
  // An empty VRK_SOURCE_DIR counts as unset, and the directory fixed at build time is used.
  const char* dir = std::getenv("VRK_SOURCE_DIR");
  return std::string(dir && *dir ? dir : VRK_SOURCE_DIR_AT_BUILD) + "/tests/support/ezdxf_check.py";
}

// The object after "key": in the one-line JSON of the check; string keys and
// integer values only, which is all the check prints there.
std::map<std::string, int> counts(std::string_view json, std::string_view key) {
  std::map<std::string, int> out;
  std::string pattern = "\"" + std::string(key) + "\": {";
  std::size_t p = json.find(pattern);
  if (p == std::string_view::npos) return out;
  p += pattern.size();
  while (p < json.size() && json[p] != '}') {
    std::size_t q = json.find('"', p);
    if (q == std::string_view::npos) break;
    std::string name;
    for (++q; q < json.size() && json[q] != '"'; ++q) {
      // An escaped quote must not end the name: the backslash is dropped and the character after
      // it kept.
      if (json[q] == '\\' && q + 1 < json.size()) ++q;
      name += json[q];
    }
    std::size_t colon = json.find(':', q);
    if (colon == std::string_view::npos) break;
    // atoi skips the space and stops at the comma or brace, so in {"LINE": 3, "TEXT": 2} the slice
    // beginning " 3," gives 3.
    out[name] = std::atoi(std::string(json.substr(colon + 1, 12)).c_str());
    p = json.find_first_of(",}", colon);
    if (p == std::string_view::npos) break;
    if (json[p] == ',') ++p;
  }
  return out;
}

int number(std::string_view json, std::string_view key) {
  std::string pattern = "\"" + std::string(key) + "\": ";
  std::size_t p = json.find(pattern);
  return p == std::string_view::npos ? 0 : std::atoi(std::string(json.substr(p + pattern.size(), 12)).c_str());
}

bool flag(std::string_view json, std::string_view key) {
  return json.find("\"" + std::string(key) + "\": true") != std::string_view::npos;
}

EzdxfReport run_check(const std::string& path, const std::string& mode) {
  EzdxfReport r;
  const bool exited_well =
      run_shell_command("/usr/bin/python3 " + shell_quoted(script_path()) + mode + " " + shell_quoted(path), r.output);
  // The report is the last line; warnings may come before it.
  std::string_view out = r.output;
  // Without a report json stays empty, which leaves ok false and the counts at zero.
  std::size_t start = out.rfind("{\"ok\"");
  std::string_view json = start == std::string_view::npos ? std::string_view{} : out.substr(start);
  r.ok = exited_well && flag(json, "ok");
  r.binary = flag(json, "binary");
  r.entities = number(json, "entities");
  r.types = counts(json, "types");
  r.layers = counts(json, "layers");
  // number gives 0 for a missing key, which would read as no fixes, so the default of -1 is kept
  // unless the key is there.
  if (json.find("\"recover_fixes\": ") != std::string_view::npos) r.recover_fixes = number(json, "recover_fixes");
  // The text lines come before the report.
  std::string_view lines = out.substr(0, start == std::string_view::npos ? out.size() : start);
  while (!lines.empty()) {
    std::size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end);
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    if (line.substr(0, 5) != "TEXT\t") continue;
    line.remove_prefix(5);
    // Only the first tab separates layer from text; later tabs belong to the text.
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    r.texts.push_back({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
  }
  return r;
}

}  // namespace

EzdxfReport ezdxf_read_file(const std::string& path) { return run_check(path, ""); }

EzdxfReport ezdxf_read_texts(const std::vector<std::uint8_t>& bytes) {
  ScratchDir dir;
  dir.write("drawing.dxf", bytes);
  return run_check(dir.file("drawing.dxf"), " --texts");
}

EzdxfReport ezdxf_read(const std::vector<std::uint8_t>& bytes) {
  ScratchDir dir;
  dir.write("drawing.dxf", bytes);
  return ezdxf_read_file(dir.file("drawing.dxf"));
}

}  // namespace vrk::test
