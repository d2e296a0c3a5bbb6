#pragma once
// One export from a result file to a drawing file, shared by both front
// ends: opens the result (read-only), creates the drawing under a unique
// name beside the output (a symbolic link as the output leads to its
// target), reads the header, runs the export of its form and kind and
// closes both; the complete drawing takes the output's name in one rename.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "drawing/drawing_settings.h"
#include "drawing/export.h"
#include "dxf/group_writer.h"
#include "base/file_system.h"
#include "results/result_header.h"

namespace vrk {

struct Screen;

// One row of an export table: the export of one result form and one
// group of drawing kinds.
struct ExportRow {
  ResultForm form;
  bool profile;  // drawing kinds 0, 2, 5, 6; else 1, 3, 4
  ExportFunction run;
};

// The export of a drawing kind of a form; nullptr for a kind outside 0..6.
ExportFunction find_export(std::span<const ExportRow> table, ResultForm form, DrawingKind kind);

// A result whose geometry or class bounds are not numbers cannot be drawn.
bool header_is_sound(const ResultHeader& h);

// A file the program reads beside the result and its model data file
// (vrkacad's help file and configuration): no drawing takes its place.
struct ReadFile {
  std::string what;  // "help file"
  std::string name;
};

// Told where the drawing's file stands as the export goes, for a front end
// that follows the export from another process (vrkexport's parent, which
// must report a drawing as written exactly when its name holds it, and
// remove what a killed export leaves).
class DrawingFileWatcher {
 public:
  // The temporary `temporary` is made (before a byte of the drawing is
  // written); it becomes `target` when complete.
  virtual void temporary_made(const std::string& temporary, const std::string& target) = 0;
  // The complete drawing holds the output's name: told right after the
  // rename, before anything else of the export can fail.
  virtual void in_place() = 0;

 protected:
  ~DrawingFileWatcher() = default;
};

// What one export is handed: both names as the disk knows them, and what
// reaches the export's context beside the files.
struct ExportRequest {
  std::string result_path;
  std::string output_path;
  ResultForm result_form = ResultForm::block_result;
  const ExportAnswers* answers = nullptr;
  std::string scratch_directory;
  ExportProgress* progress = nullptr;
  std::vector<ReadFile> also_read;
  // Receives the size of the drawing kept, taken from the file itself before
  // it takes its name (nullptr: not asked).
  std::uint64_t* drawing_size = nullptr;
  DrawingFileWatcher* watcher = nullptr;
};

// The run's records an export uses.
struct ExportPlace {
  Screen& screen;
  FileSystem& files;
  const OutputTarget& target;
  DrawingSettings& settings;
  std::span<const ExportRow> exports;
};

// The export of one request.  Nothing is written under the output's name,
// and an earlier file of that name stays as it was, when the earlier file is
// one the export reads (the result, its model data file as the export finds
// it, or one of also_read: the same file as the kernel resolves both names,
// a box naming both), when the header cannot be read, the result's kind
// cannot be drawn or its header holds a value that is not a number (each
// with its message box), when the export fails, when the drawing's last
// bytes cannot be written, the file cannot be closed or renamed ("Write
// error !"), and when the earlier file's permissions cannot be given to the
// drawing ("Cannot keep the permissions :" and the system's cause).  True
// when the drawing was kept and its name is on the disk.  A directory that
// cannot be synced after the rename is a failure too ("Directory sync
// failed !"): the name then holds the complete drawing (the earlier file is
// gone with the rename, so the drawing stays), but a power loss may still
// take the name back.
bool export_file(ExportPlace& place, const ExportRequest& request);

}  // namespace vrk
