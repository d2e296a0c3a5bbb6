#pragma once
// Drawing primitives: one drawing element (line, rectangle, text, number
// label) as a complete DXF entity.  Coordinates and sizes are mm of drawing.
// Layer and line-type names are passed without trailing blanks; texts are
// written up to their last non-blank character.

#include <cstdint>
#include <string_view>

#include "base/number_text.h"
#include "dxf/group_writer.h"

namespace vrk {

// Justification, the DXF meaning of group 72.
enum Justification : std::int32_t { kLeft = 0, kCentred = 1, kRight = 2, kMiddle = 4 };

inline constexpr float kNumberHeight = 2.5f;

[[nodiscard]] Status draw_line(DxfWriter& w, float x1, float y1, float x2, float y2, std::string_view layer);
[[nodiscard]] Status draw_rectangle(DxfWriter& w, float x1, float y1, float x2, float y2, std::string_view layer);
[[nodiscard]] Status draw_styled_line(DxfWriter& w, float x1, float y1, float x2, float y2, std::string_view layer,
                                      std::int32_t colour, std::string_view line_type);
[[nodiscard]] Status draw_styled_rectangle(DxfWriter& w, float x1, float y1, float x2, float y2, std::string_view layer,
                                           std::int32_t colour, std::string_view line_type);
[[nodiscard]] Status draw_text(DxfWriter& w, std::string_view text, float x, float x2, float y, float y2,
                                    float height, std::int32_t justification, std::string_view layer);
// A text that starts at (x, y), left-justified: the kind every sheet label is.
[[nodiscard]] Status draw_left_text(DxfWriter& w, std::string_view text, float x, float y, float height,
                                         std::string_view layer);
[[nodiscard]] Status draw_vertical_text(DxfWriter& w, std::string_view text, float x, float y, float height,
                                             std::string_view layer);
[[nodiscard]] Status draw_text_fitted_right(DxfWriter& w, std::string_view text, float xa, float xb, float y,
                                                 float y2, float height, std::int32_t justification,
                                                 std::string_view layer);
[[nodiscard]] Status draw_text_fitted_centred(DxfWriter& w, std::string_view text, float xa, float xb, float y,
                                                   float y2, float height, std::int32_t justification,
                                                   std::string_view layer);
// The number labels: format_number with the label formats "(f9.2)",
// "(f9.4)", "(e9.3)", height 2.5.  `large` says how a value above 99999
// reads (the coordinate labels may show every integer digit).
[[nodiscard]] Status draw_number(DxfWriter& w, float value, float x, float x2, float y, float y2,
                                 std::int32_t justification, std::string_view layer,
                                 LargeNumbers large = LargeNumbers::exponent);
[[nodiscard]] Status draw_number_fitted_right(DxfWriter& w, float value, float xa, float xb, float y, float y2,
                                              std::int32_t justification, std::string_view layer,
                                              LargeNumbers large = LargeNumbers::exponent);
[[nodiscard]] Status draw_number_fitted_centred(DxfWriter& w, float value, float xa, float xb, float y, float y2,
                                                std::int32_t justification, std::string_view layer,
                                                LargeNumbers large = LargeNumbers::exponent);
// An INSERT of `block` on `layer` at (x, y), unscaled and unturned.
[[nodiscard]] Status draw_insert(DxfWriter& w, std::string_view block, std::string_view layer, float x, float y);
// The end of every drawing: 0 ENDSEC (of ENTITIES), 0 EOF.
[[nodiscard]] Status write_drawing_end(DxfWriter& w);

}  // namespace vrk
