#pragma once
// The output target window: the name of the DXF file, binary or ASCII DXF,
// and the code page of the Cyrillic texts, asked in this order after the
// user has picked a result file.  Esc at any stage abandons the whole
// dialog.

#include <cstdint>
#include <string_view>

#include "dxf/group_writer.h"
#include "screen/file_chooser.h"
#include "base/file_system.h"
#include "base/fixed_text.h"
#include "screen/screen.h"

namespace vrk {

inline constexpr std::int32_t kOutputFileHelpTopic = 3;
inline constexpr std::int32_t kFileTypeHelpTopic = 21;
inline constexpr std::int32_t kCodePageHelpTopic = 22;

// Returns the stop request: 0 when all three stages were completed, with
// `output_path` holding the typed name followed by ".DXF" and `target`
// both choices; 1 after Esc (output_path and target then hold whatever
// the dialog had reached).  The window stays on the screen.  The only file
// accesses are the test whether the output exists and, when it does not,
// whether it can be created; a file so created is deleted at once.  Both
// test the typed name (code page 866) under its UTF-8 name on the disk.
// The proposed name is the result's name up to its first "."; for a name
// the list shows shortened, `result_disk_name` (its name on the disk)
// gives the whole of it where the field can hold it.
std::int32_t ask_output_target(Screen& s, FileSystem& files, const FileName& result_name, FixedText<30>& output_path,
                               OutputTarget& target, std::string_view result_disk_name = {});

}  // namespace vrk
