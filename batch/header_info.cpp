#include "batch/header_info.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "base/code_page_866.h"
#include "base/failure_cause.h"
#include "base/file_system.h"
#include "batch/answers.h"

namespace vrk {
namespace {

// A text field as --info shows it: without the blanks around it, in UTF-8,
// every byte of it; a control byte (a zero that ends a name early, say)
// shows as \xNN.
std::string trimmed_utf8(std::string_view cp866) {
  while (!cp866.empty() && cp866.back() == ' ') cp866.remove_suffix(1);
  while (!cp866.empty() && cp866.front() == ' ') cp866.remove_prefix(1);
  std::string shown;
  for (char c : cp866) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", b);
      shown += escape;
    } else {
      shown += cp866_to_utf8(std::string_view(&c, 1));
    }
  }
  return shown;
}

// A real of the header in full: the shortest text that reads back as the
// same single-precision value (178437.25, 5729637, 0.1).
std::string number(float v) {
  char text[48];
  const auto [end, error] = std::to_chars(text, text + sizeof text, v);
  return error == std::errc() ? std::string(text, end) : std::string("?");
}

std::string numbers(std::initializer_list<float> values) {
  std::string t;
  for (float v : values) t += (t.empty() ? "" : " ") + number(v);
  return t;
}

std::string whole_numbers(std::initializer_list<int> values) {
  std::string t;
  for (int v : values) t += (t.empty() ? "" : " ") + std::to_string(v);
  return t;
}

}  // namespace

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
  line("data band", number(h.data_band));
  if (h.form == ResultForm::point_result) line("extent", number(h.grid_width) + " x " + number(h.grid_height));
  line("axes", trimmed_utf8(h.horizontal_axis_name.view()) + ", " + trimmed_utf8(h.vertical_axis_name.view()));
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
  for (std::size_t q = 0; q < h.class_sets.size(); ++q) {
    std::string bounds;
    for (float b : h.class_sets[q].bounds) bounds += (bounds.empty() ? "" : " ") + number(b);
    line("bounds " + std::to_string(q + 1), bounds);
  }
  if (h.form == ResultForm::block_result) {
    std::string thresholds;
    for (float t : h.thresholds) thresholds += (thresholds.empty() ? "" : " ") + number(t);
    line("thresholds", thresholds);
  }
  line("model data file", trimmed_utf8(h.model_file.view()));
  line("auxiliary file", trimmed_utf8(h.aux_file.view()));
  line("auxiliary name", trimmed_utf8(h.aux_name.view()));
  line("auxiliary text", trimmed_utf8(h.aux_text.view()));
  const std::string integers = whole_numbers({h.aux_int_1, h.aux_int_2, h.aux_int_3});
  line("auxiliary numbers", h.form == ResultForm::block_result ? integers + " " + number(h.aux_real) : integers);
  line("reserved", numbers({h.reserved[0], h.reserved[1], h.reserved[2]}));
  return t;
}

int show_headers(const BatchOptions& options) {
  int status = 0;
  bool shown = false;
  PosixFileSystem files;
  for (const std::string& name : options.results) {
    FileHandle h;
    std::optional<ResultForm> form;
    ResultHeader header;
    std::string cause;
    if (const Status opened = files.open(name, OpenMode::read, h); failed(opened)) {
      cause = "cannot be opened: " + cause_text(opened);
    } else {
      Status read = read_result_form(files, h, form);
      if (!failed(read) && form) read = files.seek(h, 0);
      if (!failed(read) && form) read = read_result_header(files, h, *form, header);
      (void)files.close(h);
      if (error_number(read) != 0)
        cause = "cannot be read: " + cause_text(read);
      else if (failed(read))
        cause = "shorter than the header of a result file";
      else if (!form)
        cause = "not a result file (it does not begin with V3KG or V3KP)";
    }
    if (!cause.empty()) {
      std::fprintf(stderr, "vrkexport: %s: %s\n", one_line(name).c_str(), cause.c_str());
      status = 1;
      continue;
    }
    // Every byte of the text, a zero among them; a blank line between
    // the headers shown.
    const std::string text = (shown ? "\n" : "") + std::string("file: ") + name + "\n" + header_info(header);
    shown = true;
    (void)std::fwrite(text.data(), 1, text.size(), stdout);
  }
  // What could not be written (a full disk, a closed pipe) is a failure.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "vrkexport: cannot write the headers to standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return status;
}

}  // namespace vrk
