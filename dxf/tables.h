#pragma once
// The HEADER and TABLES sections every drawing begins with: the drawing
// limits, the line types, the layers and the one text style
// (docs/formats.md, "Sections, in this order", "Line types" and "Layers").
// Which line types and layers a drawing has is its prologue's choice; how
// each entry and each table is written is here, once.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "dxf/group_writer.h"

namespace vrk {

// The order of the name (2), the flags (70) and the description (3) of a
// line type.  Two line types keep an order of their own, so that their
// drawings stay the same byte for byte.
enum class LineTypeOrder : std::uint8_t {
  name_flags_description,  // every line type but these two
  flags_name_description,  // DOT1 of the maps
  name_description_flags,  // DOT of the profiles
};

struct DxfLineType {
  std::string_view name;
  std::string_view description;
  float pattern_length;
  std::int32_t element_count;  // 0 to 4
  // Positive: a dash, negative: a gap, 0: a dot; mm.
  std::array<float, 4> elements;
  LineTypeOrder order = LineTypeOrder::name_flags_description;
};

struct DxfLayer {
  std::string_view name;
  std::int32_t colour;  // negative: the layer is off when the drawing opens
  std::string_view line_type;
};

// 0 LTYPE and the groups of one line type.
[[nodiscard]] Status write_line_type_entry(DxfWriter& w, const DxfLineType& t);
// 0 LAYER and the groups of one layer.
[[nodiscard]] Status write_layer_entry(DxfWriter& w, const DxfLayer& layer);

// The name of the code page of the texts, as the header declares it:
// ANSI_1251 for Windows Cyrillic texts, ANSI_866 for DOS texts.
std::string_view declared_code_page(const OutputTarget& target);

// 0 SECTION, 2 HEADER, the limits and the extents of the drawing (both the
// rectangle from (left, bottom) to (right, top)), 0 ENDSEC.  When the target
// asks for it, the release (9 $ACADVER, 1 AC1009) and the code page of the
// texts (9 $DWGCODEPAGE, 3 declared_code_page) come first.
[[nodiscard]] Status write_header_section(DxfWriter& w, float left, float bottom, float right, float top);

// 0 SECTION, 2 TABLES, the LTYPE table of `line_types`, the LAYER table of
// `layers`, the STYLE table with the text style STANDARD on the font file
// "russ", 0 ENDSEC.  The table heads announce 12 line types and 14 layers
// whatever follows; readers count the entries themselves.
[[nodiscard]] Status write_tables_section(DxfWriter& w, std::span<const DxfLineType> line_types,
                                               std::span<const DxfLayer> layers);

}  // namespace vrk
