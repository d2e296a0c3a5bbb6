#pragma once
// A real DXF reader for the drawing tests: the bytes are written to a
// scratch file and loaded by ezdxf (tests/support/ezdxf_check.py under
// /usr/bin/python3), which audits the drawing and counts its entities.
// Other reader scripts there run through run_reader_script.
//   EzdxfReport r = ezdxf_read(sink.bytes());
//   EXPECT_TRUE(r.ok) << r.output;
//   EXPECT_GE(r.entities, 12);

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::test {

struct EzdxfReport {
  bool ok = false;       // loaded, and the auditor found no error
  bool binary = false;   // read as binary DXF
  int entities = 0;      // entities of the model space
  std::map<std::string, int> types;
  std::map<std::string, int> layers;
  std::string output;    // what the check printed, for failure messages

  int count(const std::string& type) const {
    auto i = types.find(type);
    return i == types.end() ? 0 : i->second;
  }
  int on_layer(const std::string& layer) const {
    auto i = layers.find(layer);
    return i == layers.end() ? 0 : i->second;
  }
};

EzdxfReport ezdxf_read(const std::vector<std::uint8_t>& bytes);
EzdxfReport ezdxf_read_file(const std::string& path);

// Another reader script of tests/support run the same way, with its
// arguments: what it printed, and whether it exited with 0.
struct ReaderScriptRun {
  bool exited_well = false;
  std::string output;
};
ReaderScriptRun run_reader_script(const std::string& script, const std::vector<std::string>& args);
// The number after "key": in a one-line JSON report; 0 without the key.
double json_number(std::string_view json, std::string_view key);

}  // namespace vrk::test
