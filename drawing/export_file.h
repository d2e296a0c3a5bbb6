#pragma once
// One export from a result file to a drawing file, shared by both front
// ends: opens the result (read-only), creates the drawing under a unique
// name beside the output (a symbolic link as the output leads to its
// target), reads the header, asks the question of its form and kind, draws
// and closes both; the complete drawing takes the output's name in one
// rename.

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

// One row of the export table: the export of one result form and one
// group of drawing kinds, its question and its drawing.
struct ExportRow {
  ResultForm form;
  bool profile;  // drawing kinds 0, 2, 5, 6; else 1, 3, 4
  ExportQuestion ask;
  DrawFunction draw;
};

// The export of a drawing kind of a form; nullptr for a kind outside 0..6.
const ExportRow* find_export(std::span<const ExportRow> table, ResultForm form, DrawingKind kind);

// A result whose geometry or class bounds are not numbers cannot be drawn.
bool header_is_sound(const ResultHeader& h);

// The front end's answer to the question of an export: vrkacad shows the
// form, vrkexport gives its options.  Fills the answers (and the drawing
// settings the map forms fill) for the result of `header`; Status::failed
// when the question was left (the export is cancelled).
class ExportAsker {
 public:
  [[nodiscard]] virtual Status ask(ExportQuestion question, const ResultHeader& header, DrawingSettings& settings,
                                   ExportAnswers& answers) = 0;

 protected:
  ~ExportAsker() = default;
};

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

// What one export from file to file is handed beside the two names.
struct ExportPlace {
  FileSystem& files;
  const OutputTarget& target;
  DrawingSettings& settings;
  std::span<const ExportRow> exports;
  ExportAsker& asker;
  // Where the export keeps its scratch file; empty: the current directory.
  std::string scratch_directory{};
  ExportProgress* progress = nullptr;
  DrawingFileWatcher* watcher = nullptr;
  // The files the program reads beside the result and its model data file.
  std::vector<ReadFile> also_read{};
  // Receives the size of the drawing kept, taken from the file itself before
  // it takes its name (nullptr: not asked).
  std::uint64_t* drawing_size = nullptr;
};

// The export of `result_path` (of `form`) to `output_path`, both as the
// disk knows them.  Nothing is written under the output's name, and an
// earlier file of that name stays as it was, when the result cannot be
// opened or its header read, the output is a link to nothing or a file a
// drawing cannot replace, the earlier file is one the export reads (the
// result, its model data file as the export finds it, or one of also_read:
// the same file as the kernel resolves both names; output_is_input), the
// result's kind cannot be drawn or its header holds a value that is not a
// number, the question is left, the drawing fails, the drawing's last
// bytes cannot be written, the file cannot be synced, closed or renamed,
// or the earlier file's permissions cannot be given to the drawing
// (mode_not_kept).  The report says which, with the system's cause;
// Status::ok when the drawing was kept and its name is on the disk.  A
// directory that cannot be synced after the rename is a failure too
// (directory_unsynced): the name then holds the complete drawing (the
// earlier file is gone with the rename, so the drawing stays), but a power
// loss may still take the name back.
ExportReport export_file(ExportPlace& place, const std::string& result_path, const std::string& output_path,
                         ResultForm form);

}  // namespace vrk
