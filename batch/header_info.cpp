#include "batch/header_info.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "base/code_page_866.h"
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

std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

std::string numbers(std::initializer_list<double> values) {
  std::string t;
  for (double v : values) t += (t.empty() ? "" : " ") + number(v);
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
  line("auxiliary numbers", h.form == ResultForm::block_result
                                ? numbers({double(h.aux_int_1), double(h.aux_int_2), double(h.aux_int_3), h.aux_real})
                                : numbers({double(h.aux_int_1), double(h.aux_int_2), double(h.aux_int_3)}));
  line("reserved", numbers({h.reserved[0], h.reserved[1], h.reserved[2]}));
  return t;
}

int show_headers(const BatchOptions& options) {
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
    // Every byte of the text, a zero among them.
    const std::string text = (i > 0 ? "\n" : "") + std::string("file: ") + name + "\n" + header_info(header);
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
