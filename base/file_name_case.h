#pragma once
// Files found whatever the case of the letters of their names: the package
// ran where "walker.mdl" and "WALKER.MDL" named one file, and its files name
// each other so (a result header names its model data file, a model file
// its side files), while the disk here tells the cases apart.

#include <string>
#include <string_view>

#include "base/file_system.h"
#include "base/status.h"

namespace vrk {

// Whether two names on the disk (UTF-8) differ at most in the case of
// their letters: the Latin letters and the Cyrillic ones ("карта.krg" and
// "КАРТА.KRG").  Every other byte must be equal.
bool same_name_any_case(std::string_view a, std::string_view b);

// What to take when no file bears exactly the wanted name but several
// differ from it only in case.
enum class AnyCaseMatches {
  first,  // the first of them by name
  only,   // none: it is not known which one is meant
};

// Finds the regular file that `wanted` names, whatever the case of the
// letters of its own name (the directory part is taken as it is).  A file
// of exactly that name is preferred.  `found` (directory part included) is
// left empty when the directory holds no such regular file; a directory
// that cannot be listed is a failure.
[[nodiscard]] Status find_file_any_case(FileSystem& files, std::string_view wanted, std::string& found,
                                        AnyCaseMatches matches = AnyCaseMatches::first);

}  // namespace vrk
