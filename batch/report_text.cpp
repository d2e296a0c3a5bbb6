#include "batch/report_text.h"

#include "base/code_page_866.h"
#include "contour/contour_point_file.h"

namespace vrk {
namespace {

// ": " and the system's words, when it gave any.
std::string because(Status status) {
  const std::string words = cause_text(status);
  return words.empty() ? std::string() : ": " + words;
}

std::string write_remedy(int error) {
  switch (error) {
    case 0:
    case ENOSPC: return " (maybe, disk full)";
    case EIO: return " (maybe, the disk is failing)";
    case EFBIG: return " (maybe, a file size limit: see ulimit -f)";
    case EDQUOT: return " (the disk quota is used up)";
    case EPERM:
    case EACCES: return " (no permission to write there)";
    case EROFS: return " (the disk is write-protected)";
    default: return "";
  }
}

}  // namespace

std::string failure_text(const ExportReport& r, const std::string& drawing) {
  const int error = error_number(r.status);
  switch (r.cause) {
    case ExportCause::none: return {};
    case ExportCause::cancelled: return "the export was cancelled";
    case ExportCause::result_unopened: return "cannot be opened" + because(r.status);
    case ExportCause::read_failed:
      if (!r.detail.empty())
        return "the model data file " + cp866_to_utf8(r.detail) + " cannot be read" + because(r.status);
      return "cannot be read" + because(r.status);
    case ExportCause::damaged_result: return "Damaged result file ! A value is not a number";
    case ExportCause::kind_not_drawable: return "Drawing kind " + r.detail + " cannot be drawn";
    case ExportCause::too_large:
      return "Drawing too large ! " + (r.detail.empty() ? std::string("Too many grid lines for any sheet") : r.detail);
    case ExportCause::no_memory:
      return "Not enough memory" + (r.detail.empty() ? std::string() : " " + r.detail) +
             " (fewer --threads or -j, or more memory)";
    case ExportCause::scratch_file_refused:
      return std::string("Cannot create ") + kContourPointFile + " in " + r.detail + because(r.status) +
             " (TMPDIR names where)";
    case ExportCause::dangling_link: return "The output is a link to a file that does not exist";
    case ExportCause::output_refused:
      return "cannot write " + (r.detail.empty() ? drawing : r.detail) + because(r.status);
    case ExportCause::write_failed: return "Write error" + because(r.status) + write_remedy(error);
    case ExportCause::mode_not_kept:
      return "Cannot keep the permissions : " + (error == 0 ? std::string("Input/output error") : cause_text(r.status));
    case ExportCause::output_is_input:
      return "The output is the " + r.detail + " " + r.output_name + " = " + r.input_name;
    case ExportCause::short_result: return "shorter than the header of a result file";
    case ExportCause::directory_unsynced:
      return "Directory sync failed ! A power loss may lose the drawing" + because(r.status);
  }
  return "not written";
}

std::vector<std::string> warning_texts(const ExportReport& r) {
  std::vector<std::string> lines;
  if (r.cut_record)
    lines.push_back(cut_record_warning(r.records_read, "the drawing is"));
  if (!r.missing_model_file.is_blank())
    lines.push_back("File not found : " + cp866_to_utf8(r.missing_model_file.trimmed()) +
                    " (the drawing has no data points)");
  return lines;
}

}  // namespace vrk
