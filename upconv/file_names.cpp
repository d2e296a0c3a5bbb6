/*
 * Derives the names that belong to a model from its path by text alone, without looking at the
 * disk; the directory is split off first, so that the rules apply to the file's own name.
 */
#include "upconv/file_names.h"

namespace vrk {
namespace {

std::size_t name_start(std::string_view file_name) {
  std::size_t slash = file_name.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

std::string directory_part(std::string_view file_name) {
  return std::string(file_name.substr(0, name_start(file_name)));
}

std::string side_file_name(std::string_view model_name, std::string_view extension) {
  std::size_t start = name_start(model_name);
  std::size_t stop = model_name.rfind('.');
  std::string name;
  // In "../MODEL" the last full stop is at 1, before the own name's start at 3, so only "../" is
  // kept.
  if (stop == std::string_view::npos || stop < start) {
    name = model_name.substr(0, start);
  } else {
    name = model_name.substr(0, stop + 1);
  }
  name += extension;
  return name;
}

std::string backup_file_name(std::string_view model_name) {
  std::size_t start = name_start(model_name);
  // Measured on the own name, so the cut never reaches into the directory: "dir/AB" gives
  // "dir/BAK".
  std::size_t keep = model_name.size() - start >= 3 ? model_name.size() - 3 : start;
  std::string name(model_name.substr(0, keep));
  name += "BAK";
  return name;
}

bool names_a_side_file(std::string_view model_name) {
  for (std::string_view extension : {"TVA", "TRD", "VRG", "APR"}) {
    if (same_name_any_case(side_file_name(model_name, extension), model_name)) return true;
  }
  return false;
}

}  // namespace vrk
