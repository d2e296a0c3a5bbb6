#include <ostream>
#include <string>

#include "upconv/file_names.h"
#include "upconv/model_conversion.h"
#include "upconv/side_files.h"
#include "upconv/upconv.h"

namespace vrk {
namespace {

// A side file's name that leads to something else than a readable regular
// file (a FIFO, a device, a directory, a dangling link) stops the run
// before anything changes: reading it could wait for ever, and the steps
// would take it for a missing file and go on.
Status check_side_files(FileSystem& files, std::string_view model_name, FailureCause& cause) {
  for (std::string_view extension : {"TRD", "VRG", "APR", "TVA"}) {
    const std::string name = side_file_name(model_name, extension);
    if (!files.exists(name)) continue;
    FileHandle probe;
    if (const Status s = files.open(name, OpenMode::read, probe); failed(s))
      return cause.fail(s, "cannot read the side file " + name);
    (void)files.close(probe);
  }
  return Status::ok;
}

}  // namespace

Status run_upconv(int argc, const char* const* argv, FileSystem& files, std::ostream& out, std::ostream& err) {
  const std::string_view first = argc >= 2 && argv[1] ? argv[1] : "";
  if (argc < 2 || first == "-h" || first == "--help") {
    out << " VRK 2.0 to 3.0 file convertor\r\n"
        << " USAGE : upconv mdl-file\r\n";
    out.flush();
    return Status::ok;
  }
  // The whole argument: a path cut at a fixed width could name another file.
  const std::string model_name(first);
  ModelShape shape;
  Sills sills{};
  FailureCause cause;
  Status status = model_name.empty() ? cause.fail("no model file given") : Status::ok;
  if (!failed(status)) status = check_side_files(files, model_name, cause);
  if (!failed(status)) status = convert_model_file(files, model_name, shape, cause);
  // Past this point the user is told that the model is converted: a second
  // run would refuse it.
  const bool converted = !failed(status);
  if (!failed(status)) status = convert_trend_file(files, model_name, shape.ncoord, shape.nvar, cause);
  if (!failed(status)) status = convert_variogram_file(files, model_name, shape.ncoord, shape.nvar, sills, cause);
  if (!failed(status)) status = convert_prior_model_file(files, model_name, shape.ncoord, shape.nvar, sills, cause);
  if (!failed(status)) return Status::ok;
  err << "upconv: " << (cause.known() ? cause.line() : std::string("the conversion failed"));
  if (converted) err << " (" << one_line(model_name) << " itself is converted)";
  err << '\n';
  err.flush();
  out << "Return code " << status_code(Status::failed) << "\r\n";
  out.flush();
  return Status::failed;
}

}  // namespace vrk
