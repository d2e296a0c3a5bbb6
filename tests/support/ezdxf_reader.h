#pragma once
// A real DXF reader for the drawing tests: the bytes are written to a
// scratch file and loaded by ezdxf (tests/support/ezdxf_check.py under
// /usr/bin/python3), which audits the drawing and counts its entities.
//   EzdxfReport r = ezdxf_read(sink.bytes());
//   EXPECT_TRUE(r.ok) << r.output;
//   EXPECT_GE(r.entities, 12);

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vrk::test {

struct EzdxfReport {
  bool ok = false;       // loaded, and the auditor found no error
  bool binary = false;   // read as binary DXF
  int entities = 0;      // entities of the model space
  std::map<std::string, int> types;
  std::map<std::string, int> layers;
  std::string output;    // what the check printed, for failure messages
  // ezdxf_read_texts only: every TEXT of the model space as ezdxf decodes it
  // unasked (UTF-8), with its layer; and the fixes the recovering reader
  // made to an ASCII drawing (-1 when it failed or the drawing is binary).
  struct Text {
    std::string layer, text;
  };
  std::vector<Text> texts;
  int recover_fixes = -1;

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
EzdxfReport ezdxf_read_texts(const std::vector<std::uint8_t>& bytes);

}  // namespace vrk::test
