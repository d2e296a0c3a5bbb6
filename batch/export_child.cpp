#include "batch/export_child.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "base/critical_error.h"
#include "base/file_system.h"
#include "batch/answers.h"
#include "batch/gis_module.h"
#include "batch/header_info.h"
#include "batch/report_text.h"
#include "contour/contour_point_file.h"
#include "contour/contour_tracing.h"
#include "drawing/export_file.h"
#include "exports/export_table.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

// The contour levels begun, to the parent.
class ProgressReport final : public ExportProgress {
 public:
  explicit ProgressReport(ChildReport& report) : report_(report) {}
  void level_begun(int number, int levels) override {
    report_.send('P', {std::to_string(number - 1), std::to_string(levels)});
  }

 private:
  ChildReport& report_;
};

// The answers of the options, prepared before the export.
class OptionAnswers final : public ExportAsker {
 public:
  explicit OptionAnswers(const ExportAnswers& answers) : answers_(answers) {}
  Status ask(ExportQuestion, const ResultHeader&, DrawingSettings&, ExportAnswers& answers) override {
    answers = answers_;
    return Status::ok;
  }

 private:
  const ExportAnswers& answers_;
};

// The drawing's file as the parent must know it: the temporary (its device
// and file number, so that the parent can tell whether the name holds it
// after a child was killed), and the moment the name holds the drawing.
class DrawingFileReport final : public DrawingFileWatcher {
 public:
  explicit DrawingFileReport(ChildReport& report) : report_(report) {}
  void temporary_made(const std::string& temporary, const std::string& target) override {
    struct stat st;
    if (::lstat(temporary.c_str(), &st) != 0) return;
    report_.send('T', {std::to_string(st.st_dev), std::to_string(st.st_ino), temporary, target});
  }
  void in_place() override { report_.send('R', std::vector<std::string>{}); }

 private:
  ChildReport& report_;
};

}  // namespace

void remove_scratch(const std::string& scratch, std::vector<std::string>& problems) {
  if (scratch.empty()) return;
  const std::string first = scratch + "/" + kContourPointFile;
  for (int k = 0; k < kMaxTracingThreads; ++k) {
    const std::string name = tracing_point_file(first, k);
    if (::unlink(name.c_str()) != 0 && errno != ENOENT)
      problems.push_back("the scratch file " + name + " could not be removed: " + std::strerror(errno));
  }
  if (::rmdir(scratch.c_str()) != 0 && errno != ENOENT)
    problems.push_back("the scratch directory " + scratch + " could not be removed: " + std::strerror(errno));
}

namespace {

// One export in the child process; the exit status of the child.
// The layers of a GIS (--format), with the answers the drawing would have
// had; the size warnings concern a sheet, which the layers have not.
int export_layers(const BatchOptions& options, FileSystem& files, const std::string& result,
                  const std::string& drawing, const std::string& scratch, const PreparedExport& prepared,
                  ChildReport& report) {
  std::string cause;
  const GisProcedures* writer = gis_procedures(cause);
  if (writer == nullptr) {
    report.send('F', cause);
    return 1;
  }
  GisRequest gis;
  gis.format = options.format;
  gis.srs = options.srs;
  gis.result_path = result;
  gis.output_path = drawing;
  gis.map = prepared.answers.map;
  gis.profile = prepared.answers.profile;
  gis.settings = prepared.settings;
  gis.scratch_directory = scratch;
  DrawingFileReport watcher(report);
  gis.watcher = &watcher;
  // The model data file of the header is found beside the result.
  if (const Status s = files.change_directory(fs::path(result).parent_path().string()); failed(s)) {
    report.send('F', "cannot enter the directory of the result: " + cause_text(s));
    return 1;
  }
  const GisReport written = writer->export_gis(files, gis);
  for (const std::string& w : written.warnings) report.send('W', w);
  if (failed(written.status)) {
    report.send('F', written.cause);
    return 1;
  }
  report.send('L', written.layers);
  report.send('D', std::to_string(written.size));
  return 0;
}

int export_drawing(const BatchOptions& options, const std::string& result, const std::string& drawing,
                   const std::string& scratch, ChildReport& report) {
  PosixFileSystem files;
  auto fail = [&report](const std::string& cause) {
    report.send('F', cause);
    return 1;
  };
  FileHandle h;
  if (const Status s = files.open(result, OpenMode::read, h); failed(s))
    return fail("cannot be opened: " + cause_text(s));
  std::optional<ResultForm> form;
  ResultHeader header;
  Status read = read_result_form(files, h, form);
  if (!failed(read) && form) read = files.seek(h, 0);
  if (!failed(read) && form) read = read_result_header(files, h, *form, header);
  (void)files.close(h);
  if (error_number(read) != 0) return fail("cannot be read: " + cause_text(read));
  if (failed(read)) return fail("shorter than the header of a result file");
  if (!form) return fail("not a result file (it does not begin with V3KG or V3KP)");

  const std::string place = fs::path(drawing).parent_path().string();
  if (!files.exists(place)) return fail("the directory " + place + " of the drawing does not exist");

  PreparedExport prepared;
  std::string error;
  if ((is_map_kind(header.drawing_kind) || is_profile_kind(header.drawing_kind)) &&
      !prepare_export(options, header, prepared, error))
    return fail(error);
  report.send('K', kind_text(*form, header.drawing_kind));
  if (options.format != GisFormat::dxf) return export_layers(options, files, result, drawing, scratch, prepared, report);
  for (const std::string& w : prepared.warnings) report.send('W', w);

  OptionAnswers answers(prepared.answers);
  ProgressReport progress(report);
  DrawingFileReport watcher(report);
  ExportPlace run{files, prepared.target, prepared.settings, export_table(), answers, scratch, &progress, &watcher};
  std::uint64_t size = 0;
  run.drawing_size = &size;
  // The model data file of the header is found beside the result, as
  // vrkacad finds it beside the results of its current directory.
  const std::string home = fs::path(result).parent_path().string();
  if (const Status s = files.change_directory(home); failed(s))
    return fail("cannot enter the directory of the result: " + cause_text(s));
  const ExportReport outcome = export_file(run, result, drawing, *form);
  for (const std::string& w : warning_texts(outcome)) report.send('W', w);
  if (failed(outcome.status)) return fail(failure_text(outcome, drawing));
  // The size is the drawing's own, taken before it took its name.
  report.send('D', std::to_string(size));
  return 0;
}

}  // namespace

int export_in_child(const BatchOptions& options, const std::string& result, const std::string& drawing,
               const std::string& scratch, ChildReport& report) {
  note_unfinished_directory(scratch.c_str());
  const int status = export_drawing(options, result, drawing, scratch, report);
  std::vector<std::string> problems;
  {
    HeldTerminationSignals held;
    remove_scratch(scratch, problems);
    note_unfinished_directory(nullptr);
  }
  for (const std::string& p : problems) report.send('C', p);
  report.send('S', std::vector<std::string>{});
  return status;
}

}  // namespace vrk
