// The exports of vrkacad, one row per result form and group of drawing
// kinds.
#include <array>

#include "blockmap/block_map.h"
#include "contour/contour_map.h"
#include "profile/profile_export.h"
#include "shell/export_loop.h"

namespace vrk {
namespace {

constexpr std::array kExports = {
    ExportRow{ResultForm::block_result, true, export_block_profile},
    ExportRow{ResultForm::point_result, true, export_point_profile},
    ExportRow{ResultForm::block_result, false, export_block_map},
    ExportRow{ResultForm::point_result, false, export_contour_map},
};

}  // namespace

std::span<const ExportRow> export_table() { return kExports; }

}  // namespace vrk
