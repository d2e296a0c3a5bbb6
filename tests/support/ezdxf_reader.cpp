#include "tests/support/ezdxf_reader.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tests/support/scratch_dir.h"

#ifndef VRK_SOURCE_DIR_AT_BUILD
#define VRK_SOURCE_DIR_AT_BUILD "."
#endif

namespace vrk::test {
namespace {

std::string script_path(const std::string& script) {
  const char* dir = std::getenv("VRK_SOURCE_DIR");
  return std::string(dir && *dir ? dir : VRK_SOURCE_DIR_AT_BUILD) + "/tests/support/" + script;
}

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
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
      if (json[q] == '\\' && q + 1 < json.size()) ++q;
      name += json[q];
    }
    std::size_t colon = json.find(':', q);
    if (colon == std::string_view::npos) break;
    out[name] = std::atoi(std::string(json.substr(colon + 1, 12)).c_str());
    p = json.find_first_of(",}", colon);
    if (p == std::string_view::npos) break;
    if (json[p] == ',') ++p;
  }
  return out;
}

int number(std::string_view json, std::string_view key) { return static_cast<int>(json_number(json, key)); }

bool flag(std::string_view json, std::string_view key) {
  return json.find("\"" + std::string(key) + "\": true") != std::string_view::npos;
}

}  // namespace

double json_number(std::string_view json, std::string_view key) {
  std::string pattern = "\"" + std::string(key) + "\": ";
  std::size_t p = json.find(pattern);
  return p == std::string_view::npos ? 0 : std::atof(std::string(json.substr(p + pattern.size(), 24)).c_str());
}

ReaderScriptRun run_reader_script(const std::string& script, const std::vector<std::string>& args) {
  ReaderScriptRun r;
  std::string command = "/usr/bin/python3 " + quoted(script_path(script));
  for (const std::string& a : args) command += " " + quoted(a);
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    r.output = "cannot start " + command;
    return r;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.output.append(buf, n);
  int status = pclose(pipe);
  r.exited_well = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

EzdxfReport ezdxf_read_file(const std::string& path) {
  EzdxfReport r;
  const ReaderScriptRun run = run_reader_script("ezdxf_check.py", {path});
  r.output = run.output;
  const bool exited_well = run.exited_well;
  // The report is the last line; warnings may come before it.
  std::string_view out = r.output;
  std::size_t start = out.rfind("{\"ok\"");
  std::string_view json = start == std::string_view::npos ? std::string_view{} : out.substr(start);
  r.ok = exited_well && flag(json, "ok");
  r.binary = flag(json, "binary");
  r.entities = number(json, "entities");
  r.types = counts(json, "types");
  r.layers = counts(json, "layers");
  return r;
}

EzdxfReport ezdxf_read(const std::vector<std::uint8_t>& bytes) {
  ScratchDir dir;
  dir.write("drawing.dxf", bytes);
  return ezdxf_read_file(dir.file("drawing.dxf"));
}

}  // namespace vrk::test
