#include "batch/batch_run.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "base/code_page_866.h"
#include "base/critical_error.h"
#include "base/file_system.h"
#include "batch/answers.h"
#include "batch/call_files.h"
#include "batch/child_report.h"
#include "batch/process_pool.h"
#include "contour/contour_point_file.h"
#include "contour/contour_tracing.h"
#include "drawing/export_file.h"
#include "gis/gis_export.h"
#include "screen/screen.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

std::string trimmed_utf8(std::string_view cp866) {
  while (!cp866.empty() && cp866.back() == ' ') cp866.remove_suffix(1);
  while (!cp866.empty() && cp866.front() == ' ') cp866.remove_prefix(1);
  return cp866_to_utf8(cp866);
}

std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// The screen of an export without a terminal: every key wait is answered
// with Enter (a message box is passed over once its lines are told).
class HeadlessConsole final : public Console {
 public:
  void present(const CellArray&, int, int, std::uint16_t) override {}
  Key read_key() override { return kKeyEnter; }
  void flush_keyboard() override {}
  void sound(int) override {}
};

// The message boxes of the export: an error box is the cause of the
// failure, a warning box a warning.
struct BoxListener {
  ChildReport& report;
  std::string cause;
  static void heard(void* context, std::string_view line1, std::string_view line2, bool warning) {
    auto& self = *static_cast<BoxListener*>(context);
    std::string text = trimmed_utf8(line1);
    const std::string second = trimmed_utf8(line2);
    if (!second.empty()) text += " " + second;
    if (warning) {
      self.report.send('W', text);
    } else if (self.cause.empty()) {
      self.cause = text;
    }
  }
};

class ProgressReport final : public ExportProgress {
 public:
  explicit ProgressReport(ChildReport& report) : report_(report) {}
  void steps_done(int done, int total) override {
    report_.send('P', {std::to_string(done), std::to_string(total)});
  }

