#include "dxf/primitives.h"

#include "base/number_text.h"

namespace vrk {
namespace {

// The result points into the caller's bytes, so it lives no longer than they do. Only spaces are
// cut, and a text of spaces alone comes back empty.
std::string_view up_to_last_non_blank(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

std::string_view without_leading_blanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return text.substr(i);
}

// The groups of a TEXT entity up to and including its height.  For the
// readers that draw a text's strokes in the line type of its layer (the
// coordinate labels on the dashed GRI would lose their digits), the text
// carries the line type CONTINUOUS of its own.
Status text_start(DxfWriter& w, std::string_view layer, float x, float y, float height) {
  DxfSequence s(w);
  s.text(0, "TEXT").text(8, layer);
  if (w.target.modern_readers) s.text(6, "CONTINUOUS");
  return s.x(10, x).y(20, y).size(40, height).result();
}

// A justified text carries its alignment point as well.
Status text_alignment(DxfWriter& w, std::int32_t justification, float x2, float y2) {
  if (justification == kLeft) return Status::ok;
  return DxfSequence(w).int32(72, justification).x(11, x2).y(21, y2).result();
}

// Where a fitted text starts and how much it is squeezed.
struct Fit {
  float x;
  float width_factor;
};

// A blank text has no width to squeeze: it keeps the factor 1 and starts
// at xa, so that the entity stays valid.
Fit fit_right(std::string_view text, float xa, float xb, float height) {
  // The width is an estimate that takes each byte to be as wide as the text is high: 10 bytes at
  // height 2 count as 20 units.
  float w = static_cast<float>(text.size()) * height;
  float span = xb - xa;
  // With a width of 20 between 0 and 30 the text starts at 10 and ends at xb, unsqueezed.
  if (span > w) return {xb - w, 1.0f};
  if (w == 0.0f) return {xa, 1.0f};
  // Too long a text starts at xa and shrinks to the span: a width of 20 in a span of 10 gives the
  // factor 0.5.
  return {xa, span / w};
}

Fit fit_centred(std::string_view text, float xa, float xb, float height) {
  float w = static_cast<float>(text.size()) * height;
  float span = xb - xa;
  // The spare space is halved: a width of 10 between 0 and 30 leaves 20, so the text starts at 10.
  if (w < span) return {xa + (span - w) / 2.0f, 1.0f};
  if (w == 0.0f) return {xa, 1.0f};
  return {xa, span / w};
}

Status fitted_text(DxfWriter& w, std::string_view text, Fit fit, float xb, float y, float y2, float height,
                   std::int32_t justification, std::string_view layer) {
  // The fit moves only the start point. For a justification other than kLeft the alignment point
  // stays at xb, y2.
  return DxfSequence(w)
      .then(text_start, layer, fit.x, y, height)
      .real(41, fit.width_factor)
      .text(1, text)
      .then(text_alignment, justification, xb, y2)
      .result();
}

// The label text of a number, as the number labels of every drawing show it.
struct NumberLabel {
  char text[25];
  // The view points into this label's own array, so the label must outlive its use; the callers
  // hold it in a local variable until the text is written.
  std::string_view view() const { return up_to_last_non_blank({text, sizeof text}); }
};

NumberLabel number_label(float value, LargeNumbers large) {
  NumberLabel label;
  format_number(value, label.text, sizeof label.text, "(f9.2)", "(f9.4)", "(e9.3)", large);
  return label;
}

}  // namespace

Status draw_line(DxfWriter& w, float x1, float y1, float x2, float y2, std::string_view layer) {
  return DxfSequence(w).text(0, "LINE").text(8, layer).x(10, x1).y(20, y1).x(11, x2).y(21, y2).result();
}

Status draw_rectangle(DxfWriter& w, float x1, float y1, float x2, float y2, std::string_view layer) {
  return DxfSequence(w)
      .then(draw_line, x1, y1, x2, y1, layer)
      .then(draw_line, x2, y1, x2, y2, layer)
      .then(draw_line, x2, y2, x1, y2, layer)
      .then(draw_line, x1, y2, x1, y1, layer)
      .result();
}

Status draw_styled_line(DxfWriter& w, float x1, float y1, float x2, float y2, std::string_view layer,
                        std::int32_t colour, std::string_view line_type) {
  return DxfSequence(w)
      .text(0, "LINE")
      .text(8, layer)
      .text(6, line_type)
      .int32(62, colour)
      .x(10, x1)
      .y(20, y1)
      .x(11, x2)
      .y(21, y2)
      .result();
}

Status draw_styled_rectangle(DxfWriter& w, float x1, float y1, float x2, float y2, std::string_view layer,
                             std::int32_t colour, std::string_view line_type) {
  return DxfSequence(w)
      .then(draw_styled_line, x1, y1, x2, y1, layer, colour, line_type)
      .then(draw_styled_line, x2, y1, x2, y2, layer, colour, line_type)
      .then(draw_styled_line, x2, y2, x1, y2, layer, colour, line_type)
      .then(draw_styled_line, x1, y2, x1, y1, layer, colour, line_type)
      .result();
}

Status draw_text(DxfWriter& w, std::string_view text, float x, float x2, float y, float y2, float height,
                 std::int32_t justification, std::string_view layer) {
  // Leading blanks are kept here and still shift the visible text, unlike in the fitted variants.
  return DxfSequence(w)
      .then(text_start, layer, x, y, height)
      .text(1, up_to_last_non_blank(text))
      .then(text_alignment, justification, x2, y2)
      .result();
}

Status draw_vertical_text(DxfWriter& w, std::string_view text, float x, float y, float height, std::string_view layer) {
  // Group 50 turns the text by 90 degrees so that it reads upwards from x, y. No alignment groups
  // follow, so it is left-justified.
  return DxfSequence(w)
      .then(text_start, layer, x, y, height)
      .text(1, up_to_last_non_blank(text))
      .real(50, 90.0f)
      .result();
}

Status draw_left_text(DxfWriter& w, std::string_view text, float x, float y, float height,
                      std::string_view layer) {
  return draw_text(w, text, x, x, y, y, height, kLeft, layer);
}

Status draw_text_fitted_right(DxfWriter& w, std::string_view text, float xa, float xb, float y, float y2,
                              float height, std::int32_t justification, std::string_view layer) {
  // Blanks are cut before the fit because every byte counts towards the width: two digits between
  // four blanks at height 2 measure 4 units, not 12.
  std::string_view t = up_to_last_non_blank(without_leading_blanks(text));
  return fitted_text(w, t, fit_right(t, xa, xb, height), xb, y, y2, height, justification, layer);
}

Status draw_text_fitted_centred(DxfWriter& w, std::string_view text, float xa, float xb, float y, float y2,
                                float height, std::int32_t justification, std::string_view layer) {
  std::string_view t = up_to_last_non_blank(without_leading_blanks(text));
  return fitted_text(w, t, fit_centred(t, xa, xb, height), xb, y, y2, height, justification, layer);
}

Status draw_number(DxfWriter& w, float value, float x, float x2, float y, float y2, std::int32_t justification,
                   std::string_view layer, LargeNumbers large) {
  NumberLabel label = number_label(value, large);
  return draw_text(w, label.view(), x, x2, y, y2, kNumberHeight, justification, layer);
}

Status draw_number_fitted_right(DxfWriter& w, float value, float xa, float xb, float y, float y2,
                                std::int32_t justification, std::string_view layer, LargeNumbers large) {
  NumberLabel label = number_label(value, large);
  return draw_text_fitted_right(w, label.view(), xa, xb, y, y2, kNumberHeight, justification, layer);
}

Status draw_number_fitted_centred(DxfWriter& w, float value, float xa, float xb, float y, float y2,
                                  std::int32_t justification, std::string_view layer, LargeNumbers large) {
  NumberLabel label = number_label(value, large);
  return draw_text_fitted_centred(w, label.view(), xa, xb, y, y2, kNumberHeight, justification, layer);
}

Status draw_insert(DxfWriter& w, std::string_view block, std::string_view layer, float x, float y) {
  return DxfSequence(w).text(0, "INSERT").text(2, block).text(8, layer).x(10, x).y(20, y).result();
}

// Must come last, with a section still open, since ENDSEC closes that section and readers stop at
// EOF.
Status write_drawing_end(DxfWriter& w) {
  return DxfSequence(w).text(0, "ENDSEC").text(0, "EOF").result();
}

}  // namespace vrk
