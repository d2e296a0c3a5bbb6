#include "shell/export_loop.h"

#include <string>

#include "base/critical_error.h"
#include "screen/help_viewer.h"
#include "shell/configuration.h"
#include "shell/export_screens.h"

namespace vrk {

void dispatch_export(ExportShell& shell, const ExportChoice& choice) {
  Screen& s = shell.screen;
  FormQuestions forms(s);
  ProgressWindows windows(s);
  ExportPlace place{shell.files,   shell.target, shell.settings, shell.exports,
                    shell.asker != nullptr ? *shell.asker : forms, {}, &windows};
  place.also_read = shell.program_files;
  const std::string result =
      choice.result_disk_name.empty() ? file_name_on_disk(choice.result_name.trimmed()) : choice.result_disk_name;
  const ExportReport report =
      export_file(place, result, file_name_on_disk(choice.output_path.trimmed()), choice.result_form);
  tell_export_end(s, report);
  // The help page of the finished drawing comes only now, when the file is
  // complete under its name.
  if (!failed(report.status) && s.on_help != nullptr) s.on_help(s, s.help_context);
}

void run_export_loop(Screen& s, FileSystem& files, std::string_view program_directory,
                     std::span<const ExportRow> exports) {
  install_critical_error_handler();
  Configuration configuration;
  read_configuration(files, program_directory, configuration);
  s.sound_on = configuration.sound_on();
  HelpState help;
  init_help(s, help, files, program_directory, "vrkacad");
  // The colour text mode: a blank screen.
  set_colors(s, 7, 0);
  clear_rows(s, 1, kScreenRows);

  ExportShell shell{s, files, OutputTarget{}, DrawingSettings{}, exports};
  std::string home(program_directory);
  if (!home.empty() && home.back() != '/') home += '/';
  shell.program_files = {{"help file", home + "vrkacad.hlp"}, {"configuration file", home + std::string(kConfigurationName)}};
  for (;;) {
    cursor_off(s);
    ExportChoice choice;
    select_result_file(s, files, shell.target, choice);
    if (choice.stop_request != 0) break;
    dispatch_export(shell, choice);
  }

  set_cursor(s, 1, 1);
  clear_rows(s, 1, kScreenRows);
  s.cursor_shape = kCursorUnderline;
  set_colors(s, 7, 0);
  present(s);
  close_help(help);
}

int run_vrkacad(Console& console, FileSystem& files) {
  std::string directory;
  // With an empty directory read_configuration adds no slash and opens plain "config.vrk", which
  // is looked up in the current directory.
  if (failed(executable_directory(directory))) directory.clear();
  Screen screen(console);
  run_export_loop(screen, files, directory);
  return 0;
}

}  // namespace vrk
