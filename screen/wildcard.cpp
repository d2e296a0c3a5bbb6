#include "screen/wildcard.h"

namespace vrk {
namespace {

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// One part of a name against one part of a mask.
bool match_part(std::string_view mask, std::string_view part) {
  if (mask.empty()) return part.empty();
  char m = mask.front();
  if (m == '*') {
    mask.remove_prefix(1);
    for (std::size_t skip = 0; skip <= part.size(); ++skip) {
      if (match_part(mask, part.substr(skip))) return true;
    }
    return false;
  }
  if (part.empty()) {
    // Question marks left at the end of a part match nothing, as in DOS.
    return mask.find_first_not_of("?*") == std::string_view::npos;
  }
  if (m != '?' && fold(m) != fold(part.front())) return false;
  return match_part(mask.substr(1), part.substr(1));
}

void split(std::string_view s, std::string_view& base, std::string_view& extension) {
  auto dot = s.rfind('.');
  if (dot == std::string_view::npos) {
    base = s;
    extension = {};
  } else {
    base = s.substr(0, dot);
    extension = s.substr(dot + 1);
  }
}

}  // namespace

bool wildcard_match(std::string_view mask, std::string_view name) {
  std::string_view mask_base, mask_ext, name_base, name_ext;
  split(mask, mask_base, mask_ext);
  split(name, name_base, name_ext);
  return match_part(mask_base, name_base) && match_part(mask_ext, name_ext);
}

}  // namespace vrk
