// A model data file through the whole-file reader and the data-point
// overlays of a map, a cross-section and the four kinds of profile: each
// overlay draws well-formed groups, or leaves an unreadable file out, and
// closes what it opened.

#include <cstddef>
#include <cstdint>

#include "drawing/data_points.h"
#include "dxf/byte_sink.h"
#include "dxf/memory_sink.h"
#include "fuzz/fuzz_support.h"
#include "modeldata/model_data.h"
#include "profile/profile_data_points.h"
#include "tests/support/memory_file_system.h"

namespace {

using vrk::Status;

// One overlay drawn into memory: complete, well-formed, and every file
// closed again.
template <typename Draw>
void overlay(vrk::test::MemoryFileSystem& files, bool binary, Draw&& draw) {
  vrk::MemorySink sink;
  vrk::OutputTarget target{binary, false};
  vrk::DxfWriter w{sink, target};
  // A binary drawing begins with the sentinel, which the decoder needs.
  if (binary) VRK_FUZZ_CHECK(!vrk::failed(vrk::dxf_begin_file(w)));
  VRK_FUZZ_CHECK(!vrk::failed(draw(w).status));
  VRK_FUZZ_CHECK(files.open_handles() == 0);
  VRK_FUZZ_CHECK(vrk::fuzz::well_formed_drawing(sink.bytes()));
}

void map_overlay(vrk::test::MemoryFileSystem& files, vrk::DrawingKind kind, bool binary) {
  vrk::DataPointPlacement p;
  p.drawing_kind = kind;
  p.azimuth = 30;
  p.data_band = 50;
  p.grid_left = -1000;
  p.grid_right = 1000;
  p.grid_bottom = -1000;
  p.grid_top = 1000;
  p.units_per_mm = 2;
  p.vert_units_per_mm = 0.5f;
  p.origin_x = 10;
  p.origin_y = -10;
  p.model_file.assign("TEST.MDL");
  overlay(files, binary,
          [&](vrk::DxfWriter& w) { return vrk::draw_data_points(w, files, p); });
}

void profile_overlay(vrk::test::MemoryFileSystem& files, vrk::DrawingKind kind, int variable_choice) {
  vrk::ProfilePointPlacement p;
  p.model_file.assign("TEST.MDL");
  p.variable_choice = variable_choice;
  p.quantity_name.assign("V1");
  p.drawing_kind = kind;
  p.azimuth = 60;
  p.data_band = 25;
  p.origin_x = 5;
  p.origin_y = 5;
  p.origin_z = 2;
  p.x0 = -500;
  p.x1 = 500;
  p.map_bottom = -100;
  p.map_top = 100;
  p.units_per_mm = 2;
  p.vert_units_per_mm = 0.25f;
  vrk::ProfileDataPointArrays points;
  VRK_FUZZ_CHECK(!failed(points.allocate()));
  overlay(files, false, [&](vrk::DxfWriter& w) { return vrk::draw_profile_data_points(w, files, p, points); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vrk::test::MemoryFileSystem files;
  files.put("TEST.MDL", data, size);
  vrk::ModelData model;
  if (!failed(vrk::read_model_data(files, "TEST.MDL", model))) {
    VRK_FUZZ_CHECK(static_cast<int>(model.coordinates.size()) == model.header.ncoord);
    VRK_FUZZ_CHECK(static_cast<int>(model.variables.size()) == model.header.nvar);
    for (const vrk::ModelPoint& point : model.points) {
      VRK_FUZZ_CHECK(static_cast<int>(point.coords.size()) == model.header.ncoord);
      VRK_FUZZ_CHECK(static_cast<int>(point.values.size()) == model.header.nvar);
    }
  }
  VRK_FUZZ_CHECK(files.open_handles() == 0);
  map_overlay(files, vrk::kMapOfVariable, size % 2 == 1);
  map_overlay(files, vrk::kCrossSection, size % 2 == 0);
  const vrk::DrawingKind profile_kinds[] = {vrk::kProfileAlongX, vrk::kProfileAlongAzimuth, vrk::kVerticalProfile,
                                            vrk::kProfileAtLevel};
  profile_overlay(files, profile_kinds[size % 4], size % 3 == 0 ? 2 : 1);
  return 0;
}
