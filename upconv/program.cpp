#include <ostream>
#include <string>

#include "upconv/model_conversion.h"
#include "upconv/side_files.h"
#include "upconv/upconv.h"

namespace vrk {

int run_upconv(int argc, const char* const* argv, FileSystem& files, std::ostream& out, std::ostream& err) {
  if (argc < 2) {
    out << " VRK 2.0 to 3.0 file convertor\r\n"
        << " USAGE : upconv mdl-file\r\n";
    out.flush();
    return 0;
  }
  // The whole argument: a path cut at a fixed width could name another file.
  const std::string model_name(argv[1]);
  ModelShape shape;
  Sills sills{};
  Status status = convert_model_file(files, model_name, shape, err);
  if (status == kOk) status = convert_trend_file(files, model_name, shape.ncoord, shape.nvar);
  if (status == kOk) status = convert_variogram_file(files, model_name, shape.ncoord, shape.nvar, sills);
  if (status == kOk) status = convert_prior_model_file(files, model_name, shape.ncoord, shape.nvar, sills);
  if (status == kOk) return 0;
  out << "Return code " << 1 << "\r\n";
  out.flush();
  return 1;
}

}  // namespace vrk