 private:
  ChildReport& report_;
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

// Removes an export's scratch directory and the contour point files its
// threads may have left in it; adds what cannot be removed, and why, to
// `problems` (a name that is gone already is no problem).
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

// One export in the child process; the exit status of the child.
int export_drawing(const BatchOptions& options, const std::string& result, const std::string& drawing,
                   const std::string& scratch, ChildReport& report) {
  PosixFileSystem files;
  auto fail = [&report](const std::string& cause) {
    report.send('F', cause);
    return 1;
  };
  FileHandle h;
  if (failed(files.open(result, OpenMode::read, h))) return fail("cannot be opened: " + files.error_text());
  std::optional<ResultForm> form;
  ResultHeader header;
  const bool read = !failed(read_result_form(files, h, form));
  const bool header_read =
      read && form && !failed(files.seek(h, 0)) && !failed(read_result_header(files, h, *form, header));
  (void)files.close(h);
  if (read && !form) return fail("not a result file (it does not begin with V3KG or V3KP)");
  if (!header_read) return fail("cannot be read, or shorter than its header");

  const std::string place = fs::path(drawing).parent_path().string();
  if (!files.exists(place)) return fail("the directory " + place + " of the drawing does not exist");

  PreparedExport prepared;
  std::string error;
  if ((is_map_kind(header.drawing_kind) || is_profile_kind(header.drawing_kind)) &&
      !prepare_export(options, header, prepared, error))
    return fail(error);
  report.send('K', kind_text(*form, header.drawing_kind));
  // The size warnings concern a sheet, which the layers of a GIS have not.
  if (options.format == GisFormat::dxf)
    for (const std::string& w : prepared.warnings) report.send('W', w);

  ExportRequest request;
  request.result_path = result;
  request.output_path = drawing;
  request.result_form = *form;
  request.answers = &prepared.answers;
  request.scratch_directory = scratch;
  // The model data file of the header is found beside the result, as
  // vrkacad finds it beside the results of its current directory.
  const std::string home = fs::path(result).parent_path().string();
  if (options.format != GisFormat::dxf) {
    GisRequest gis;
    gis.format = options.format;
    gis.srs = options.srs;
    gis.result_path = result;
    gis.output_path = drawing;
    gis.map = prepared.answers.map;
    gis.profile = prepared.answers.profile;
    gis.settings = prepared.settings;
    gis.scratch_directory = request.scratch_directory;
    DrawingFileReport watcher(report);
    gis.watcher = &watcher;
    GisReport written;
    if (failed(files.change_directory(home))) {
      written.cause = "cannot enter the directory of the result";
    } else {
      written = export_gis(files, gis);
    }
    for (const std::string& w : written.warnings) report.send('W', w);
    if (failed(written.status)) return fail(written.cause);
    report.send('L', written.layers);
    report.send('D', std::to_string(written.size));
    return 0;
  }
  bool kept = false;
  HeadlessConsole console;
  Screen screen(console);
  screen.sound_on = false;
  BoxListener listener{report, {}};
  screen.on_message = BoxListener::heard;
  screen.message_context = &listener;
  ProgressReport progress(report);
  request.progress = &progress;
  std::uint64_t size = 0;
  request.drawing_size = &size;
  DrawingFileReport watcher(report);
  request.watcher = &watcher;
  if (failed(files.change_directory(home))) {
    listener.cause = "cannot enter the directory of the result";
  } else {
    ExportPlace place{screen, files, prepared.target, prepared.settings, batch_export_table()};
    kept = export_file(place, request);
  }
  if (!kept) return fail(listener.cause.empty() ? "not written" : listener.cause);
  // The size is the drawing's own, taken before it took its name.
  report.send('D', std::to_string(size));
  return 0;
}

// The export and its scratch directory, which the parent made: the child
// removes it, telling what it could not remove, then tells that it is done
// with it ("S"); a child ended before that leaves it to the parent.
int export_one(const BatchOptions& options, const std::string& result, const std::string& drawing,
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

// One result of the run as the parent follows it.
struct Job {
  std::string result, drawing;
  std::string kind, cause, size, layers;
  std::vector<std::string> warnings;
  NoticeLines lines;
  std::string scratch;  // the export's scratch directory
  bool scratch_done = false;  // the child has removed it (or told why not)
  // The drawing's temporary as the child made it, and the file it becomes.
  bool temporary_known = false;
  dev_t temporary_dev = 0;
  ino_t temporary_ino = 0;
  std::string temporary, target;
  bool renamed = false;  // the drawing's name holds the complete drawing
  bool lines_ended = false;  // the child has ended
  std::vector<std::string> leftovers;  // what could not be removed, and why
  std::chrono::steady_clock::time_point start;
  int done = 0, total = 0;
  bool failed = false;
};

void print_line(const std::string& line, bool& progress_shown) {
  if (progress_shown) std::fputs("\r\033[K", stderr);
  progress_shown = false;
  std::fprintf(stderr, "%s\n", line.c_str());
}

// The lines of a job that has ended: a drawing whose name holds it is
// written, whatever came after the rename (an error after it, such as a
// directory that could not be synced, makes the job a failure all the
// same); what could not be removed is a warning of its own.
void finish(Job& job, bool& progress_shown) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - job.start).count();
  char time[32];
  std::snprintf(time, sizeof time, "%.3f s", seconds);
  if (job.renamed) {
    // The warnings of a drawing that was written; a failed one has only
    // its cause.
    for (const std::string& w : job.warnings) print_line(job.result + ": warning: " + w, progress_shown);
    const std::string layers = job.layers.empty() ? "" : " (" + job.layers + ")";
    print_line(job.result + ": " + job.kind + " -> " + job.drawing + layers + ", " + job.size + " bytes, " + time,
               progress_shown);
    if (!job.cause.empty()) {
      job.failed = true;
      print_line(job.result + ": error: " + job.cause, progress_shown);
    }
  } else {
    job.failed = true;
    if (job.cause.empty()) job.cause = "the export ended without a report";
    print_line(job.result + ": not written: " + job.cause, progress_shown);
  }
  for (const std::string& l : job.leftovers) print_line(job.result + ": warning: " + l, progress_shown);
}

void take_notice(Job& job, const std::string& line) {
  char what = 0;
  std::vector<std::string> f;
  if (!read_notice(line, what, f)) return;
  const std::string text = f.empty() ? std::string() : f[0];
  switch (what) {
    case 'W': job.warnings.push_back(text); break;
    case 'F': job.cause = text; break;
    case 'K': job.kind = text; break;
    case 'D': job.size = text; break;
    case 'L': job.layers = text; break;
    case 'R': job.renamed = true; break;
    case 'C': job.leftovers.push_back(text); break;
    case 'S': job.scratch_done = true; break;
    case 'P':
      if (f.size() == 2) {
        job.done = std::atoi(f[0].c_str());
        job.total = std::atoi(f[1].c_str());
      }
      break;
    case 'T':
      if (f.size() != 4) break;
      job.temporary_dev = static_cast<dev_t>(std::strtoull(f[0].c_str(), nullptr, 10));
      job.temporary_ino = static_cast<ino_t>(std::strtoull(f[1].c_str(), nullptr, 10));
      job.temporary = f[2];
      job.target = f[3];
      job.temporary_known = true;
      break;
    default: break;
  }
}

