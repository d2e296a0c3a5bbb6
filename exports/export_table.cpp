#include "exports/export_table.h"

#include <array>

#include "blockmap/block_map.h"
#include "contour/contour_map.h"
#include "profile/profile_export.h"

namespace vrk {
namespace {

ExportReport block_profile(ExportContext& c, const ExportAnswers& a) { return draw_block_profile(c, a.profile); }
ExportReport point_profile(ExportContext& c, const ExportAnswers& a) { return draw_point_profile(c, a.profile); }
ExportReport block_map(ExportContext& c, const ExportAnswers& a) { return draw_block_map(c, a.map); }
ExportReport contour_map(ExportContext& c, const ExportAnswers& a) { return draw_contour_map(c, a.map); }

constexpr std::array kExports = {
    ExportRow{ResultForm::block_result, true, ExportQuestion::profile_form, block_profile},
    ExportRow{ResultForm::point_result, true, ExportQuestion::profile_form, point_profile},
    ExportRow{ResultForm::block_result, false, ExportQuestion::map_form, block_map},
    ExportRow{ResultForm::point_result, false, ExportQuestion::contour_map_form, contour_map},
};

}  // namespace

std::span<const ExportRow> export_table() { return kExports; }

}  // namespace vrk
