#include "profile/profile_prologue.h"

#include "dxf/primitives.h"
#include "dxf/tables.h"

namespace vrk {
namespace {

// The third value is the pattern length, the sum of the elements without their signs: 2.5 + 1.5 =
// 4. A positive element is a dash, a negative one a gap, 0 a dot.
constexpr DxfLineType kLineTypes[] = {
    {"CONTINUOUS", "Solid line", 0.0f, 0, {}},
    {"DASHED", "Long dashes", 4.0f, 2, {2.5f, -1.5f}},
    {"DASHED1", "Short dashes", 3.0f, 2, {1.5f, -1.5f}},
    {"DOT", "Dotted", 1.0f, 3, {-0.5f, 0.0f, -0.5f}, LineTypeOrder::name_description_flags},
};

// A negative colour switches the layer off in DXF, so DLA and FAC2 start hidden.
constexpr DxfLayer kLayers[] = {
    {"HAT", 1, "CONTINUOUS"}, {"DL", 7, "CONTINUOUS"},  {"DLA", -7, "CONTINUOUS"}, {"BOR", 7, "CONTINUOUS"},
    {"GRI", 7, "DASHED"},     {"FAC", 3, "CONTINUOUS"}, {"FAC2", -3, "CONTINUOUS"}, {"FAC1", 1, "CONTINUOUS"},
};

}  // namespace

Status write_profile_prologue(DxfWriter& w, float xmin, float ymin, float xmax, float ymax) {
  DxfSequence s(w);
  s.then(dxf_begin_file);
  s.then([&](DxfWriter& to) { return write_header_section(to, xmin, ymin, xmax, ymax); });
  s.then([](DxfWriter& to) { return write_tables_section(to, kLineTypes, kLayers); });
  s.text(0, "SECTION").text(2, "BLOCKS").text(0, "ENDSEC");
  s.text(0, "SECTION").text(2, "ENTITIES");
  return s.result();
}

Status begin_profile_drawing(DxfWriter& w, DrawingSettings& settings, float map_left, float map_right, float map_bottom,
                             float map_top) {
  use_model_units(w, settings.units_per_mm, settings.vert_units_per_mm);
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
