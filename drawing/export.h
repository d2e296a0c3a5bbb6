#pragma once
// What every export of vrkacad receives from dispatch_export and gives
// back.  The export asks its own drawing parameters, writes the whole
// drawing through `dxf` and leaves both files open: dispatch_export closes
// them, and deletes the output when the export fails.

#include <cstdint>

#include "drawing/drawing_settings.h"
#include "dxf/group_writer.h"
#include "results/result_header.h"

namespace vrk {

struct Screen;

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
