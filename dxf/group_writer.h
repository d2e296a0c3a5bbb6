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
  // The drawing in model units (vrkexport --model-coordinates): the sheet's
  // positions and sizes times the units per mm of the drawing, every real
  // at full precision.  The drawing's prologue sets the scale (DxfWriter).
  bool model_coordinates = false;
  // The switched-off layers frozen too, and every text drawn CONTINUOUS
  // whatever the line type of its layer, for the readers that ignore "off"
  // and dash the strokes of a text (vrkexport --modern).
  bool modern_readers = false;
};

// What a real group measures on the sheet: a position across (x) or up (y)
// the sheet, a size (a text height, a radius, a dash, a line width), or
// nothing of the sheet (an angle, a width factor, a level).
enum class SheetMeasure : std::uint8_t { none, x, y, size };

// Model units per mm of drawing of each measure; 0: the reals are written
// as drawn (mm of drawing, six significant digits in ASCII).  Positions
// across the sheet and every size take the horizontal units per mm,
// positions up the sheet the vertical ones (on a map the two are equal; on
// a profile or a cross-section the vertical axis shows the quantity or the
// elevation in its own units), so that texts and symbols keep their shape.
struct ModelUnits {
  double x_per_mm = 0;
  double y_per_mm = 0;
};

struct DxfWriter {
  ByteSink& sink;
  const OutputTarget& target;
  ModelUnits units{};
};

// Under target.model_coordinates, the scale of a drawing drawn at these
// units per mm (the prologues call it before their first group).
void use_model_units(DxfWriter& w, float units_per_mm, float vert_units_per_mm);

[[nodiscard]] Status dxf_begin_file(DxfWriter& w);
[[nodiscard]] Status dxf_put_int16(DxfWriter& w, int code, std::int16_t value);
[[nodiscard]] Status dxf_put_int32(DxfWriter& w, int code, std::int32_t value);
[[nodiscard]] Status dxf_put_real(DxfWriter& w, int code, float value);
// A real that measures the sheet: as dxf_put_real in mm of drawing; in a
// drawing in model units the value times its units per mm, as the model
// has it.  The model's numbers are single precision and the drawing divides
// them by the units per mm: the single-precision number that, so divided,
// gives the drawn value back is written, as its shortest text (ASCII) or
// the double of that text (binary), so that a model coordinate comes back
// as the model wrote it (a 7-digit northing to the unit).  A position that
// no such number gives (one computed on the sheet) is the shortest decimal
// that gives it back.  Every other real of such a drawing is the shortest
// text of its single-precision value.
[[nodiscard]] Status dxf_put_measure(DxfWriter& w, int code, float value, SheetMeasure measure);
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
  // A position across the sheet, up the sheet, a size (dxf_put_measure).
  DxfSequence& x(int code, float value) { return measure(code, value, SheetMeasure::x); }
  DxfSequence& y(int code, float value) { return measure(code, value, SheetMeasure::y); }
  DxfSequence& size(int code, float value) { return measure(code, value, SheetMeasure::size); }
  // Runs a drawing step (a primitive, a table) unless a write failed before:
  // step(w, arguments...).
  template <typename Step, typename... Arguments>
  DxfSequence& then(Step&& step, Arguments&&... arguments) {
    if (!failed(status_)) status_ = step(w_, arguments...);
    return *this;
  }
  [[nodiscard]] Status result() const { return status_; }

 private:
  DxfSequence& measure(int code, float value, SheetMeasure m) {
    if (!failed(status_)) status_ = dxf_put_measure(w_, code, value, m);
    return *this;
  }
  DxfWriter& w_;
  Status status_ = Status::ok;
};

}  // namespace vrk
