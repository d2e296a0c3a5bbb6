// A result file drawn as a block map or cross-section with fixed drawing
// parameters, the model data points of a small fixed model overlaid: the
// drawing either completes into well-formed groups or fails; it never
// writes after a failure.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "blockmap/block_map.h"
#include "dxf/byte_sink.h"
#include "fuzz/fuzz_support.h"
#include "screen/scripted_console.h"
#include "shell/result_header.h"
#include "tests/support/dxf_groups.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/model_file_writer.h"

namespace {

using vrk::kOk;

// Grids beyond this many cells only cost time, not new paths.
constexpr long kMaxCells = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vrk::test::MemoryFileSystem files;
  files.put("R.KRG", data, size);
  vrk::FileHandle h;
  VRK_FUZZ_CHECK(files.open("R.KRG", vrk::OpenMode::read, h) == kOk);
  std::optional<vrk::ResultForm> form;
  vrk::ResultHeader header;
  if (vrk::read_result_form(files, h, form) != kOk || !form || files.seek(h, 0) != kOk ||
      vrk::read_result_header(files, h, *form, header) != kOk ||
      static_cast<long>(header.ncols) * header.nrows > kMaxCells) {
    (void)files.close(h);
    return 0;
  }
  static const std::vector<unsigned char> model = vrk::test::model_file_bytes(vrk::test::simple_model(3, 1, 4));
  if (!header.model_file.is_blank()) files.put(header.model_file.trimmed(), vrk::fuzz::Bytes(model.begin(), model.end()));

  vrk::ScriptedConsole console;
  vrk::Screen screen(console);
  vrk::MemorySink sink;
  vrk::OutputTarget target{size % 2 == 1, size % 3 == 1};
  vrk::DxfWriter w{sink, target};
  vrk::DrawingSettings settings;
  settings.units_per_mm = 1;
  settings.vert_units_per_mm = 1;
  settings.scale_text.assign("  Scale 1 : 1000");
  settings.arrow_text_1.assign("North");
  vrk::MapChoice choice{static_cast<std::int32_t>(1 + size % 5), vrk::FixedText<60>("Fuzzed map"),
                        vrk::FixedText<60>()};
  const int outcome = vrk::draw_block_map(w, files, screen, header, h, choice, settings);
  VRK_FUZZ_CHECK(outcome == 0 || outcome == 1);
  VRK_FUZZ_CHECK(sink.writes_after_refusal() == 0);
  if (outcome == 0) VRK_FUZZ_CHECK(vrk::test::decode_dxf(sink.bytes()).ok);
  VRK_FUZZ_CHECK(files.close(h) == kOk);
  VRK_FUZZ_CHECK(files.open_handles() == 0);
  return 0;
}
