#include "results/profile_result.h"

#include "results/grid_result.h"

namespace vrk {
namespace {

constexpr float kMissingValue = 1.0E-30f;

}  // namespace

float profile_start_of(const ResultHeader& header, float units_per_mm) {
  switch (header.drawing_kind) {
    case kProfileAlongX: return header.origin_x / units_per_mm;
    case kVerticalProfile: return header.origin_z / units_per_mm;
    default: return 0.0f;
  }
}

// A variance name takes exactly 20 characters: the variable's 10, copied untrimmed so that the
// suffix always begins at index 10, and the 10 of the suffix without its closing zero.
FixedText<20> profile_quantity_name(const ResultHeader& header, int variable_choice) {
  FixedText<20> name;
  auto variance_of = [&name](const FixedText<10>& variable) {
    for (std::size_t i = 0; i < 10; ++i) name[i] = variable[i];
    constexpr char kSuffix[] = "-variance ";
    for (std::size_t i = 0; i < 10; ++i) name[10 + i] = static_cast<std::uint8_t>(kSuffix[i]);
  };
  switch (variable_choice) {
    case 1: name.assign(header.first_name); break;
    case 2: variance_of(header.first_name); break;
    case 3: name.assign(header.second_name); break;
    case 4: variance_of(header.second_name); break;
    case 5: name = header.third_name; break;
    default: break;
  }
  return name;
}

FixedText<4> profile_quantity_units(const ResultHeader& header, int variable_choice) {
  if (variable_choice == 1) return header.first_units;
  if (variable_choice == 3) return header.second_units;
  return FixedText<4>();
}

Status read_profile_result(FileSystem& files, FileHandle handle, const ResultHeader& header, int variable_choice,
                           float units_per_mm, float vert_units_per_mm, ProfileResult& profile) {
  const bool block = header.form == ResultForm::block_result;
  const int n = header.ncols > 0 ? header.ncols : 0;
  ProfileResult p;
  p.station_count = static_cast<std::int16_t>(n);
  p.station_step = header.col_step / units_per_mm;
  p.profile_start = profile_start_of(header, units_per_mm);
  p.profile_end = p.profile_start + static_cast<float>(n) * header.col_step / units_per_mm;
  if (variable_choice >= 1 && variable_choice <= kQuantityCount) {
    const ClassBreaks& set = header.class_sets[variable_choice - 1];
    p.axis_bottom = set.bounds[0] / vert_units_per_mm;
    p.axis_top = set.bounds[1] / vert_units_per_mm;
  }

  p.station_value = try_allocate<float>(n);
  p.station_flag = try_allocate<std::int8_t>(n);
  if (!block) p.station_x = try_allocate<float>(n);
  if (!p.station_value || !p.station_flag || (!block && !p.station_x)) return Status::failed;
  for (int i = 0; i < n; ++i) {
    p.station_value[i] = kMissingValue;
    p.station_flag[i] = -1;
    if (!block) p.station_x[i] = kMissingValue;
  }

  // Only col addresses a station; row is read and not used.
  auto store = [&p, block, vert_units_per_mm](const GridCell& cell) {
    const int i = cell.col - 1;
    float v = cell.value / vert_units_per_mm;
    if (block) {
      if (v < p.axis_bottom) v = p.axis_bottom;
      if (v > p.axis_top) v = p.axis_top;
      p.station_flag[i] = cell.flag;
    } else {
      p.station_x[i] = p.profile_start + (static_cast<float>(cell.col) - 1.5f) * p.station_step;
      p.station_flag[i] = 1;
    }
    p.station_value[i] = v;
  };
  CellReadSummary read;
  Status status =
      read_cell_records(files, handle, header, header.form, variable_choice, CellRange{n, 0}, store, &read);
  p.non_finite_values = read.non_finite;
  p.cut_record = read.cut_record;
  p.records_read = read.handed + read.rejected;
  profile = std::move(p);
  return status;
}

}  // namespace vrk
