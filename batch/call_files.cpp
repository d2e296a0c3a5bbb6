#include "batch/call_files.h"

#include <algorithm>
#include <optional>

#include "drawing/data_points.h"
#include "results/result_header.h"

namespace vrk {
namespace {

// The directory part of a path with its slash ("" for a bare name).
std::string directory_part(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::string drawing_place_key(FileSystem& files, const std::string& drawing) {
  std::string target;
  FileIdentity directory;
  if (failed(files.resolve(drawing, target))) return "?" + drawing;
  const std::string place = directory_part(target);
  if (failed(files.identity(place.empty() ? "." : place, directory))) return "?" + drawing;
  return std::to_string(directory.device) + ":" + std::to_string(directory.inode) + "/" +
         target.substr(place.size());
}

std::vector<CallInput> call_inputs(FileSystem& files, const std::vector<std::string>& results) {
  std::vector<CallInput> inputs;
  auto add = [&](std::string what, const std::string& name) {
    FileIdentity id;
    if (!failed(files.identity(name, id))) inputs.push_back({std::move(what), id});
  };
  for (const std::string& result : results) {
    add("the result " + result, result);
    FileHandle h;
    if (failed(files.open(result, OpenMode::read, h))) continue;
    std::optional<ResultForm> form;
    ResultHeader header;
    const bool read = !failed(read_result_form(files, h, form)) && form && !failed(files.seek(h, 0)) &&
                      !failed(read_result_header(files, h, *form, header));
    (void)files.close(h);
    if (!read) continue;
    const std::string model = model_file_on_disk(files, header.model_file, directory_part(result));
    if (!model.empty()) add("the model data file " + model + " of " + result, model);
  }
  // The first of one identity stays first: a result before the model data
  // file of a later one.
  std::stable_sort(inputs.begin(), inputs.end(), [](const CallInput& a, const CallInput& b) { return a.id < b.id; });
  return inputs;
}

const CallInput* input_at(FileSystem& files, const std::string& drawing, const std::vector<CallInput>& inputs) {
  std::string target;
  FileIdentity earlier;
  if (failed(files.resolve(drawing, target)) || !files.exists(target) || failed(files.identity(target, earlier)))
    return nullptr;
  const auto at = std::lower_bound(inputs.begin(), inputs.end(), earlier,
                                   [](const CallInput& input, const FileIdentity& id) { return input.id < id; });
  return at != inputs.end() && at->id == earlier ? &*at : nullptr;
}

}  // namespace vrk
