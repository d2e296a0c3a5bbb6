#include "drawing/export_file.h"

#include <algorithm>
#include <cmath>

#include "base/critical_error.h"
#include "dxf/byte_sink.h"
#include "screen/screen.h"

namespace vrk {

ExportFunction find_export(std::span<const ExportRow> table, ResultForm form, DrawingKind kind) {
  if (!is_profile_kind(kind) && !is_map_kind(kind)) return nullptr;
  for (const ExportRow& row : table) {
    if (row.form == form && row.profile == is_profile_kind(kind)) return row.run;
  }
  return nullptr;
}

bool header_is_sound(const ResultHeader& h) {
  for (float v : {h.col_step, h.row_step, h.azimuth, h.data_band, h.origin_x, h.origin_y, h.origin_z, h.grid_width,
                  h.grid_height})
    if (!std::isfinite(v)) return false;
  for (const ClassBreaks& set : h.class_sets) {
    const int n = std::clamp<int>(set.count, 0, static_cast<int>(set.bounds.size()));
    for (int i = 0; i < n; ++i)
      if (!std::isfinite(set.bounds[static_cast<std::size_t>(i)])) return false;
  }
  return true;
}

namespace {

// The directory part of a path, "" for a name in the current directory.
std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The drawing is written under a unique name beside the file it is to
// become and takes that file's name in one rename only when it is
// complete: a cancel, a failure or a signal never leaves half a drawing
// under the output's name, and never removes an earlier file of that name.
struct DrawingFile {
  std::string target;     // the file the drawing becomes (a link followed)
  std::string directory;  // where both names stand
  std::string temporary;
  FileHandle handle;
  bool earlier = false;  // an earlier file of that name was there at the start
};

// A drawing that is not kept: its temporary file goes.
void discard(FileSystem& files, DrawingFile& d) {
  if (d.handle.is_open()) (void)files.close(d.handle);
  d.handle = FileHandle{};
  (void)files.remove(d.temporary);
  forget_unfinished_files();
}

// How far keeping the drawing came.
enum class Kept {
  no,         // the output's name holds what it held; the temporary is left
  mode_lost,  // the same: the earlier file's permissions could not be had
  unsynced,   // the name holds the drawing, its directory not synced
  yes,
};

// The complete drawing on the disk under its name: flushed to the disk
// before the rename, the rename itself after it, so that a power loss
// leaves the earlier file or the new drawing, never an empty name.  An
// earlier file keeps who may read and write it: a drawing that cannot be
// given its permissions does not take its place (it would open the file to
// whom the earlier one was closed).
Kept keep(FileSystem& files, DrawingFile& d, DrawingFileWatcher* watcher) {
  Status s = files.sync(d.handle);
  if (failed(files.close(d.handle))) s = Status::failed;
  d.handle = FileHandle{};
  if (failed(s)) return Kept::no;
  if ((d.earlier || files.exists(d.target)) && failed(files.copy_mode(d.target, d.temporary))) return Kept::mode_lost;
  if (failed(files.replace(d.temporary, d.target))) return Kept::no;
  forget_unfinished_files();
  if (watcher != nullptr) watcher->in_place();
  return failed(files.sync_directory(d.directory)) ? Kept::unsynced : Kept::yes;
}

}  // namespace

bool export_file(ExportPlace& place, const ExportRequest& request) {
  Screen& s = place.screen;
  FileSystem& files = place.files;

  FileHandle result;
  if (failed(files.open(request.result_path, OpenMode::read, result))) {
    io_error_box(s);
    return false;
  }
  DrawingFile drawing;
  if (failed(files.resolve(request.output_path, drawing.target))) {
    // A link that leads nowhere: no file is made where it points.
    (void)files.close(result);
    error_box(s, "The output is a link", "to a file that does not exist");
    return false;
  }
  // An earlier file of that name must be one a drawing can take the place
  // of: a directory, a FIFO or a device is refused before anything is
  // written, as it was when the output was opened in place.
  if (files.exists(drawing.target)) {
    FileHandle earlier;
    if (failed(files.open(drawing.target, OpenMode::read, earlier))) {
      (void)files.close(result);
      io_error_box(s);
      return false;
    }
    (void)files.close(earlier);
    drawing.earlier = true;
  }
  drawing.directory = directory_of(drawing.target);
  bool made = false;
  {
    // The temporary's name comes with its making: no signal between that
    // and its note (the threads of a drawing start only later).
    HeldTerminationSignals held;
    made = !failed(files.create_unique(drawing.directory, drawing.temporary, drawing.handle));
    if (made) note_unfinished_file(0, drawing.temporary.c_str());
    if (made && request.watcher != nullptr) request.watcher->temporary_made(drawing.temporary, drawing.target);
  }
  if (!made) {
    (void)files.close(result);
    io_error_box(s);
    return false;
  }

  ResultHeader header;
  if (failed(read_result_header(files, result, request.result_form, header))) {
    discard(files, drawing);
    (void)files.close(result);
    io_error_box(s);
    return false;
  }
  const ExportFunction run = find_export(place.exports, request.result_form, header.drawing_kind);
  if (run == nullptr || !header_is_sound(header)) {
    discard(files, drawing);
    (void)files.close(result);
    if (run == nullptr) {
      error_box(s, "Drawing kind " + std::to_string(header.drawing_kind), "cannot be drawn");
    } else {
      damaged_result_box(s);
    }
    return false;
  }

  Status outcome = Status::failed;
  bool written = false;
  {
    FileSink sink(files, drawing.handle);
    DxfWriter writer{sink, place.target};
    ExportContext context{s,       files,          writer, place.settings, header, result, request.answers,
                          request.scratch_directory, request.progress};
    outcome = run(context);
    // What the sink still holds reaches the file only now; a refusal here
    // is a failed write of the drawing all the same.
    written = !failed(outcome) && !failed(sink.finish());
  }
  (void)files.close(result);
  const Kept kept = written ? keep(files, drawing, request.watcher) : Kept::no;
  if (kept == Kept::yes) return true;
  if (kept == Kept::unsynced) {
    error_box(s, "Directory sync failed !", "A power loss may lose the drawing");
    return false;
  }
  discard(files, drawing);
  if (kept == Kept::mode_lost) {
    error_box(s, "Cannot keep the permissions", "of the earlier file !");
  } else if (!failed(outcome)) {
    write_error_box(s);
  }
  return false;
}

}  // namespace vrk
