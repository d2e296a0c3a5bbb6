#include "drawing/map_prologue.h"

#include <array>
#include <cmath>

#include "dxf/primitives.h"
#include "dxf/tables.h"

namespace vrk {
namespace {

// A negative colour number in a DXF layer entry means that the layer is switched off, so HAT1,
// DLA, ISO3 and FAC2 start hidden. Each line type named here must also be in the list of
// write_map_header_and_tables.
constexpr std::array<DxfLayer, 12> kLayers{{
    {"HAT", 1, "CONTINUOUS"},
    {"HAT1", -1, "CONTINUOUS"},
    {"DL", 7, "CONTINUOUS"},
    {"DLA", -7, "CONTINUOUS"},
    {"ISO3", -7, "CONTINUOUS"},
    {"ISON", 7, "CONTINUOUS"},
    {"BOR", 7, "CONTINUOUS"},
    {"GRI", 7, "DASHED"},
    {"FAC", 3, "CONTINUOUS"},
    {"FAC2", -3, "CONTINUOUS"},
    {"ISO1", 5, "CONTINUOUS"},
    {"ISO2", 5, "CONTINUOUS"},
}};

// Look of the hatch of class k (index k - 1); the cell blocks and the legend
// blocks of one class look alike.
struct Hatch {
  // Kinds a and b are the two alternating sorts of line that hatch_cell_lines draws.
  std::string_view type_a, type_b;
  std::int32_t colour_a, colour_b;
  std::int32_t cross_colour;  // 0: no crossing lines
};

// Classes 1 and 10 share their solid lines with 2 and 9 and differ from them by the crossing lines
// alone.
constexpr std::array<Hatch, 10> kHatches{{
    {"CONTINUOUS", "CONTINUOUS", 5, 5, 5},
    {"CONTINUOUS", "CONTINUOUS", 5, 5, 0},
    {"DASHDOT1", "DASHED21", 5, 5, 0},
    {"DASHED31", "DASHED31", 5, 2, 0},
    {"DASHED11", "DASHED21", 2, 5, 0},
    {"DASHED11", "DASHED21", 2, 1, 0},
    {"DASHED31", "DASHED31", 1, 2, 0},
    {"DASHDOT1", "DASHED21", 1, 1, 0},
    {"CONTINUOUS", "CONTINUOUS", 1, 1, 0},
    {"CONTINUOUS", "CONTINUOUS", 1, 1, 1},
}};

constexpr std::array<std::string_view, 10> kCellBlocks{"HAS01", "HAS02", "HAS03", "HAS04", "HAS05",
                                                       "HAS06", "HAS07", "HAS08", "HAS09", "HAS10"};
constexpr std::array<std::string_view, 10> kLegendBlocks{"HAS101", "HAS102", "HAS103", "HAS104", "HAS105",
                                                         "HAS106", "HAS107", "HAS108", "HAS109", "HAS110"};

// One hatch block of the cell W x H, drawn from its insertion point (0, 0).
Status write_hatch_block(DxfWriter& w, std::string_view name, const Hatch& h, float width, float height) {
  const float dx = width / 4;
  const float dy = height / 4;
  if (failed(DxfSequence(w).text(0, "BLOCK").text(2, name).int32(70, 2).x(10, 0.0f).y(20, 0.0f).result()))
    return Status::failed;
  if (failed(hatch_cell_lines(w, 0.0f, 0.0f, width, height, dx, dy, "0", h.type_a, h.type_b, h.colour_a, h.colour_b)))
    return Status::failed;
  if (h.cross_colour != 0) {
    // Seven lines parallel to the other diagonal make the crossed hatch of
    // the lowest and the highest class.
    const struct {
      float x1, y1, x2, y2;
    } cross[7] = {
        {0, height, width, 0},
        {dx, 0, 0, height - 3 * dy},
        {2 * dx, 0, 0, height - 2 * dy},
        {3 * dx, 0, 0, height - dy},
        {dx, height, width, height - 3 * dy},
        {2 * dx, height, width, height - 2 * dy},
        {3 * dx, height, width, height - dy},
    };
    for (const auto& c : cross) {
      if (failed(draw_styled_line(w, c.x1, c.y1, c.x2, c.y2, "0", h.cross_colour, "DASHED11"))) return Status::failed;
    }
  }
  return dxf_put_string(w, 0, "ENDBLK");
}

// The data-point symbol: three concentric circles.
Status write_point_symbol(DxfWriter& w) {
  DxfSequence s(w);
  s.text(0, "BLOCK").text(2, "PROBA").int32(70, 2).x(10, 0.0f).y(20, 0.0f);
  for (float radius : {0.4f, 0.3f, 0.2f}) {
    s.text(0, "CIRCLE").text(8, "0").x(10, 0.0f).y(20, 0.0f).size(40, radius);
  }
  return s.text(0, "ENDBLK").result();
}

}  // namespace

// k must be 1 to 10 and is not checked here. The same names serve for defining and for inserting a
// block, so both must come from this table.
std::string_view cell_hatch_block(int k) { return kCellBlocks[static_cast<std::size_t>(k - 1)]; }
std::string_view legend_hatch_block(int k) { return kLegendBlocks[static_cast<std::size_t>(k - 1)]; }

// The lines are parallel only if dx and dy are in the ratio of the cell's sides. In a 15 x 8 cell
// with dx = 3.75 and dy = 2 the second line goes from (3.75, 0) to (15, 6), with the diagonal's
// slope of 8 / 15.
Status hatch_cell_lines(DxfWriter& w, float x0, float y0, float x1, float y1, float dx, float dy,
                        std::string_view layer, std::string_view type_a, std::string_view type_b, std::int32_t colour_a,
                        std::int32_t colour_b) {
  const struct {
    float xa, ya, xb, yb;
    bool kind_a;
  } lines[7] = {
      {x0, y0, x1, y1, true},
      {x0 + dx, y0, x1, y1 - dy, false},
      {x0 + 2 * dx, y0, x1, y1 - 2 * dy, true},
      {x0 + 3 * dx, y0, x1, y1 - 3 * dy, false},
      {x0, y0 + dy, x1 - dx, y1, false},
      {x0, y0 + 2 * dy, x1 - 2 * dx, y1, true},
      {x0, y0 + 3 * dy, x1 - 3 * dx, y1, false},
  };
  for (const auto& l : lines) {
    if (failed(draw_styled_line(w, l.xa, l.ya, l.xb, l.yb, layer, l.kind_a ? colour_a : colour_b,
                                l.kind_a ? type_a : type_b)))
      return Status::failed;
  }
  return Status::ok;
}

Status write_map_header_and_tables(DxfWriter& w, float left, float bottom, float right, float top,
                                   float pattern_length) {
  const float l = pattern_length;
  // In a pattern a positive length is a dash, a negative one a gap and zero a dot. Most patterns
  // scale with l: at 4.25 DASHED21 has a dash of 1.0625 and a gap of 3.1875. DASHED keeps its
  // fixed 4 mm.
  const std::array<DxfLineType, 7> line_types{{
      {"CONTINUOUS", "Solid line", 0.0f, 0, {}},
      {"DASHED", "Long dashes", 4.0f, 2, {2.5f, -1.5f}},
      {"DASHED31", "Rare dashes", l, 2, {l / 2, -(l / 2)}},
      {"DASHED21", "Short dashes", l, 2, {l / 4, -(3 * l / 4)}},
      {"DASHED11", "Very long dashes", l, 2, {3 * l / 4, -(l / 4)}},
      {"DASHDOT1", "Dashdot line", l, 4, {l / 3, -(l / 3), 0.0f, -(l / 3)}},
      {"DOT1", "Dotted", l, 3, {-(l / 2), -(l / 2), -0.5f}, LineTypeOrder::flags_name_description},
  }};
  // BLOCKS is left open: the caller adds its blocks and must then write ENDSEC itself.
  return DxfSequence(w)
      .then(dxf_begin_file)
      .then([&](DxfWriter& to) { return write_header_section(to, left, bottom, right, top); })
      .then([&](DxfWriter& to) { return write_tables_section(to, line_types, kLayers); })
      .text(0, "SECTION")
      .text(2, "BLOCKS")
      .result();
}

Status write_map_prologue(DxfWriter& w, std::int32_t hatch_flag, float left, float bottom, float right, float top,
                          float cell_width, float cell_height) {
  if (failed(write_map_header_and_tables(w, left, bottom, right, top, kMapPatternLength))) return Status::failed;
  if (hatch_flag == 1) {
    for (int k = 10; k >= 1; --k) {
      if (failed(write_hatch_block(w, cell_hatch_block(k), kHatches[static_cast<std::size_t>(k - 1)], cell_width,
                                   cell_height)))
        return Status::failed;
    }
    // The legend blocks have a fixed size, so the legend looks the same whatever the grid cell
    // measures.
    for (int k = 10; k >= 1; --k) {
      if (failed(write_hatch_block(w, legend_hatch_block(k), kHatches[static_cast<std::size_t>(k - 1)],
                                   kLegendSwatchWidth, kLegendSwatchHeight)))
        return Status::failed;
    }
  }
  if (failed(write_point_symbol(w))) return Status::failed;
  // Closes BLOCKS and leaves ENTITIES open for the caller.
  return DxfSequence(w).text(0, "ENDSEC").text(0, "SECTION").text(2, "ENTITIES").result();
}

Status begin_map_drawing(DxfWriter& w, DrawingSettings& settings, std::int32_t hatch_flag, float cell_width,
                         float cell_height, float map_left, float map_bottom, float map_right, float map_top) {
  use_model_units(w, settings.units_per_mm, settings.vert_units_per_mm);
  const float h = std::fabs(map_top - map_bottom);
  settings.sheet_left = map_left - 28;
  settings.sheet_right = map_right + 125;
  if (settings.sheet_right - map_left < 250) settings.sheet_right = map_left + 250;
  // A low map keeps a sheet 188 mm high, room for the legend column.
  settings.sheet_bottom = h < 112 ? map_bottom - 14 - (112 - h) : map_bottom - 25;
  settings.sheet_top = map_top + 62;
  settings.map_left = map_left;
  settings.map_bottom = map_bottom;
  settings.map_right = map_right;
  settings.map_top = map_top;

  if (failed(write_map_prologue(w, hatch_flag, settings.sheet_left, settings.sheet_bottom - 7, settings.sheet_right,
                                settings.sheet_top, cell_width, cell_height)))
    return Status::failed;
  return draw_rectangle(w, settings.sheet_left, settings.sheet_bottom, settings.sheet_right, settings.sheet_top,
                        "BOR");
}

}  // namespace vrk
