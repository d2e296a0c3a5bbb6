#pragma once
// The first screen of every pass of vrkacad's main loop: the title screen
// with the list of the result files of the current directory, the
// recognition of the chosen file's form, then the output target window.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dxf/group_writer.h"
#include "base/code_page_866.h"
#include "screen/file_chooser.h"
#include "base/file_system.h"
#include "base/fixed_text.h"
#include "screen/screen.h"
#include "results/result_header.h"

namespace vrk {

inline constexpr std::int32_t kFileListHelpTopic = 1;

// What the file selection hands to dispatch_export.
struct ExportChoice {
  // Both names are held in code page 866, as listed and typed;
  // file_name_on_disk gives the names the disk knows them by.
  FileName result_name;        // in the current directory, as listed
  // The result's name on the disk (its real bytes, also for a name the
  // list shows shortened); empty: file_name_on_disk of result_name.
  std::string result_disk_name;
  FixedText<30> output_path;   // the DXF file to write
  ResultForm result_form = ResultForm::block_result;
  std::int32_t stop_request = 0;  // nonzero: the user left the file list
};

// The title screen (rows 1 to 24) with the frame of the file list.
void draw_title_screen(Screen& s);

// Keeps, in their order, the files whose names on the disk have G or P in
// either case as the third character after the first "." (KRG, krp, ...).
void keep_result_names(std::vector<ListedFile>& files);

// Runs until the user has chosen a result file and an output target
// (stop_request 0, `target` set) or has left the file list (stop_request
// 1).  Every result file of the directory is listed.  A listed file that
// is not a result file, cannot be read or is shorter than its magic is
// refused with "Not a VRK 3.0 map file" and the list comes back.  A
// directory without result files says "No map files in current
// directory".
void select_result_file(Screen& s, FileSystem& files, OutputTarget& target, ExportChoice& choice);

}  // namespace vrk
