// The exports of vrkacad, one row per result form and group of drawing
// kinds.
#include <array>

#include "blockmap/block_map.h"
#include "contour/contour_map.h"
#include "drawing/map_parameters.h"
#include "profile/profile_export.h"
#include "shell/export_loop.h"

namespace vrk {
namespace {

// The block map export asks its parameters through this form: the map or
// cross-section form of the screen, without the contour density field.
class ScreenMapForm final : public MapParameterForm {
 public:
  explicit ScreenMapForm(Screen& s) : screen_(s) {}
  MapChoice ask(const ResultHeader& header, DrawingSettings& settings) override {
    MapFormAnswer answer;
    MapChoice choice;
    choice.variable_choice = ask_grid_parameters(screen_, header, settings, answer);
    choice.title = answer.title;
    choice.subtitle = answer.subtitle;
    return choice;
  }

 private:
  Screen& screen_;
};

Status export_block_map_drawing(ExportContext& c) {
  ScreenMapForm form(c.screen);
  return export_block_map(c.dxf, c.files, c.screen, c.header, c.result, c.settings, form);
}

constexpr std::array kExports = {
    ExportRow{ResultForm::block_result, true, export_block_profile},
    ExportRow{ResultForm::point_result, true, export_point_profile},
    ExportRow{ResultForm::block_result, false, export_block_map_drawing},
    ExportRow{ResultForm::point_result, false, export_contour_map},
};

}  // namespace

std::span<const ExportRow> export_table() { return kExports; }

}  // namespace vrk
