#include "drawing/export_file.h"

#include <algorithm>
#include <cmath>

#include "base/critical_error.h"
#include "dxf/byte_sink.h"

namespace vrk {

const ExportRow* find_export(std::span<const ExportRow> table, ResultForm form, DrawingKind kind) {
  if (!is_profile_kind(kind) && !is_map_kind(kind)) return nullptr;
  for (const ExportRow& row : table) {
    if (row.form == form && row.profile == is_profile_kind(kind)) return &row;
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

// The complete drawing on the disk under its name: flushed to the disk
// before the rename, the rename itself after it, so that a power loss
// leaves the earlier file or the new drawing, never an empty name.  An
// earlier file keeps who may read and write it: a drawing that cannot be
// given its permissions does not take its place (it would open the file to
// whom the earlier one was closed).  Status::ok, or the failure with its
// cause: write_failed (a sync, close or rename: the name holds what it
// held), mode_not_kept (the same), directory_unsynced (the name holds the
// drawing, its directory is not synced).
[[nodiscard]] Status keep(FileSystem& files, DrawingFile& d, DrawingFileWatcher* watcher, ExportCause& cause) {
  cause = ExportCause::write_failed;
  const Status synced = files.sync(d.handle);
  const Status s = first_failure(synced, files.close(d.handle));
  d.handle = FileHandle{};
  if (failed(s)) return s;
  if (d.earlier || files.exists(d.target)) {
    if (const Status m = files.copy_mode(d.target, d.temporary); failed(m)) {
      cause = ExportCause::mode_not_kept;
      return m;
    }
  }
  if (const Status replaced = files.replace(d.temporary, d.target); failed(replaced)) return replaced;
  forget_unfinished_files();
  if (watcher != nullptr) watcher->in_place();
  if (const Status synced_directory = files.sync_directory(d.directory); failed(synced_directory)) {
    cause = ExportCause::directory_unsynced;
    return synced_directory;
  }
  return Status::ok;
}

}  // namespace

ExportReport export_file(ExportPlace& place, const std::string& result_path, const std::string& output_path,
                         ResultForm form) {
  FileSystem& files = place.files;

  FileHandle result;
  if (const Status s = files.open(result_path, OpenMode::read, result); failed(s))
    return export_failure(ExportCause::result_unopened, s);
  DrawingFile drawing;
  if (const Status s = files.resolve(output_path, drawing.target); failed(s)) {
    (void)files.close(result);
    // A link that leads nowhere: no file is made where it points.
    if (error_number(s) == kDanglingLink) return export_failure(ExportCause::dangling_link, s);
    return export_failure(ExportCause::output_refused, s, output_path);
  }
  // An earlier file of that name must be one a drawing can take the place
  // of: a directory, a FIFO or a device is refused before anything is
  // written, as it was when the output was opened in place.
  if (files.exists(drawing.target)) {
    FileHandle earlier;
    if (const Status s = files.open(drawing.target, OpenMode::read, earlier); failed(s)) {
      (void)files.close(result);
      return export_failure(ExportCause::output_refused, s, drawing.target);
    }
    (void)files.close(earlier);
    drawing.earlier = true;
  }
  drawing.directory = directory_of(drawing.target);
  Status made = Status::failed;
  {
    // The temporary's name comes with its making: no signal between that
    // and its note (the threads of a drawing start only later).
    HeldTerminationSignals held;
    made = files.create_unique(drawing.directory, drawing.temporary, drawing.handle);
    if (!failed(made)) note_unfinished_file(0, drawing.temporary.c_str());
    if (!failed(made) && place.watcher != nullptr) place.watcher->temporary_made(drawing.temporary, drawing.target);
  }
  if (failed(made)) {
    (void)files.close(result);
    return export_failure(ExportCause::output_refused, made, drawing.target);
  }

  ResultHeader header;
  const ExportRow* row = nullptr;
  ExportReport report;
  ExportAnswers answers;
  if (const Status s = read_result_header(files, result, form, header); failed(s)) {
    report = export_failure(ExportCause::read_failed, s);
  } else if (row = find_export(place.exports, form, header.drawing_kind); row == nullptr) {
    report = export_failure(ExportCause::kind_not_drawable, Status::failed, std::to_string(header.drawing_kind));
  } else if (!header_is_sound(header)) {
    report = export_failure(ExportCause::damaged_result);
  } else if (failed(place.asker.ask(row->ask, header, place.settings, answers))) {
    report = export_failure(ExportCause::cancelled);
  }
  if (failed(report.status)) {
    discard(files, drawing);
    (void)files.close(result);
    return report;
  }

  {
    FileSink sink(files, drawing.handle);
    DxfWriter writer{sink, place.target};
    ExportContext context{files, writer, place.settings, header, result, place.scratch_directory, place.progress};
    report = row->draw(context, answers);
    // What the sink still holds reaches the file only now; a refusal here
    // is a failed write of the drawing all the same.
    if (!failed(report.status)) {
      if (const Status s = sink.finish(); failed(s)) report = write_failure(s);
    } else if (report.cause == ExportCause::write_failed && error_number(report.status) == 0) {
      // The sink keeps the cause of the write it refused.
      report = write_failure(sink.finish());
      if (!failed(report.status)) report = export_failure(ExportCause::write_failed);
    }
  }
  (void)files.close(result);
  if (!failed(report.status)) {
    ExportCause cause = ExportCause::none;
    const Status s = keep(files, drawing, place.watcher, cause);
    if (!failed(s)) return report;
    const FixedText<13> missing = report.missing_model_file;
    report = cause == ExportCause::write_failed ? write_failure(s) : export_failure(cause, s);
    report.missing_model_file = missing;
    // The name holds the complete drawing: it stays.
    if (cause == ExportCause::directory_unsynced) return report;
  }
  discard(files, drawing);
  return report;
}

}  // namespace vrk
