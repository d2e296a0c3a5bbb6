#pragma once
// The names of the files of one 2.0 model: its side files (trend, variogram,
// a priori model, and the 3.0 side file), its backup, and the directory in
// which the converted file is made (docs/formats.md, "File names").

#include <string>
#include <string_view>

#include "base/file_name_case.h"
#include "base/file_system.h"

namespace vrk {

// The directory part of a file name, up to and including its last "/"
// ("" for a name in the current directory).
std::string directory_part(std::string_view file_name);

// The model file name up to and including the last full stop of its own
// name, followed by `extension`; a name without a full stop gives the
// extension alone, in the model's directory.  A full stop in a directory
// name does not count: "../MODEL" has its side files in "../".
std::string side_file_name(std::string_view model_name, std::string_view extension);

// The model file name with the last three characters of its own name
// replaced by "BAK" ("MODEL" -> "MOBAK"); a name of fewer than three
// characters becomes "BAK".
std::string backup_file_name(std::string_view model_name);

// Whether the model file bears the name of one of its own side files
// ("TVA", "TRD", "VRG", "APR"), whatever the case of the letters: the side
// files are found in any case and deleted once read.
bool names_a_side_file(std::string_view model_name);

}  // namespace vrk
