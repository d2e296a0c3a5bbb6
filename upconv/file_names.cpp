#include "upconv/file_names.h"

#include <vector>

namespace vrk {
namespace {

std::size_t name_start(std::string_view file_name) {
  std::size_t slash = file_name.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_name_any_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string directory_part(std::string_view file_name) {
  return std::string(file_name.substr(0, name_start(file_name)));
}

std::string side_file_name(std::string_view model_name, std::string_view extension) {
  std::size_t start = name_start(model_name);
  std::size_t stop = model_name.rfind('.');
  std::string name;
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

Status find_file_any_case(FileSystem& files, std::string_view wanted, std::string& found) {
  found.clear();
  std::string directory = directory_part(wanted);
  std::string_view own = wanted.substr(directory.size());
  std::vector<std::string> names;
  if (own.empty()) return kOk;
  if (files.list_files(directory, names) != kOk) return kFailed;
  const std::string* any_case = nullptr;
  for (const std::string& n : names) {
    if (n == own) {
      any_case = &n;
      break;
    }
    if (!any_case && same_name_any_case(n, own)) any_case = &n;
  }
  if (any_case) found = directory + *any_case;
  return kOk;
}

}  // namespace vrk
