#include "batch/drawing_names.h"

#include <filesystem>
#include <map>

namespace vrk {

namespace fs = std::filesystem;

std::string absolute_path(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

std::string default_drawing_path(const std::string& result, const std::string& outdir) {
  std::string name = fs::path(result).filename().string();
  const auto dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  name += ".DXF";
  return outdir.empty() ? name : (fs::path(outdir) / name).string();
}

std::string file_key(const std::string& path) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? absolute_path(path) : p.string();
}

std::vector<int> same_drawing_as(const std::vector<std::string>& drawings) {
  std::vector<int> same(drawings.size(), -1);
  std::map<std::string, int> seen;
  for (std::size_t i = 0; i < drawings.size(); ++i) {
    const auto [at, fresh] = seen.emplace(file_key(drawings[i]), static_cast<int>(i));
    if (!fresh) same[i] = at->second;
  }
  return same;
}

}  // namespace vrk
