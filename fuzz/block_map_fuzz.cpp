// A block result drawn as a block map or cross-section with fixed drawing
// parameters, the data points of a small fixed model overlaid.

#include "blockmap/block_map.h"
#include "fuzz/drawing_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vrk::fuzz::run_drawing(data, size, vrk::ResultForm::block_result, [](vrk::ExportContext& c, std::int32_t choice) {
    vrk::MapFormAnswer map{choice, vrk::FixedText<60>("Fuzzed map"), vrk::FixedText<60>()};
    return vrk::draw_block_map(c, map);
  });
  return 0;
}
