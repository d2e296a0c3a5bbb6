#pragma once
// A GIS reader for the drawing tests: the bytes are written to a scratch
// file and listed by GDAL/OGR (`ogrinfo -ro -al -q`, no option about the
// encoding), which decodes the texts as the drawing's header tells it.
//   OgrReport r = ogr_read(sink.bytes());
//   EXPECT_TRUE(r.ok) << r.output;
//   EXPECT_TRUE(r.has_text("BOR", title));

#include <cstdint>
#include <string>
#include <vector>

namespace vrk::test {

struct OgrReport {
  bool ok = false;  // opened and listed, exit status 0
  int features = 0;
  struct Text {
    std::string layer, text;  // UTF-8, as OGR hands them out
  };
  std::vector<Text> texts;
  std::string output;  // what ogrinfo printed, for failure messages

  bool has_text(const std::string& layer, const std::string& text) const {
    for (const Text& t : texts)
      if (t.layer == layer && t.text == text) return true;
    return false;
  }
};

OgrReport ogr_read(const std::vector<std::uint8_t>& bytes);

}  // namespace vrk::test
