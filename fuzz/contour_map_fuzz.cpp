// A point result drawn as a contour map or cross-section with fixed drawing
// parameters (the contour frequency from the input's length), through
// "isol.tmp" on the memory file system, which must be closed afterwards.

#include "contour/contour_map.h"
#include "drawing/map_parameters.h"
#include "fuzz/drawing_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vrk::fuzz::run_drawing(data, size, vrk::ResultForm::point_result,
                         [size](vrk::ExportContext& c, std::int32_t choice) {
                           vrk::MapFormAnswer answer;
                           answer.variable_choice = choice;
                           answer.title.assign("Fuzzed contours");
                           answer.contour_density = static_cast<std::int32_t>(1 + size % 7);
                           return vrk::draw_contour_map(c, answer);
                         });
  return 0;
}
