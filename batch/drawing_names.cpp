#include "batch/drawing_names.h"

#include <filesystem>
#include <map>

#include "base/file_system.h"
#include "batch/call_files.h"

namespace vrk {

namespace fs = std::filesystem;

std::string default_drawing_path(const std::string& result, const std::string& outdir, GisFormat format,
                                 bool keep_extension) {
  std::string name = fs::path(result).filename().string();
  const auto dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    if (keep_extension && dot + 1 < name.size())
      name[dot] = '_';
    else
      name.erase(dot);
  }
  name += gis_format_extension(format);
  return outdir.empty() ? name : (fs::path(outdir) / name).string();
}

std::string absolute_path(const std::string& path) {
  PosixFileSystem files;
  std::string here;
  if (path.empty() || path.front() == '/' || failed(files.current_directory(here))) return path;
  return here + (here.back() == '/' ? "" : "/") + path;
}

std::vector<int> same_drawing_as(const std::vector<std::string>& drawings) {
  PosixFileSystem files;
  std::vector<int> same(drawings.size(), -1);
  std::map<std::string, int> seen;
  for (std::size_t i = 0; i < drawings.size(); ++i) {
    const auto [at, fresh] = seen.emplace(drawing_place_key(files, drawings[i]), static_cast<int>(i));
    if (!fresh) same[i] = at->second;
  }
  return same;
}

}  // namespace vrk
