#include "drawing/export_file.h"

#include <algorithm>
#include <cmath>

#include "base/critical_error.h"
#include "drawing/data_points.h"
#include "dxf/byte_sink.h"
#include "dxf/file_sink.h"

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
// earlier file keeps who may read and write it, given to the drawing's own
// descriptor first: a drawing that cannot be given its permissions does not
// take its place (it would open the file to whom the earlier one was
// closed).  Its size is the file's own, before it takes the name.  Where no
// earlier file was seen the rename may not replace one: a file that a
// failing look missed is never written over unchecked.  Status::ok, or the
// failure with its cause: mode_not_kept or write_failed (the name holds
// what it held), directory_unsynced (the name holds the drawing, its
// directory is not synced).
[[nodiscard]] Status keep(FileSystem& files, DrawingFile& d, std::uint64_t* size, DrawingFileWatcher* watcher,
                          ExportCause& cause) {
  cause = ExportCause::mode_not_kept;
  if (d.earlier) {
    if (const Status m = files.copy_mode(d.target, d.handle); failed(m)) return m;
  }
  cause = ExportCause::write_failed;
  Status s = size != nullptr ? files.length(d.handle, *size) : Status::ok;
  if (!failed(s)) s = files.sync(d.handle);
  s = first_failure(s, files.close(d.handle));
  d.handle = FileHandle{};
  if (failed(s)) return s;
  if (const Status named = d.earlier ? files.replace(d.temporary, d.target) : files.rename(d.temporary, d.target);
      failed(named))
    return named;
  forget_unfinished_files();
  if (watcher != nullptr) watcher->in_place();
  if (const Status synced = files.sync_directory(d.directory); failed(synced)) {
    cause = ExportCause::directory_unsynced;
    return synced;
  }
  return Status::ok;
}

// The file the call reads that the earlier file of the output's name is,
// as the kernel knows both (device and file number); nullptr for none.  An
// input that cannot be looked at was not read either.
const ReadFile* input_replaced(FileSystem& files, const FileIdentity& earlier, const std::vector<ReadFile>& inputs) {
  for (const ReadFile& input : inputs) {
    FileIdentity id;
    if (!input.name.empty() && !failed(files.identity(input.name, id)) && id == earlier) return &input;
  }
  return nullptr;
}

// The last part of a path, as a box shows a name.
std::string_view shown_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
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
  // Its identity is what the files the export reads are compared with.
  FileIdentity earlier_id;
  if (files.exists(drawing.target)) {
    FileHandle earlier;
    Status s = files.open(drawing.target, OpenMode::read, earlier);
    if (!failed(s)) {
      (void)files.close(earlier);
      s = files.identity(drawing.target, earlier_id);
    }
    if (failed(s)) {
      (void)files.close(result);
      return export_failure(ExportCause::output_refused, s, drawing.target);
    }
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
  // The files the export reads, for an earlier file of the output's name.
  std::vector<ReadFile> inputs;
  const ReadFile* input = nullptr;
  const Status header_read = read_result_header(files, result, form, header);
  if (!failed(header_read) && drawing.earlier) {
    inputs = {{"result file", result_path}, {"model data file", model_file_on_disk(files, header.model_file)}};
    inputs.insert(inputs.end(), place.also_read.begin(), place.also_read.end());
    input = input_replaced(files, earlier_id, inputs);
  }
  if (failed(header_read)) {
    // A header cut short is a damaged file; a failed read has its cause.
    report = error_number(header_read) == 0 ? export_failure(ExportCause::short_result)
                                            : export_failure(ExportCause::read_failed, header_read);
  } else if (input != nullptr) {
    report = export_failure(ExportCause::output_is_input, Status::failed, input->what);
    report.output_name = std::string(shown_name(output_path));
    report.input_name = std::string(shown_name(input->name));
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
    const Status s = keep(files, drawing, place.drawing_size, place.watcher, cause);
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
