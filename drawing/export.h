#pragma once
// The contract of an export, shared by both front ends: an export is a
// question and a drawing.  The question (vrkacad's form, vrkexport's
// options) fills ExportAnswers; the drawing takes them, writes the whole
// drawing through `dxf`, never touches the screen, and answers with an
// ExportReport: its status and, for a drawing that is not kept, the cause.
// Each front end tells the report its own way (vrkacad a message box,
// vrkexport one line on standard error).

#include <cstdint>
#include <string>

#include "base/fixed_text.h"
#include "drawing/drawing_settings.h"
#include "drawing/map_parameters.h"
#include "dxf/group_writer.h"
#include "results/result_header.h"

namespace vrk {

// How a kriged profile is to be drawn, as the profile form answers.
struct ProfileParameters {
  // 1 first variable, 2 its kriging variance, 3 second variable, 4 its
  // variance, 5 third variable; 0 the form was left with Esc (the other
  // fields are then not to be used).
  std::int32_t variable_choice = 0;
  FixedText<60> title;
  FixedText<60> subtitle;
  float units_per_mm = 1;       // model units per mm along the profile
  float vert_units_per_mm = 1;  // units of the quantity per mm up the axis
  FixedText<30> scale_text;
  FixedText<10> arrow_text_1;  // at the tail of the directing arrow
  FixedText<10> arrow_text_2;  // at its head
};

// The answers to the question of an export: the map form's (maps and
// cross-sections; the scales, scale texts and arrow texts are in the
// drawing settings) or the profile form's.
struct ExportAnswers {
  MapFormAnswer map;
  ProfileParameters profile;
};

// The question an export asks before it draws.
enum class ExportQuestion : std::uint8_t {
  map_form,          // the map or cross-section form
  contour_map_form,  // the same with the contour density field
  profile_form,
};

// Why an export ended without a drawing.  The status of the report carries
// the system's cause (its errno) where there is one.
enum class ExportCause : std::uint8_t {
  none,                  // the drawing is complete
  cancelled,             // the question was left with Esc
  result_unopened,       // the result cannot be opened
  read_failed,           // the result or the model data file cannot be read
  damaged_result,        // a value of the result is not a number
  kind_not_drawable,     // detail: the drawing kind
  too_large,             // too many grid lines for any sheet
  no_memory,             // detail: what the memory was for ("for the class grid")
  scratch_file_refused,  // detail: where the contour point file was to be
  dangling_link,         // the output is a link to a file that does not exist
  output_refused,        // the output or its directory cannot take a drawing
  output_is_input,       // the output is a file the export reads (detail: which)
  write_failed,          // a write, sync, close or rename of the drawing
  mode_not_kept,         // the earlier file's permissions cannot be given to the drawing
  directory_unsynced,    // the drawing holds its name, its directory is not synced
  short_result,          // the result ends inside its header
};

// How an export ended.
struct ExportReport {
  Status status = Status::ok;
  ExportCause cause = ExportCause::none;
  std::string detail{};
  // The model data file the result names, when it was not found: the
  // drawing is made without its data points (a warning, not a failure).
  FixedText<13> missing_model_file{};
  // The result ended inside a record, which was dropped: the drawing is
  // made of the complete records before it (a warning, not a failure).
  bool cut_record = false;
  std::uint64_t records_read = 0;  // the complete records, when cut_record
  // The help page of the finished drawing.
  std::int32_t help_topic = 0;
  // output_is_input: the output's name and that of the input it is.
  std::string output_name{}, input_name{};
};

// The warning of a result that ends inside a record: the `records` read
// before it make `made` (the drawing, the layers).
inline std::string cut_record_warning(std::uint64_t records, const char* made) {
  return "ends inside a record: " + std::to_string(records) + " records read (" + made +
         " made of them; the rest of the file is lost)";
}

// A failed report of `cause`; its status is `status` when that carries the
// system's cause, else Status::failed.
inline ExportReport export_failure(ExportCause cause, Status status = Status::failed, std::string detail = {}) {
  ExportReport r;
  r.status = failed(status) ? status : Status::failed;
  r.cause = cause;
  r.detail = std::move(detail);
  return r;
}

// The report of a failed write of the drawing: memory that could not be
// had (ENOMEM) on the way is the lack of memory, anything else the failed
// write with the system's cause.
ExportReport write_failure(Status status);

// Told how a long export goes, for the front end's progress display; every
// call is made from the thread that runs the export.
class ExportProgress {
 public:
  // The drawing is being written (block maps, profiles).
  virtual void writing() {}
  // A contour map: the result is being read; then the contour levels are
  // traced, `levels` of them; then the data points are drawn.
  virtual void reading() {}
  virtual void tracing(int /*levels*/) {}
  virtual void level_begun(int /*number*/, int /*levels*/) {}
  virtual void contour_found(int /*count*/) {}
  virtual void drawing_data_points() {}

 protected:
  ~ExportProgress() = default;
};

// A front end that follows nothing.
ExportProgress& no_progress();

struct ExportContext {
  FileSystem& files;
  // The DXF output, open and empty, with the OutputTarget of this export.
  DxfWriter& dxf;
  // The shared drawing settings of the program (one instance for the run).
  DrawingSettings& settings;
  // The header already read; the result input positioned right after it.
  const ResultHeader& header;
  FileHandle result;
  // Where the export keeps its scratch file; empty: the current directory.
  std::string scratch_directory{};
  ExportProgress* progress = nullptr;
  ExportProgress& view() const { return progress != nullptr ? *progress : no_progress(); }
};

// The drawing of an export with its answers.
using DrawFunction = ExportReport (*)(ExportContext& context, const ExportAnswers& answers);

// The end of every export once its entities are written: the end of the
// drawing; the report names the help page of the finished drawing (shown
// once the file is complete, by whoever closes it).
[[nodiscard]] ExportReport finish_drawing(ExportContext& context, std::int32_t help_topic);

}  // namespace vrk
