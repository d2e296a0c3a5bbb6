// export_result RESULT OUT.DXF [--binary] [--windows] [--variable K]
//     [--units-per-mm U] [--vert-units-per-mm V] [--density D]
//
// One real export of vrkacad without a terminal: dispatch_export on the
// result file, the parameter form answered by scripted keys (the given
// fields typed over, F5 until the variable K, Enter, Enter at every size
// warning).  Prints the time of the export and the size of the drawing.
// The numbers go into the map and cross-section forms; a profile is drawn
// with the defaults of its form.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "drawing/map_parameters.h"
#include "base/file_system.h"
#include "screen/scripted_console.h"
#include "shell/export_loop.h"

namespace {

using namespace vrk;

struct Options {
  std::string result, output;
  bool binary = false, windows = false;
  int variable = 0;
  std::string units, vert_units, density;
};

int usage() {
  std::fputs(
      "usage: export_result RESULT OUT.DXF [--binary] [--windows] [--variable K]\n"
      "                     [--units-per-mm U] [--vert-units-per-mm V] [--density D]\n",
      stderr);
  return 2;
}

std::optional<Options> parse(int argc, char** argv) {
  Options o;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--binary") {
      o.binary = true;
    } else if (a == "--windows") {
      o.windows = true;
    } else if (a == "--variable" && has_value) {
      o.variable = std::atoi(argv[++i]);
    } else if (a == "--units-per-mm" && has_value) {
      o.units = argv[++i];
    } else if (a == "--vert-units-per-mm" && has_value) {
      o.vert_units = argv[++i];
    } else if (a == "--density" && has_value) {
      o.density = argv[++i];
    } else if (!a.starts_with("--") && positional < 2) {
      (positional++ == 0 ? o.result : o.output) = a;
    } else {
      return std::nullopt;
    }
  }
  if (positional != 2 || o.variable < 0 || o.variable > 5) return std::nullopt;
  return o;
}

// Types the fields of a form in screen order (field 1 holds the cursor at
// the start; Tab goes to the next field's start; a field typed in full
// leaves the cursor at the next one's start).
struct FormTyping {
  ScriptedConsole& console;
  int at = 0;
  void field(int n, const std::string& text) {
    if (text.empty()) return;
    if (at == 0) {
      console.push(kKeyHome);
      at = 1;
    }
    for (; at < n; ++at) console.push(kKeyTab);
    std::string t = text.substr(0, 12);
    t.resize(12, ' ');
    console.push_text(t);
    at = n + 1;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse(argc, argv);
  if (!options) return usage();
  const Options& o = *options;

  PosixFileSystem files;
  FileHandle h;
  std::optional<ResultForm> form;
  ResultHeader header;
  if (failed(files.open(o.result, OpenMode::read, h))) {
    std::fprintf(stderr, "export_result: cannot open %s\n", o.result.c_str());
    return 1;
  }
  const bool readable = !failed(read_result_form(files, h, form)) && form && !failed(files.seek(h, 0)) &&
                        !failed(read_result_header(files, h, *form, header));
  (void)files.close(h);
  if (!readable) {
    std::fprintf(stderr, "export_result: %s is not a readable result file\n", o.result.c_str());
    return 1;
  }

  ScriptedConsole console;
  Screen screen(console);
  screen.sound_on = false;
  if (is_map_kind(header.drawing_kind)) {
    FormTyping typing{console};
    const bool section = header.drawing_kind == kCrossSection;
    typing.field(1, o.units);
    if (section) typing.field(4, o.vert_units);
    if (form == ResultForm::point_result) typing.field(section ? 13 : 8, o.density);
    if (o.variable != 0) {
      // The form starts at the last present quantity.
      std::int32_t choice = header.third_present ? 5 : header.second_present ? 3 : 1;
      for (int i = 0; i < 5 && choice != o.variable; ++i) {
        console.push(function_key(5));
        choice = next_variable_choice(choice, header);
      }
      if (choice != o.variable) {
        std::fprintf(stderr, "export_result: variable %d is not in this result\n", o.variable);
        return 1;
      }
    }
  }
  console.push(kKeyEnter);
  for (int i = 0; i < 6; ++i) console.push(kKeyEnter);  // size warnings, messages

  ExportShell shell{screen, files, OutputTarget{o.binary, o.windows}, DrawingSettings{}};
  ExportChoice choice;
  choice.result_name.assign(o.result);
  choice.output_path.assign(o.output);
  choice.result_form = *form;
  if (o.result.size() > FileName::width || o.output.size() > decltype(choice.output_path)::width) {
    std::fputs("export_result: names of at most 13 and 30 characters\n", stderr);
    return 2;
  }

  const auto start = std::chrono::steady_clock::now();
  dispatch_export(shell, choice);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::error_code ec;
  const auto size = std::filesystem::file_size(o.output, ec);
  if (ec) {
    std::fprintf(stderr, "export_result: no drawing written (%.3f s)\n", seconds);
    return 1;
  }
  std::printf("%s -> %s: %.3f s, %llu bytes, %.1f MB/s\n", o.result.c_str(), o.output.c_str(), seconds,
              static_cast<unsigned long long>(size), static_cast<double>(size) / 1e6 / seconds);
  return 0;
}
