#pragma once
// The main program of vrkacad: start-up, the loop of file selection and
// export, and the dispatcher that opens the two files of one export, reads
// the result header and hands them to the export of that kind of drawing.

#include <span>
#include <string_view>

#include "drawing/drawing_settings.h"
#include "dxf/group_writer.h"
#include "screen/console.h"
#include "base/file_system.h"
#include "screen/screen.h"
#include "drawing/export.h"
#include "shell/result_selection.h"

namespace vrk {

// One row of the export table: the export of one result form and one
// group of drawing kinds.
struct ExportRow {
  ResultForm form;
  bool profile;  // drawing kinds 0, 2, 5, 6; else 1, 3, 4
  ExportFunction run;
};

// The four exports of vrkacad.
std::span<const ExportRow> export_table();

// The export of a drawing kind of a form; nullptr for a kind outside 0..6.
ExportFunction find_export(std::span<const ExportRow> table, ResultForm form, DrawingKind kind);

// The records shared for the whole run.
struct ExportShell {
  Screen& screen;
  FileSystem& files;
  OutputTarget target;
  DrawingSettings settings;
  std::span<const ExportRow> exports = export_table();
};

// One export: opens the result (read-only), creates the drawing under a
// unique name beside the output (a symbolic link as the output leads to
// its target), reads the header, runs the export and closes both.  The
// complete drawing takes the output's name in one rename, and only then is
// the export's help page shown.  Nothing is written under the output's name,
// and an earlier file of that name stays as it was, when the header cannot
// be read, the result's kind cannot be drawn or its header holds a value
// that is not a number (each with its message box), when the export returns
// 1, and when the drawing's last bytes cannot be written, the file cannot
// be closed or renamed ("Write error !").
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
