#pragma once
// The DXF group writer: one group (code and value) into bytes on the output
// stream, ASCII or binary, with the Cyrillic conversion of texts.  It keeps
// no state of its own: at every call it reads the OutputTarget flags.

#include <cstdint>
#include <string_view>

#include "dxf/byte_sink.h"

namespace vrk {

struct OutputTarget {
  bool binary_dxf = false;        // binary DXF instead of ASCII DXF
  bool windows_cyrillic = false;  // texts converted from code page 866 to 1251
};

// 1 = a write failed, stop at once; 0 = written.
using WriteFailed = std::int32_t;

struct DxfWriter {
  ByteSink& sink;
  const OutputTarget& target;
};

[[nodiscard]] WriteFailed dxf_begin_file(DxfWriter& w);
[[nodiscard]] WriteFailed dxf_put_int16(DxfWriter& w, int code, std::int16_t value);
[[nodiscard]] WriteFailed dxf_put_int32(DxfWriter& w, int code, std::int32_t value);
[[nodiscard]] WriteFailed dxf_put_real(DxfWriter& w, int code, float value);
[[nodiscard]] WriteFailed dxf_put_string(DxfWriter& w, int code, std::string_view text);

// The code page 866 to 1251 table of the texts.
std::uint8_t cyrillic_1251(std::uint8_t dos_byte);

}  // namespace vrk
