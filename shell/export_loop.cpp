#include "shell/export_loop.h"

#include <string>

#include "dxf/byte_sink.h"
#include "screen/critical_error.h"
#include "screen/help_viewer.h"
#include "shell/configuration.h"

namespace vrk {

ExportFunction find_export(std::span<const ExportRow> table, ResultForm form, DrawingKind kind) {
  if (!is_profile_kind(kind) && !is_map_kind(kind)) return nullptr;
  for (const ExportRow& row : table) {
    if (row.form == form && row.profile == is_profile_kind(kind)) return row.run;
  }
  return nullptr;
}

void dispatch_export(ExportShell& shell, const ExportChoice& choice) {
  Screen& s = shell.screen;
  FileSystem& files = shell.files;
  const std::string output(file_name_on_disk(choice.output_path.trimmed()));

  FileHandle result;
  if (files.open(file_name_on_disk(choice.result_name.trimmed()), OpenMode::read, result) != kOk) {
    io_error_box(s);
    return;
  }
  FileHandle dxf;
  if (files.open(output, OpenMode::create, dxf) != kOk) {
    (void)files.close(result);
    io_error_box(s);
    return;
  }
  ResultHeader header;
  if (read_result_header(files, result, choice.result_form, header) != kOk) {
    (void)files.close(dxf);
    (void)files.remove(output);
    (void)files.close(result);
    io_error_box(s);
    return;
  }
  const ExportFunction run = find_export(shell.exports, choice.result_form, header.drawing_kind);
  if (run == nullptr) {
    (void)files.close(result);
    (void)files.close(dxf);
    return;
  }

  ExportOutcome outcome = kDeleteDrawing;
  bool written = false;
  {
    FileSink sink(files, dxf);
    DxfWriter writer{sink, shell.target};
    ExportContext context{s, files, writer, shell.settings, header, result};
    outcome = run(context);
    // What the sink still holds reaches the file only now; a refusal here
    // is a failed write of the drawing all the same.
    written = outcome != kDeleteDrawing && sink.flush() == kOk;
  }
  (void)files.close(result);
  if (files.close(dxf) != kOk) written = false;
  if (!written) {
    if (outcome != kDeleteDrawing) write_error_box(s);
    (void)files.remove(output);
  }
}

void run_export_loop(Screen& s, FileSystem& files, std::string_view program_directory,
                     std::span<const ExportRow> exports) {
  install_critical_error_handler();
  Configuration configuration;
  read_configuration(files, program_directory, configuration);
  s.sound_on = configuration.sound_on();
  HelpState help;
  init_help(s, help, files, program_directory, "vrkacad");
  // The colour text mode: a blank screen.
  set_colors(s, 7, 0);
  clear_rows(s, 1, kScreenRows);

  ExportShell shell{s, files, OutputTarget{}, DrawingSettings{}, exports};
  for (;;) {
    cursor_off(s);
    ExportChoice choice;
    select_result_file(s, files, shell.target, choice);
    if (choice.stop_request != 0) break;
    dispatch_export(shell, choice);
  }

  set_cursor(s, 1, 1);
  clear_rows(s, 1, kScreenRows);
  s.cursor_shape = kCursorUnderline;
  set_colors(s, 7, 0);
  present(s);
  close_help(help);
}

int run_vrkacad(Console& console, FileSystem& files) {
  std::string directory;
  if (executable_directory(directory) != kOk) directory.clear();
  Screen screen(console);
  run_export_loop(screen, files, directory);
  return 0;
}

}  // namespace vrk
