#include "shell/export_screens.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/code_page_866.h"
#include "contour/contour_point_file.h"
#include "profile/profile_parameters.h"

namespace vrk {

Status FormQuestions::ask(ExportQuestion question, const ResultHeader& header, DrawingSettings& settings,
                          ExportAnswers& answers) {
  switch (question) {
    case ExportQuestion::profile_form:
      answers.profile = ask_profile_parameters(screen_, header);
      return failed_if(answers.profile.variable_choice == 0);
    case ExportQuestion::contour_map_form:
      answers.map.contour_density = 3;
      break;
    case ExportQuestion::map_form:
      answers.map.contour_density = 0;
      break;
  }
  return failed_if(ask_grid_parameters(screen_, header, settings, answers.map) == 0);
}

namespace {

void show_step(Screen& screen, int colour, std::string_view first, std::string_view second) {
  put_text_at(screen, colour, 2, 11, 27, first);
  put_text_at(screen, colour, 2, 12, 27, second);
  present(screen);
}

// The I6 text of a count, left-justified.
FixedText<6> count_text(int n) {
  char digits[12];
  int len = 0;
  if (n > 999999) return FixedText<6>("******");
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  char out[6];
  std::memset(out, ' ', sizeof out);
  for (int k = 0; k < len; ++k) out[k] = digits[len - 1 - k];
  return FixedText<6>(std::string_view(out, sizeof out));
}

}  // namespace

void ProgressWindows::writing() { show_writing_file(screen_); }

void ProgressWindows::reading() {
  set_colors(screen_, 14, 2);
  draw_window(screen_, 9, 25, 14, 45, "Export :");
  put_text_at(screen_, 29, 2, 11, 29, "Reading file");
  present(screen_);
}

void ProgressWindows::tracing(int) { show_step(screen_, 14, "  Level :        ", "Contour :        "); }

void ProgressWindows::level_begun(int number, int) {
  put_text_at(screen_, 14, 2, 11, 37, count_text(number).view());
  put_text_at(screen_, 14, 2, 12, 37, "      ");
  present(screen_);
}

void ProgressWindows::contour_found(int count) {
  put_text_at(screen_, 14, 2, 12, 37, count_text(count).view());
  if (count % 256 == 0) present(screen_);
}

void ProgressWindows::drawing_data_points() { show_step(screen_, 29, "      data       ", "     points      "); }

namespace {

constexpr std::size_t kBoxLine = 40;

// A text for a box line: in code page 866, its end kept when it is too
// long (the end of a path tells most).
std::string box_text(const std::string& utf8) {
  std::string t = utf8_to_cp866(utf8);
  if (t.size() > kBoxLine) t = "..." + t.substr(t.size() - (kBoxLine - 3));
  return t;
}

// "OUTPUT = INPUT" in the 40 characters of a box line: a long output name
// gives up its beginning, so that the input always shows whole.
std::string both_names(std::string_view output, std::string_view input) {
  const std::string tail = " = " + std::string(input);
  if (output.size() + tail.size() > kBoxLine && tail.size() + 2 < kBoxLine)
    return ".." + std::string(output.substr(output.size() - std::min(output.size(), kBoxLine - 2 - tail.size()))) + tail;
  return std::string(output) + tail;
}

// What to do about a failed write of the drawing, by its cause.
std::string_view write_remedy(int error) {
  switch (error) {
    case EIO: return "Maybe, the disk is failing";
    case EFBIG: return "Maybe, a limit of the file size";
    case EDQUOT: return "Maybe, the disk quota is used up";
    case EPERM:
    case EACCES: return "Maybe, no permission to write there";
    case EROFS: return "The disk is write-protected";
    default: return "The drawing is not written";
  }
}

}  // namespace

void show_export_report(Screen& s, const ExportReport& r) {
  if (r.cut_record)
    warning_box(s, "Result ends inside a record !", std::to_string(r.records_read) + " records read, the rest lost");
  if (!r.missing_model_file.is_blank())
    warning_box(s, "File not found : " + std::string(r.missing_model_file.trimmed()), "The drawing has no data points");
  const int error = error_number(r.status);
  const std::string cause = box_text(cause_text(r.status));
  switch (r.cause) {
    case ExportCause::none:
    case ExportCause::cancelled: return;
    case ExportCause::result_unopened:
    case ExportCause::read_failed:
      if (error == 0) return io_error_box(s);
      return io_error_box(s, r.detail.empty() ? cause : box_text(r.detail + " : " + cause_text(r.status)));
    case ExportCause::damaged_result: return damaged_result_box(s);
    case ExportCause::kind_not_drawable: return error_box(s, "Drawing kind " + r.detail, "cannot be drawn");
    case ExportCause::too_large:
      return too_large_box(s, r.detail.empty() ? std::string_view("Too many grid lines for any sheet") : r.detail);
    case ExportCause::no_memory: return error_box(s, "Not enough memory", r.detail.empty() ? "for the drawing" : r.detail);
    case ExportCause::scratch_file_refused:
      return error_box(s, std::string("Cannot create ") + kContourPointFile + " in", box_text(r.detail));
    case ExportCause::dangling_link: return error_box(s, "The output is a link", "to a file that does not exist");
    case ExportCause::output_refused:
      if (error == 0) return io_error_box(s);
      return error_box(s, "Cannot write the drawing :", cause);
    case ExportCause::write_failed:
      if (error == 0 || error == ENOSPC) return write_error_box(s);
      return error_box(s, box_text("Write error : " + cause_text(r.status)), write_remedy(error));
    case ExportCause::mode_not_kept:
      return error_box(s, "Cannot keep the permissions :", error == 0 ? std::string("Input/output error") : cause);
    case ExportCause::output_is_input:
      return error_box(s, "The output is the " + r.detail, both_names(r.output_name, r.input_name));
    case ExportCause::short_result: return error_box(s, "Damaged result file !", "It ends inside its header");
    case ExportCause::directory_unsynced:
      return error_box(s, "Directory sync failed !", "A power loss may lose the drawing");
  }
}

void tell_export_end(Screen& s, const ExportReport& report) {
  show_export_report(s, report);
  if (failed(report.status)) return;
  if (report.help_topic > 0) set_help_topic(s, report.help_topic);
  sound_signal(s, 1);
}

}  // namespace vrk
