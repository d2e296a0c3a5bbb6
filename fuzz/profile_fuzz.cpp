// A result drawn as a profile with fixed parameters: block results as bars,
// point results as the banded line.

#include <optional>

#include "fuzz/drawing_harness.h"
#include "profile/profile_export.h"
#include "profile/profile_parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vrk::ResultForm form = size >= 4 && data[3] == 'P' ? vrk::ResultForm::point_result
                                                           : vrk::ResultForm::block_result;
  vrk::fuzz::run_drawing(data, size, form, [form](vrk::ExportContext& c, std::int32_t choice) {
    vrk::ProfileParameters p;
    p.variable_choice = choice;
    p.title.assign("Fuzzed profile");
    p.units_per_mm = 2;
    p.vert_units_per_mm = 5;
    p.scale_text.assign("  Scale 1 : 2000");
    p.arrow_text_1.assign("W");
    p.arrow_text_2.assign("E");
    return form == vrk::ResultForm::point_result ? vrk::draw_point_profile(c, p) : vrk::draw_block_profile(c, p);
  });
  return 0;
}