// After the child: whether the drawing's name holds its temporary (a child
// killed or cut off right after the rename could not say so), and the
// temporary of a child killed before it removed it.
void look_at_drawing(Job& job) {
  if (!job.temporary_known) return;
  auto is_temporary = [&job](const std::string& path, struct stat& st) {
    return ::lstat(path.c_str(), &st) == 0 && st.st_dev == job.temporary_dev && st.st_ino == job.temporary_ino;
  };
  struct stat st;
  if (!job.renamed && is_temporary(job.target, st)) job.renamed = true;
  if (job.renamed) {
    if (job.size.empty() && is_temporary(job.target, st)) job.size = std::to_string(st.st_size);
    return;
  }
  if (!is_temporary(job.temporary, st)) return;
  // The layers of a GIS are made in a temporary directory of their own.
  if (S_ISDIR(st.st_mode)) {
    std::error_code ec;
    fs::remove_all(job.temporary, ec);
    if (ec)
      job.leftovers.push_back("the unfinished output " + job.temporary + " could not be removed: " + ec.message());
    return;
  }
  if (::unlink(job.temporary.c_str()) != 0 && errno != ENOENT)
    job.leftovers.push_back("the unfinished drawing " + job.temporary + " could not be removed: " +
                            std::strerror(errno));
}

std::string signal_text(int sig) {
  const char* name = strsignal(sig);
  return "signal " + std::to_string(sig) + (name != nullptr ? std::string(" (") + name + ")" : std::string());
}

// The parent's side of the run: what the children tell, and their ends.
class RunListener final : public PoolListener {
 public:
  RunListener(std::vector<Job>& jobs, bool& progress_shown, int& status)
      : jobs_(jobs), progress_shown_(progress_shown), status_(status) {}
  // The termination signal the run was ended by, for the jobs it ends.
  int ended_by = 0;

  void heard(std::size_t i, std::string_view bytes) override {
    Job& job = jobs_[i];
    job.lines.take(bytes);
    for (std::string line; job.lines.next(line);) take_notice(job, line);
  }
  void ended(std::size_t i, int wait_status) override {
    Job& job = jobs_[i];
    job.lines_ended = true;
    look_at_drawing(job);
    if (!job.scratch_done) remove_scratch(job.scratch, job.leftovers);
    if (!job.renamed && job.cause.empty()) {
      if (ended_by != 0) {
        job.cause = "the run was ended by " + signal_text(ended_by);
      } else if (WIFSIGNALED(wait_status)) {
        job.cause = "the export was ended by " + signal_text(WTERMSIG(wait_status));
      }
    }
    finish(job, progress_shown_);
    if (job.failed) status_ = 1;
  }

 private:
  std::vector<Job>& jobs_;
  bool& progress_shown_;
  int& status_;
};

// The child's work: one export.
class ExportWork final : public ChildWork {
 public:
  ExportWork(const BatchOptions& options, std::string result, std::string drawing, std::string scratch)
      : options_(options), result_(std::move(result)), drawing_(std::move(drawing)), scratch_(std::move(scratch)) {}
  int run(int report_fd) override {
    ChildReport report(report_fd);
    return export_one(options_, result_, drawing_, scratch_, report);
  }

 private:
  const BatchOptions& options_;
  std::string result_, drawing_, scratch_;
};

// A path from the root that leads where `path` leads from the current
// directory: the current directory as the kernel names it, then the path as
// given, its links and ".." left for the kernel to resolve.
std::string absolute(const std::string& path) {
  PosixFileSystem files;
  std::string here;
  if (path.empty() || path.front() == '/' || failed(files.current_directory(here))) return path;
  return here + (here.back() == '/' ? "" : "/") + path;
}

// Where the scratch directories of the exports go: TMPDIR (or /tmp) made
// absolute against the current directory once, at the start, since each
// child works from its result's directory.  Empty, with the cause, when
// it cannot be named.
std::string scratch_home(std::string& cause) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string home = tmp && *tmp ? tmp : "/tmp";
  if (home.front() == '/') return home;
  std::error_code ec;
  const fs::path p = fs::absolute(home, ec);
  if (ec) {
    cause = "no scratch directory can be made: TMPDIR " + home + " is relative and the current directory cannot be named: " +
            ec.message();
    return {};
  }
  return p.string();
}

