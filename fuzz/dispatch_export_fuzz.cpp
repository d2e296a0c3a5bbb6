// A result file exported by dispatch_export with the export table of
// vrkacad: the parameter form of the drawing kind takes its defaults from
// the header (Enter, and Esc to any size warning), then the drawing is written through
// the file sink.  Afterwards no file is open, and the output is a
// well-formed drawing or the earlier file of its name, as it was.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "fuzz/drawing_harness.h"
#include "screen/keyboard.h"
#include "screen/scripted_console.h"
#include "shell/export_loop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vrk::test::MemoryFileSystem files;
  files.put("R.KRG", data, size);
  {
    vrk::FileHandle h;
    VRK_FUZZ_CHECK(files.open("R.KRG", vrk::OpenMode::read, h) == vrk::Status::ok);
    std::optional<vrk::ResultForm> form;
    vrk::ResultHeader header;
    // As the drawing targets: small grids and sheets only.
    const bool small = vrk::read_result_form(files, h, form) == vrk::Status::ok && form &&
                       files.seek(h, 0) == vrk::Status::ok &&
                       vrk::read_result_header(files, h, *form, header) == vrk::Status::ok &&
                       vrk::fuzz::small_drawing(header, vrk::is_profile_kind(header.drawing_kind));
    VRK_FUZZ_CHECK(files.close(h) == vrk::Status::ok);
    if (!small) return 0;
    static const std::vector<unsigned char> model = vrk::test::model_file_bytes(vrk::test::simple_model(3, 1, 4));
    if (!header.model_file.is_blank())
      files.put(header.model_file.trimmed(), vrk::fuzz::Bytes(model.begin(), model.end()));
  }

  // Enter takes the form's defaults; a size warning after it is declined
  // by the Esc of the empty script, and so is the form then.
  vrk::ScriptedConsole console;
  console.push(vrk::kKeyEnter);
  vrk::Screen screen(console);
  vrk::ExportShell shell{screen, files, vrk::OutputTarget{size % 2 == 1, false}, vrk::DrawingSettings{}};
  vrk::ExportChoice choice;
  choice.result_name.assign("R.KRG");
  choice.output_path.assign("OUT.DXF");
  choice.result_form = size >= 4 && data[3] == 'P' ? vrk::ResultForm::point_result : vrk::ResultForm::block_result;
  // The model data file the header names may be the output itself: a
  // drawing that is not made leaves that earlier file as it was.
  const auto earlier = files.contents("OUT.DXF");
  vrk::dispatch_export(shell, choice);
  VRK_FUZZ_CHECK(files.open_handles() == 0);
  if (const auto out = files.contents("OUT.DXF"); out && !out->empty() && out != earlier)
    VRK_FUZZ_CHECK(vrk::fuzz::well_formed_drawing(*out));
  return 0;
}
