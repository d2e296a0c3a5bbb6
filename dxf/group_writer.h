#pragma once
// The DXF group writer: one group (code and value) into bytes on the output
// stream, ASCII or binary, with the Cyrillic conversion of texts.  It keeps
// no state of its own: at every call it reads the OutputTarget flags.  The
// encoding, byte by byte: docs/formats.md, "Group encoding".

#include <cstdint>
#include <string_view>

#include "base/status.h"
#include "dxf/byte_sink.h"

namespace vrk {

struct OutputTarget {
  bool binary_dxf = false;        // binary DXF instead of ASCII DXF
  bool windows_cyrillic = false;  // texts converted from code page 866 to 1251
  // The header names the code page of the texts ($DWGCODEPAGE), so that
  // readers decode them unasked.  Off in vrkacad, whose drawings' header
  // names no code page.
  bool declare_code_page = false;
};

struct DxfWriter {
  ByteSink& sink;
  const OutputTarget& target;
};

[[nodiscard]] Status dxf_begin_file(DxfWriter& w);
[[nodiscard]] Status dxf_put_int16(DxfWriter& w, int code, std::int16_t value);
[[nodiscard]] Status dxf_put_int32(DxfWriter& w, int code, std::int32_t value);
[[nodiscard]] Status dxf_put_real(DxfWriter& w, int code, float value);
[[nodiscard]] Status dxf_put_string(DxfWriter& w, int code, std::string_view text);

// A group encoded once for a target and written many times (the constant
// groups of the vertices of a long line): the same bytes as the dxf_put_*
// call would write, in one write.
struct DxfGroupBytes {
  std::uint8_t bytes[32] = {};
  std::uint8_t size = 0;
};
// False (size 0) when the group does not fit the 32 bytes.
bool dxf_encode_string(const OutputTarget& target, int code, std::string_view text, DxfGroupBytes& out);
bool dxf_encode_int16(const OutputTarget& target, int code, std::int16_t value, DxfGroupBytes& out);
[[nodiscard]] Status dxf_put_group_bytes(DxfWriter& w, const DxfGroupBytes& group);

// The code page 866 to 1251 table of the texts.
std::uint8_t cyrillic_1251(std::uint8_t dos_byte);

// A run of groups that stops at the first failed write: every call after a
// failure writes nothing, and result() tells whether all of them were
// written.  Fixed sections read as the list of their groups:
//   DxfSequence s(w);
//   s.text(0, "SECTION").text(2, "HEADER").real(10, xmin);
//   return s.result();
// and a drawing reads as the list of its steps:
//   return DxfSequence(w).then(draw_line, x1, y1, x2, y2, "GRI").then(draw_frame).result();
class DxfSequence {
 public:
  explicit DxfSequence(DxfWriter& w) : w_(w) {}
  DxfSequence& text(int code, std::string_view value) {
    if (!failed(status_)) status_ = dxf_put_string(w_, code, value);
    return *this;
  }
  DxfSequence& int16(int code, std::int16_t value) {
    if (!failed(status_)) status_ = dxf_put_int16(w_, code, value);
    return *this;
  }
  DxfSequence& int32(int code, std::int32_t value) {
    if (!failed(status_)) status_ = dxf_put_int32(w_, code, value);
    return *this;
  }
  DxfSequence& real(int code, float value) {
    if (!failed(status_)) status_ = dxf_put_real(w_, code, value);
    return *this;
  }
  // Runs a drawing step (a primitive, a table) unless a write failed before:
  // step(w, arguments...).
  template <typename Step, typename... Arguments>
  DxfSequence& then(Step&& step, Arguments&&... arguments) {
    if (!failed(status_)) status_ = step(w_, arguments...);
    return *this;
  }
  [[nodiscard]] Status result() const { return status_; }

 private:
  DxfWriter& w_;
  Status status_ = Status::ok;
};

}  // namespace vrk
