#include "batch/batch_run.h"

#include <fcntl.h>
#include <poll.h>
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
#include "contour/contour_point_file.h"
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

// What a child process tells its parent, one line each: "W text" a
// warning, "F text" the cause of the failure, "P done total" the progress,
// "D size" the drawing written.
class Report {
 public:
  explicit Report(int fd) : fd_(fd) {}
  void send(char what, const std::string& text) {
    std::string line(1, what);
    line += ' ';
    for (char c : text) line += c == '\n' ? ' ' : c;
    line += '\n';
    for (std::size_t done = 0; done < line.size();) {
      const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_;
};

// The message boxes of the export: an error box is the cause of the
// failure, a warning box a warning.
struct BoxListener {
  Report& report;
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
  explicit ProgressReport(Report& report) : report_(report) {}
  void steps_done(int done, int total) override {
    report_.send('P', std::to_string(done) + " " + std::to_string(total));
  }

 private:
  Report& report_;
};

// A scratch directory of the export's own, for the contour point file.
std::string make_scratch_directory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vrkexport-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// One export in the child process; the exit status of the child.
int export_one(const BatchOptions& options, const std::string& result, const std::string& drawing, Report& report) {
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
  {
    HeldTerminationSignals held;
    request.scratch_directory = make_scratch_directory();
    if (request.scratch_directory.empty()) return fail("no scratch directory can be made for the export");
    note_unfinished_directory(request.scratch_directory.c_str());
  }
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
    GisReport written;
    if (failed(files.change_directory(home))) {
      written.cause = "cannot enter the directory of the result";
    } else {
      written = export_gis(files, gis);
    }
    (void)::rmdir(request.scratch_directory.c_str());
    note_unfinished_directory(nullptr);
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
  if (failed(files.change_directory(home))) {
    listener.cause = "cannot enter the directory of the result";
  } else {
    ExportPlace place{screen, files, prepared.target, prepared.settings, batch_export_table()};
    kept = export_file(place, request);
  }
  (void)files.remove(request.scratch_directory + "/" + kContourPointFile);
  (void)::rmdir(request.scratch_directory.c_str());
  note_unfinished_directory(nullptr);
  if (!kept) return fail(listener.cause.empty() ? "not written" : listener.cause);
  std::uint64_t size = 0;
  if (!failed(files.open(drawing, OpenMode::read, h))) {
    (void)files.length(h, size);
    (void)files.close(h);
  }
  report.send('D', std::to_string(size));
  return 0;
}

// One result of the run as the parent follows it.
struct Job {
  std::string result, drawing;
  std::string kind, cause, size, layers;
  std::vector<std::string> warnings;
  pid_t pid = -1;
  int fd = -1;
  std::string pending;  // a part line from the child
  std::chrono::steady_clock::time_point start;
  int done = 0, total = 0;
  bool failed = false;
};

void print_line(const std::string& line, bool& progress_shown) {
  if (progress_shown) std::fputs("\r\033[K", stderr);
  progress_shown = false;
  std::fprintf(stderr, "%s\n", line.c_str());
}

void finish(Job& job, int status, bool& progress_shown) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - job.start).count();
  char time[32];
  std::snprintf(time, sizeof time, "%.3f s", seconds);
  if (status == 0 && !job.size.empty()) {
    // The warnings of a drawing that was written; a failed one has only
    // its cause.
    for (const std::string& w : job.warnings) print_line(job.result + ": warning: " + w, progress_shown);
    const std::string layers = job.layers.empty() ? "" : " (" + job.layers + ")";
    print_line(job.result + ": " + job.kind + " -> " + job.drawing + layers + ", " + job.size + " bytes, " + time,
               progress_shown);
    return;
  }
  job.failed = true;
  if (job.cause.empty()) job.cause = "the export ended without a report";
  print_line(job.result + ": not written: " + job.cause, progress_shown);
}

void take_lines(Job& job, const char* data, std::size_t n) {
  job.pending.append(data, n);
  for (std::size_t end; (end = job.pending.find('\n')) != std::string::npos;) {
    const std::string line = job.pending.substr(0, end);
    job.pending.erase(0, end + 1);
    if (line.size() < 2) continue;
    const std::string text = line.substr(2);
    switch (line[0]) {
      case 'W': job.warnings.push_back(text); break;
      case 'F': job.cause = text; break;
      case 'K': job.kind = text; break;
      case 'D': job.size = text; break;
      case 'L': job.layers = text; break;
      case 'P': std::sscanf(text.c_str(), "%d %d", &job.done, &job.total); break;
      default: break;
    }
  }
}

