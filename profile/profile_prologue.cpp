#include "profile/profile_prologue.h"

#include "dxf/primitives.h"

namespace vrk {
namespace {

struct LineType {
  std::string_view name;
  std::string_view description;
  std::int32_t elements;
  float pattern_length;
  float lengths[3];
};

constexpr LineType kLineTypes[] = {
    {"CONTINUOUS", "Solid line", 0, 0.0f, {}},
    {"DASHED", "Long dashes", 2, 4.0f, {2.5f, -1.5f}},
    {"DASHED1", "Short dashes", 2, 3.0f, {1.5f, -1.5f}},
    {"DOT", "Dotted", 3, 1.0f, {-0.5f, 0.0f, -0.5f}},
};

struct Layer {
  std::string_view name;
  std::int32_t colour;  // negative: the layer is off when the drawing opens
  std::string_view line_type;
};

constexpr Layer kLayers[] = {
    {"HAT", 1, "CONTINUOUS"}, {"DL", 7, "CONTINUOUS"},  {"DLA", -7, "CONTINUOUS"}, {"BOR", 7, "CONTINUOUS"},
    {"GRI", 7, "DASHED"},     {"FAC", 3, "CONTINUOUS"}, {"FAC2", -3, "CONTINUOUS"}, {"FAC1", 1, "CONTINUOUS"},
};

void write_line_type(DxfSequence& s, const LineType& t) {
  s.text(0, "LTYPE").text(2, t.name);
  // DOT is written with its description before its flags, unlike the other
  // line types: drawings compared byte for byte keep that order.
  if (t.name == "DOT") {
    s.text(3, t.description).int32(70, 0);
  } else {
    s.int32(70, 0).text(3, t.description);
  }
  s.int32(72, 65).int32(73, t.elements).real(40, t.pattern_length);
  for (std::int32_t i = 0; i < t.elements; ++i) s.real(49, t.lengths[i]);
}

}  // namespace

Status write_profile_prologue(DxfWriter& w, float xmin, float ymin, float xmax, float ymax) {
  if (failed(dxf_begin_file(w))) return Status::failed;
  DxfSequence s(w);
  s.text(0, "SECTION").text(2, "HEADER");
  s.text(9, "$LIMMIN").real(10, xmin).real(20, ymin);
  s.text(9, "$LIMMAX").real(10, xmax).real(20, ymax);
  s.text(9, "$EXTMAX").real(10, xmax).real(20, ymax);
  s.text(9, "$EXTMIN").real(10, xmin).real(20, ymin);
  s.text(0, "ENDSEC");

  s.text(0, "SECTION").text(2, "TABLES");
  // The table headers announce 12 line types and 14 layers, as the
  // drawings have always done; readers count the entries themselves.
  s.text(0, "TABLE").text(2, "LTYPE").int32(70, 12);
  for (const LineType& t : kLineTypes) write_line_type(s, t);
  s.text(0, "ENDTAB");

  s.text(0, "TABLE").text(2, "LAYER").int32(70, 14);
  for (const Layer& l : kLayers) s.text(0, "LAYER").text(2, l.name).int32(70, 14).int32(62, l.colour).text(6, l.line_type);
  s.text(0, "ENDTAB");

  s.text(0, "TABLE").text(2, "STYLE");
  s.text(0, "STYLE").text(2, "STANDARD").int32(70, 2).real(40, 0.0f).real(41, 1.0f).real(50, 0.0f).int32(71, 0);
  s.real(42, 0.402121f).text(3, "russ");
  s.text(0, "ENDTAB");
  s.text(0, "ENDSEC");

  s.text(0, "SECTION").text(2, "BLOCKS").text(0, "ENDSEC");
  s.text(0, "SECTION").text(2, "ENTITIES");
  return s.result();
}

Status begin_profile_drawing(DxfWriter& w, DrawingSettings& settings, float map_left, float map_right, float map_bottom,
                             float map_top) {
  settings.map_left = map_left;
  settings.map_right = map_right;
  settings.map_bottom = map_bottom;
  settings.map_top = map_top;
  // Room for the axis texts on the left, for the legend on the right; a
  // short profile still gets a sheet 250 mm wide.
  settings.sheet_left = map_left - 28.0f;
  settings.sheet_right = map_right + 125.0f;
  if (map_right + 125.0f - map_left < 250.0f) settings.sheet_right = map_left + 250.0f;
  // A low plot area gets a sheet 50 mm deeper below it.
  settings.sheet_bottom = map_bottom - 27.0f;
  if (map_top - map_bottom < 60.0f) settings.sheet_bottom = map_bottom - 77.0f;
  settings.sheet_top = map_top + 45.0f;

  if (failed(write_profile_prologue(w, settings.sheet_left, settings.sheet_bottom - 5.0f, settings.sheet_right,
                                    settings.sheet_top)))
    return Status::failed;
  return draw_rectangle(w, settings.sheet_left, settings.sheet_bottom, settings.sheet_right, settings.sheet_top,
                        "BOR");
}

}  // namespace vrk
