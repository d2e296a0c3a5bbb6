// The exports of vrkacad, one row per result form and group of drawing
// kinds.
#include <array>

#include "blockmap/block_map.h"
#include "contour/map_parameters.h"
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

ExportOutcome export_block_map_drawing(ExportContext& c) {
  ScreenMapForm form(c.screen);
  return export_block_map(c.dxf, c.files, c.screen, c.header, c.result, c.settings, form);
}

// A drawing this build cannot make yet: said so, and nothing is kept.
ExportOutcome export_not_available(ExportContext& c) {
  warning_box(c.screen, "This kind of drawing", "cannot be exported yet");
  return kDeleteDrawing;
}

constexpr std::array kExports = {
    ExportRow{ResultForm::block_result, true, export_not_available},   // block profile
    ExportRow{ResultForm::point_result, true, export_not_available},   // point profile
    ExportRow{ResultForm::block_result, false, export_block_map_drawing},
    ExportRow{ResultForm::point_result, false, export_not_available},  // contour map
};

}  // namespace

std::span<const ExportRow> export_table() { return kExports; }

}  // namespace vrk
