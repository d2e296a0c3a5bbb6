#pragma once
// The fixed sections of profile drawings (docs/formats.md, "Sections, in
// this order"): HEADER, the tables of dxf/tables.h with the line types and
// layers of profiles, an empty BLOCKS section.

#include "drawing/drawing_settings.h"
#include "dxf/group_writer.h"

namespace vrk {

// Lays the sheet out around the plot area, writes HEADER, TABLES and an
// empty BLOCKS section, opens ENTITIES and draws the sheet border.  Fills
// the eight sheet and map fields of `settings` (the block profile passes the
// shared record, the point profile a copy of its own).
[[nodiscard]] Status begin_profile_drawing(DxfWriter& w, DrawingSettings& settings, float map_left, float map_right,
                                           float map_bottom, float map_top);
// Everything from the file start to the opening of ENTITIES.
[[nodiscard]] Status write_profile_prologue(DxfWriter& w, float xmin, float ymin, float xmax, float ymax);

}  // namespace vrk
