#pragma once
// What every export of vrkacad receives from dispatch_export and gives
// back.  The export asks its own drawing parameters, writes the whole
// drawing through `dxf` and leaves both files open: dispatch_export closes
// them, and deletes the output when the export fails.

#include <cstdint>
#include <string>

#include "drawing/drawing_settings.h"
#include "dxf/group_writer.h"
#include "results/result_header.h"

namespace vrk {

struct Screen;
// The answers a front end gives instead of the forms (the batch program's
// options); vrkacad gives none and the exports ask their forms.
struct ExportAnswers;

// Told how far a long export has come (the contour levels traced), for a
// front end without the export's progress window.
class ExportProgress {
 public:
  virtual void steps_done(int done, int total) = 0;

 protected:
  ~ExportProgress() = default;
};

// An export answers Status::ok when the drawing is complete and the output
// file is kept, Status::failed when there is nothing to keep (the user
// cancelled the parameters, or a write failed).

struct ExportContext {
  Screen& screen;
  FileSystem& files;
  // The DXF output, open and empty, with the OutputTarget of this export.
  DxfWriter& dxf;
  // The shared drawing settings of the program (one instance for the run).
  DrawingSettings& settings;
  // The header already read; the result input positioned right after it.
  const ResultHeader& header;
  FileHandle result;
  // The answers to the forms, or null: the export asks its form.
  const ExportAnswers* answers = nullptr;
  // Where the export keeps its scratch file; empty: the current directory.
  std::string scratch_directory{};
  ExportProgress* progress = nullptr;
};

using ExportFunction = Status (*)(ExportContext& context);

// The end of every export once its entities are written: the end of the
// drawing, then the help page of the finished drawing (shown once the file
// is complete, by whoever closes it) and the completion signal.
// Status::failed when the end could not be written ("Write error !" shown).
[[nodiscard]] Status finish_drawing(ExportContext& context, std::int32_t help_topic);

// Shows "Write error !" / "Maybe, disk full": the drawing is not kept.
[[nodiscard]] Status after_write_error(Screen& screen);

}  // namespace vrk
