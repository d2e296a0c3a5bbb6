#pragma once
// The main program of vrkacad: start-up, the loop of file selection and
// export, and the dispatcher that opens the two files of one export, reads
// the result header and hands them to the export of that kind of drawing.

#include <span>
#include <string_view>
#include <vector>

#include "drawing/drawing_settings.h"
#include "dxf/group_writer.h"
#include "screen/console.h"
#include "base/file_system.h"
#include "screen/screen.h"
#include "drawing/export.h"
#include "drawing/export_file.h"
#include "exports/export_table.h"
#include "shell/result_selection.h"

namespace vrk {

// The records shared for the whole run.
struct ExportShell {
  Screen& screen;
  FileSystem& files;
  OutputTarget target;
  DrawingSettings settings;
  std::span<const ExportRow> exports = export_table();
  // The answers to the exports' questions; null: the forms ask them.
  ExportAsker* asker = nullptr;
  // The program's own files (help, configuration): no drawing takes the
  // place of one of them.
  std::vector<ReadFile> program_files = {};
};

// One export of the chosen files (export_file) with the forms and the
// progress windows; its report told in message boxes.  The complete
// drawing takes the output's name in one rename, and only then are the
// completion signal given and the export's help page shown.
void dispatch_export(ExportShell& shell, const ExportChoice& choice);

// The main program on a console: critical-error handler, configuration
// and help from `program_directory`, text mode; the loop until the user
// leaves the file list; the screen left blank grey on black with the
// underline cursor at the top left.
void run_export_loop(Screen& s, FileSystem& files, std::string_view program_directory,
                     std::span<const ExportRow> exports = export_table());

// vrkacad itself: run_export_loop with the directory of the running program.
int run_vrkacad(Console& console, FileSystem& files);

}  // namespace vrk