// Starts the child of job `i` with a scratch directory of its own; the
// child works from the result's directory, so it is given both paths made
// absolute.  False, with the job's cause, when it cannot start.
bool start(ProcessPool& pool, std::size_t i, Job& job, const BatchOptions& options, const std::string& scratch_home) {
  std::string pattern = scratch_home + "/vrkexport-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    job.cause = "no scratch directory can be made in " + scratch_home + ": " + std::string(std::strerror(errno));
    return false;
  }
  job.scratch = pattern;
  job.start = std::chrono::steady_clock::now();
  ExportWork work(options, absolute(job.result), absolute(job.drawing), job.scratch);
  if (!pool.start(i, work)) {
    job.cause = std::string("no process for the export: ") + std::strerror(errno);
    remove_scratch(job.scratch, job.leftovers);
    return false;
  }
  return true;
}

int show_info(const BatchOptions& options) {
  int status = 0;
  PosixFileSystem files;
  for (std::size_t i = 0; i < options.results.size(); ++i) {
    const std::string& name = options.results[i];
    FileHandle h;
    std::optional<ResultForm> form;
    ResultHeader header;
    bool ok = !failed(files.open(name, OpenMode::read, h));
    if (ok) {
      ok = !failed(read_result_form(files, h, form)) && form && !failed(files.seek(h, 0)) &&
           !failed(read_result_header(files, h, *form, header));
      (void)files.close(h);
    }
    if (!ok) {
      std::fprintf(stderr, "vrkexport: %s: not a readable result file\n", name.c_str());
      status = 1;
      continue;
    }
    if (i > 0) std::fputs("\n", stdout);
    std::printf("file: %s\n%s", name.c_str(), header_info(header).c_str());
  }
  return status;
}

}  // namespace

std::string default_drawing_path(const std::string& result, const std::string& outdir, GisFormat format) {
  std::string name = fs::path(result).filename().string();
  const auto dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  name += gis_format_extension(format);
  return outdir.empty() ? name : (fs::path(outdir) / name).string();
}

std::vector<int> same_drawing_as(const std::vector<std::string>& drawings) {
  PosixFileSystem files;
  std::vector<int> same(drawings.size(), -1);
  std::map<std::string, int> seen;
  for (std::size_t i = 0; i < drawings.size(); ++i) {
    const auto [at, fresh] = seen.emplace(drawing_place_key(files, drawings[i]), static_cast<int>(i));
    if (!fresh) same[i] = at->second;
  }
  return same;
}

std::string kind_text(ResultForm form, DrawingKind kind) {
  const char* what = "drawing of an unknown kind";
  switch (kind) {
    case kProfileAlongX: what = "profile along the x axis"; break;
    case kMapOfVariable: what = "map of a variable"; break;
    case kProfileAlongAzimuth: what = "profile along the azimuth"; break;
    case kMapOfLevel: what = "map of a level"; break;
    case kCrossSection: what = "cross-section"; break;
    case kVerticalProfile: what = "vertical profile"; break;
    case kProfileAtLevel: what = "profile at a level"; break;
    default: break;
  }
  return std::string(form == ResultForm::block_result ? "block " : "point ") + what;
}

std::string header_info(const ResultHeader& h) {
  std::string t;
  auto line = [&t](const std::string& key, const std::string& value) { t += key + ": " + value + "\n"; };
  line("form", h.form == ResultForm::block_result ? "block" : "point");
  line("kind", std::to_string(h.drawing_kind) + " " + kind_text(h.form, h.drawing_kind));
  line("area", trimmed_utf8(h.area_name.view()));
  line("grid", std::to_string(h.ncols) + " x " + std::to_string(h.nrows));
  line("cell", number(h.col_step) + " x " + number(h.row_step) + " " + trimmed_utf8(h.coord_units.view()));
  line("origin", number(h.origin_x) + " " + number(h.origin_y) + " " + number(h.origin_z));
  line("azimuth", number(h.azimuth));
  std::string variables;
  auto variable = [&variables](bool present, std::string_view name, std::string_view units) {
    if (!present) return;
    if (!variables.empty()) variables += ", ";
    variables += trimmed_utf8(name);
    const std::string u = trimmed_utf8(units);
    if (!u.empty()) variables += " (" + u + ")";
  };
  variable(h.first_present != 0, h.first_name.view(), h.first_units.view());
  variable(h.second_present != 0, h.second_name.view(), h.second_units.view());
  variable(h.third_present != 0, h.third_name.view(), "");
  line("variables", variables);
  std::string offered;
  for (const std::string& q : offered_quantities(h)) offered += (offered.empty() ? "" : ", ") + q;
  line("quantities", offered);
  std::string classes;
  for (const ClassBreaks& set : h.class_sets) classes += (classes.empty() ? "" : " ") + std::to_string(set.count);
  line("classes", classes);
  line("model data file", trimmed_utf8(h.model_file.view()));
  return t;
}

