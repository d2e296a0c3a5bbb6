#pragma once
// The first screen of every pass of vrkacad's main loop: the title screen
// with the list of the result files of the current directory, the
// recognition of the chosen file's form, then the output target window.

#include <cstdint>
#include <optional>
#include <span>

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
  FileName result_name;        // in the current directory
  FixedText<30> output_path;   // the DXF file to write
  ResultForm result_form = ResultForm::block_result;
  std::int32_t stop_request = 0;  // nonzero: the user left the file list
};

// The title screen (rows 1 to 24) with the frame of the file list.
void draw_title_screen(Screen& s);

// Keeps, in their order, the names whose third character after the first
// "." is G or P in either case (KRG, krp, ...), and returns their count.
int keep_result_names(std::span<FileName> names, int count);

// Runs until the user has chosen a result file and an output target
// (stop_request 0, `target` set) or has left the file list (stop_request
// 1).  A listed file that is not a result file, cannot be read or is
// shorter than its magic is refused with "Not a VRK 3.0 map file" and the
// list comes back.  A directory without result files says "No map files in
// current directory" unless the list has said that names were left out.
void select_result_file(Screen& s, FileSystem& files, OutputTarget& target, ExportChoice& choice);

}  // namespace vrk
