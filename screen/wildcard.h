#pragma once
// The DOS wildcard match of the directory search: "*" and "?" within the
// name and within the extension, letters compared without regard to case.

#include <string_view>

namespace vrk {

// True when `name` matches `mask` the way the DOS directory search matches
// it.  Name and mask are each split at their last "." into a name part and
// an extension (empty when there is no "."); the parts are matched
// separately: "*" stands for any run of characters, "?" for one character,
// or for none at the end of a part ("A?.K??" finds "A.KR").  A mask without
// a "." finds only names without an extension, and "*.*" finds every name.
// ASCII letters match either case, so "*.kr*" finds MAP1.KRG and map1.krg.
bool wildcard_match(std::string_view mask, std::string_view name);

}  // namespace vrk