std::string absolute(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

// Starts the child of a job; the child works from the result's directory,
// so it is given both paths made absolute.
bool start(Job& job, const BatchOptions& options) {
  const std::string result = absolute(job.result), drawing = absolute(job.drawing);
  int fds[2];
  if (::pipe(fds) != 0) return false;
  job.start = std::chrono::steady_clock::now();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (pid == 0) {
    ::close(fds[0]);
    Report report(fds[1]);
    const int status = export_one(options, result, drawing, report);
    ::close(fds[1]);
    std::_Exit(status);
  }
  ::close(fds[1]);
  job.pid = pid;
  job.fd = fds[0];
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

std::string file_key(const std::string& path) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? absolute(path) : p.string();
}

std::vector<int> same_drawing_as(const std::vector<std::string>& drawings) {
  std::vector<int> same(drawings.size(), -1);
  std::map<std::string, int> seen;
  for (std::size_t i = 0; i < drawings.size(); ++i) {
    const auto [at, fresh] = seen.emplace(file_key(drawings[i]), static_cast<int>(i));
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
  remove_unfinished_files_on_termination();

  std::vector<Job> jobs(options.results.size());
  std::vector<std::string> drawings;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    jobs[i].result = options.results[i];
    jobs[i].drawing = options.output.empty() ? default_drawing_path(options.results[i], options.outdir, options.format) : options.output;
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
  // A drawing may not take the place of a result of the call.
  std::map<std::string, std::size_t> results;
  for (std::size_t i = 0; i < jobs.size(); ++i) results.emplace(file_key(jobs[i].result), i);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const auto at = results.find(file_key(jobs[i].drawing));
    if (at == results.end() || refused[i]) continue;
    refused[i] = true;
    jobs[i].cause = "the drawing " + jobs[i].drawing + " would take the place of the result " + jobs[at->second].result;
  }
  bool progress_shown = false;
  for (std::size_t i = 0; i < jobs.size(); ++i)
    if (refused[i]) finish(jobs[i], 1, progress_shown);

  long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
  const std::size_t at_once = static_cast<std::size_t>(options.jobs > 0 ? options.jobs : processors > 0 ? processors : 1);
  const bool terminal = ::isatty(2) != 0;
  std::string shown_progress;
  std::size_t next = 0;
  std::vector<std::size_t> running;
  int status = 0;
  for (std::size_t i = 0; i < jobs.size(); ++i) status |= refused[i] ? 1 : 0;
  for (;;) {
    while (running.size() < at_once && next < jobs.size()) {
      const std::size_t i = next++;
      if (refused[i]) continue;
      Job& job = jobs[i];
      if (!start(job, options)) {
        job.cause = std::string("no process for the export: ") + std::strerror(errno);
        finish(job, 1, progress_shown);
        status = 1;
        continue;
      }
      running.push_back(i);
    }
    if (running.empty()) break;
    std::vector<pollfd> fds;
    for (std::size_t i : running) fds.push_back(pollfd{jobs[i].fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 500) < 0 && errno != EINTR) break;
    for (std::size_t k = 0; k < fds.size(); ++k) {
      if (fds[k].revents == 0) continue;
      Job& job = jobs[running[k]];
      char buffer[4096];
      const ssize_t n = ::read(job.fd, buffer, sizeof buffer);
      if (n > 0) {
        take_lines(job, buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      ::close(job.fd);
      job.fd = -1;
      int wait_status = 0;
      while (::waitpid(job.pid, &wait_status, 0) < 0 && errno == EINTR) {
      }
      int child = 1;
      if (WIFEXITED(wait_status)) child = WEXITSTATUS(wait_status);
      if (WIFSIGNALED(wait_status) && job.cause.empty())
        job.cause = std::string("the export was ended by signal ") + std::to_string(WTERMSIG(wait_status));
      finish(job, child, progress_shown);
      if (job.failed) status = 1;
    }
    std::erase_if(running, [&](std::size_t i) { return jobs[i].fd < 0; });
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
  if (progress_shown) std::fputs("\r\033[K", stderr);
  return status;
}

}  // namespace vrk
