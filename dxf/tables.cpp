#include "dxf/tables.h"

#include <algorithm>

namespace vrk {
namespace {

constexpr std::int32_t kAnnouncedLineTypes = 12;
constexpr std::int32_t kAnnouncedLayers = 14;
// The flags of every layer entry.
constexpr std::int32_t kLayerFlags = 14;
constexpr std::int32_t kFrozenFlag = 1;

}  // namespace

Status write_line_type_entry(DxfWriter& w, const DxfLineType& t) {
  DxfSequence s(w);
  s.text(0, "LTYPE");
  switch (t.order) {
    case LineTypeOrder::name_flags_description:
      s.text(2, t.name).int32(70, 0).text(3, t.description);
      break;
    case LineTypeOrder::flags_name_description:
      s.int32(70, 0).text(2, t.name).text(3, t.description);
      break;
    case LineTypeOrder::name_description_flags:
      s.text(2, t.name).text(3, t.description).int32(70, 0);
      break;
  }
  s.int32(72, 65).int32(73, t.element_count).size(40, t.pattern_length);
  const auto count = std::clamp<std::int32_t>(t.element_count, 0, static_cast<std::int32_t>(t.elements.size()));
  for (std::int32_t e = 0; e < count; ++e) s.size(49, t.elements[static_cast<std::size_t>(e)]);
  return s.result();
}

Status write_layer_entry(DxfWriter& w, const DxfLayer& layer) {
  // A layer off when the drawing opens is frozen as well for the readers
  // that draw every layer whatever its colour's sign says.
  const bool frozen = w.target.modern_readers && layer.colour < 0;
  return DxfSequence(w)
      .text(0, "LAYER")
      .text(2, layer.name)
      .int32(70, frozen ? kLayerFlags | kFrozenFlag : kLayerFlags)
      .int32(62, layer.colour)
      .text(6, layer.line_type)
      .result();
}

std::string_view declared_code_page(const OutputTarget& target) {
  return target.windows_cyrillic ? "ANSI_1251" : "ANSI_866";
}

Status write_header_section(DxfWriter& w, float left, float bottom, float right, float top) {
  DxfSequence s(w);
  s.text(0, "SECTION").text(2, "HEADER");
  // The code page first, where readers look for it; release 11/12 is the
  // oldest that has one, and it keeps the one-byte group codes of the
  // binary form.
  if (w.target.declare_code_page)
    s.text(9, "$ACADVER").text(1, "AC1009").text(9, "$DWGCODEPAGE").text(3, declared_code_page(w.target));
  s.text(9, "$LIMMIN").x(10, left).y(20, bottom);
  s.text(9, "$LIMMAX").x(10, right).y(20, top);
  s.text(9, "$EXTMAX").x(10, right).y(20, top);
  s.text(9, "$EXTMIN").x(10, left).y(20, bottom);
  s.text(0, "ENDSEC");
  return s.result();
}

Status write_tables_section(DxfWriter& w, std::span<const DxfLineType> line_types,
                                 std::span<const DxfLayer> layers) {
  DxfSequence s(w);
  s.text(0, "SECTION").text(2, "TABLES");

  s.text(0, "TABLE").text(2, "LTYPE").int32(70, kAnnouncedLineTypes);
  for (const DxfLineType& t : line_types) s.then([&t](DxfWriter& to) { return write_line_type_entry(to, t); });
  s.text(0, "ENDTAB");

  s.text(0, "TABLE").text(2, "LAYER").int32(70, kAnnouncedLayers);
  for (const DxfLayer& l : layers) s.then([&l](DxfWriter& to) { return write_layer_entry(to, l); });
  s.text(0, "ENDTAB");

  // The one text style: no fixed height, width factor 1, upright, the
  // font file "russ".
  s.text(0, "TABLE").text(2, "STYLE");
  s.text(0, "STYLE").text(2, "STANDARD").int32(70, 2).size(40, 0.0f).real(41, 1.0f).real(50, 0.0f).int32(71, 0);
  s.size(42, 0.402121f).text(3, "russ");
  s.text(0, "ENDTAB");

  s.text(0, "ENDSEC");
  return s.result();
}

}  // namespace vrk