int run_batch(const BatchOptions& options) {
  if (options.info) return show_info(options);
  install_critical_error_handler();

  std::vector<Job> jobs(options.results.size());
  std::vector<std::string> drawings;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    jobs[i].result = options.results[i];
    jobs[i].drawing = options.output.empty()
                          ? default_drawing_path(options.results[i], options.outdir, options.format)
                          : options.output;
    drawings.push_back(jobs[i].drawing);
  }
  // Two results of the call that would write one drawing: neither is drawn.
  const std::vector<int> same = same_drawing_as(drawings);
  std::vector<bool> refused(jobs.size(), false);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (same[i] < 0) continue;
    const auto first = static_cast<std::size_t>(same[i]);
    refused[i] = refused[first] = true;
    jobs[i].cause = "the drawing " + jobs[i].drawing + " is also that of " + jobs[first].result;
    if (jobs[first].cause.empty())
      jobs[first].cause = "the drawing " + jobs[first].drawing + " is also that of " + jobs[i].result;
  }
  // A drawing may not take the place of a file the call reads.
  PosixFileSystem files;
  const std::vector<CallInput> inputs = call_inputs(files, options.results);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const CallInput* input = refused[i] ? nullptr : input_at(files, jobs[i].drawing, inputs);
    if (input == nullptr) continue;
    refused[i] = true;
    jobs[i].cause = "the drawing " + jobs[i].drawing + " would take the place of " + input->what;
  }
  bool progress_shown = false;
  for (std::size_t i = 0; i < jobs.size(); ++i)
    if (refused[i]) finish(jobs[i], progress_shown);

  long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
  const std::size_t at_once = static_cast<std::size_t>(options.jobs > 0 ? options.jobs : processors > 0 ? processors : 1);
  const bool terminal = ::isatty(2) != 0;
  std::string scratch_cause;
  const std::string scratch = scratch_home(scratch_cause);
  std::string shown_progress;
  std::size_t next = 0;
  std::vector<std::size_t> running;
  int status = 0;
  for (std::size_t i = 0; i < jobs.size(); ++i) status |= refused[i] ? 1 : 0;
  ProcessPool pool;
  RunListener listener(jobs, progress_shown, status);
  std::vector<bool> started(jobs.size(), false);
  for (;;) {
    while (pool.termination_signal() == 0 && pool.running() < at_once && next < jobs.size()) {
      const std::size_t i = next++;
      if (refused[i]) continue;
      Job& job = jobs[i];
      started[i] = true;
      if (scratch.empty()) job.cause = scratch_cause;
      if (scratch.empty() || !start(pool, i, job, options, scratch)) {
        finish(job, progress_shown);
        status = 1;
        continue;
      }
      running.push_back(i);
    }
    if (pool.termination_signal() != 0 || pool.running() == 0) break;
    pool.wait(listener, std::chrono::milliseconds(500));
    std::erase_if(running, [&](std::size_t i) { return jobs[i].lines_ended; });
    // A progress line on a terminal, for the exports that tell their
    // progress (the contour levels of a contour map).
    if (terminal && !running.empty()) {
      std::string line;
      for (std::size_t i : running) {
        const Job& job = jobs[i];
        if (job.total == 0) continue;
        line += (line.empty() ? "" : "  ") + job.result + ": " + std::to_string(job.done) + " of " +
                std::to_string(job.total) + " levels";
      }
      if (!line.empty() && line != shown_progress) {
        std::fprintf(stderr, "\r\033[K%s", line.c_str());
        std::fflush(stderr);
        progress_shown = true;
        shown_progress = line;
      }
    }
  }
  if (const int sig = pool.termination_signal(); sig != 0) {
    // Every export ends with the run; each is told as it ended (a drawing
    // whose name holds it is written), and the results never begun are
    // not written.
    listener.ended_by = sig;
    pool.end_all(listener, std::chrono::seconds(10));
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      if (refused[i] || started[i]) continue;
      jobs[i].cause = "the run was ended by " + signal_text(sig) + " before its export began";
      finish(jobs[i], progress_shown);
    }
    if (progress_shown) std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    pool.end_as_signalled();
  }
  if (progress_shown) std::fputs("\r\033[K", stderr);
  return status;
}

}  // namespace vrk
