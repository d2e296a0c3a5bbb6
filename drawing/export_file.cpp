#include "drawing/export_file.h"

#include <algorithm>
#include <cmath>

#include "base/critical_error.h"
#include "drawing/data_points.h"
#include "dxf/byte_sink.h"
#include "dxf/file_sink.h"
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
// earlier file keeps who may read and write it, given to the drawing's own
// descriptor first: a drawing that cannot be given its permissions does not
// take its place (it would open the file to whom the earlier one was
// closed).  Its size is the file's own, before it takes the name.  Where no
// earlier file was seen the rename may not replace one: a file that a
// failing look missed is never written over unchecked.
Kept keep(FileSystem& files, DrawingFile& d, std::uint64_t* size, DrawingFileWatcher* watcher) {
  if (d.earlier && failed(files.copy_mode(d.target, d.handle))) return Kept::mode_lost;
  Status s = size != nullptr ? files.length(d.handle, *size) : Status::ok;
  if (!failed(s)) s = files.sync(d.handle);
  if (failed(files.close(d.handle))) s = Status::failed;
  d.handle = FileHandle{};
  if (failed(s)) return Kept::no;
  if (failed(d.earlier ? files.replace(d.temporary, d.target) : files.rename(d.temporary, d.target)))
    return Kept::no;
  forget_unfinished_files();
  if (watcher != nullptr) watcher->in_place();
  return failed(files.sync_directory(d.directory)) ? Kept::unsynced : Kept::yes;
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

// "OUTPUT = INPUT" in the 40 characters of a box line: a long output name
// gives up its beginning, so that the input always shows whole.
std::string both_names(std::string_view output, std::string_view input) {
  constexpr std::size_t kBoxLine = 40;
  const std::string tail = " = " + std::string(input);
  if (output.size() + tail.size() > kBoxLine && tail.size() + 2 < kBoxLine)
    return ".." + std::string(output.substr(output.size() - std::min(output.size(), kBoxLine - 2 - tail.size()))) + tail;
  return std::string(output) + tail;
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
  // Its identity is what the files the export reads are compared with.
  FileIdentity earlier_id;
  if (files.exists(drawing.target)) {
    FileHandle earlier;
    if (failed(files.open(drawing.target, OpenMode::read, earlier))) {
      (void)files.close(result);
      io_error_box(s);
      return false;
    }
    (void)files.close(earlier);
    if (failed(files.identity(drawing.target, earlier_id))) {
      (void)files.close(result);
      io_error_box(s);
      return false;
    }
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
  if (drawing.earlier) {
    std::vector<ReadFile> inputs{{"result file", request.result_path},
                                 {"model data file", model_file_on_disk(files, header.model_file)}};
    inputs.insert(inputs.end(), request.also_read.begin(), request.also_read.end());
    if (const ReadFile* input = input_replaced(files, earlier_id, inputs)) {
      discard(files, drawing);
      (void)files.close(result);
      error_box(s, "The output is the " + input->what,
                both_names(shown_name(request.output_path), shown_name(input->name)));
      return false;
    }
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
  const Kept kept = written ? keep(files, drawing, request.drawing_size, request.watcher) : Kept::no;
  if (kept == Kept::yes) return true;
  if (kept == Kept::unsynced) {
    error_box(s, "Directory sync failed !", "A power loss may lose the drawing");
    return false;
  }
  // The system's cause, read before the temporary goes.
  const std::string cause = kept == Kept::mode_lost ? files.error_text() : std::string();
  discard(files, drawing);
  if (kept == Kept::mode_lost) {
    error_box(s, "Cannot keep the permissions :", cause.empty() ? "Input/output error" : cause);
  } else if (!failed(outcome)) {
    write_error_box(s);
  }
  return false;
}

}  // namespace vrk
