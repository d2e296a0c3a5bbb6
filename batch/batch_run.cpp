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

#include "base/critical_error.h"
#include "base/failure_cause.h"
#include "base/file_system.h"
#include "batch/call_files.h"
#include "batch/child_report.h"
#include "batch/drawing_names.h"
#include "batch/export_child.h"
#include "batch/header_info.h"
#include "batch/process_pool.h"
#include "batch/progress_line.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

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
  // The progress line has no line break at its end. The carriage return and the escape sequence
  // wipe it, so that the report does not run on behind it.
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
    return export_in_child(options_, result_, drawing_, scratch_, report);
  }

 private:
  const BatchOptions& options_;
  std::string result_, drawing_, scratch_;
};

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
            ec.message() + " (give TMPDIR as an absolute path)";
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
    job.cause = "no scratch directory can be made in " + scratch_home + ": " + std::string(std::strerror(errno)) +
                " (TMPDIR names where)";
    return false;
  }
  job.scratch = pattern;
  job.start = std::chrono::steady_clock::now();
  ExportWork work(options, absolute_path(job.result), absolute_path(job.drawing), job.scratch);
  if (!pool.start(i, work)) {
    job.cause = std::string("no process for the export: ") + std::strerror(errno);
    remove_scratch(job.scratch, job.leftovers);
    return false;
  }
  return true;
}

}  // namespace

int run_batch(const BatchOptions& options) {
  if (options.info) return show_headers(options);
  install_critical_error_handler();
  // The directory of the drawings is made as `mkdir -p` makes it.
  if (!options.outdir.empty()) {
    if (const Status made = make_directories(options.outdir); failed(made)) {
      std::fprintf(stderr, "vrkexport: the directory %s of --outdir cannot be made: %s (name another with --outdir)\n",
                   one_line(options.outdir).c_str(), cause_text(made).c_str());
      return 1;
    }
  }

  std::vector<Job> jobs(options.results.size());
  std::vector<std::string> drawings;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    jobs[i].result = options.results[i];
    jobs[i].drawing = options.output.empty() ? default_drawing_path(options.results[i], options.outdir,
                                                                    options.format, options.keep_extension)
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
  // The directory of a drawing named by -o, as the user named it.
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (refused[i]) continue;
    const std::string place = fs::path(jobs[i].drawing).parent_path().string();
    if (place.empty()) continue;
    FileIdentity id;
    if (const Status there = files.identity(place, id); failed(there)) {
      refused[i] = true;
      jobs[i].cause = "the directory " + place + " of the drawing cannot be used: " + cause_text(there) +
                      (error_number(there) == ENOENT ? " (make it, or use --outdir, which makes it)" : "");
    }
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
      line = fitted_line(line, terminal_columns());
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

