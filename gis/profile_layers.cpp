// The layers of a profile: the kriged line and its stations, in the
// profile's own plane (x the position along it in model units as the
// drawing's axis counts it, y the value), each station also placed in
// plan.

#include <cmath>

#include "gis/layers.h"
#include "results/grid_result.h"
#include "results/profile_result.h"

namespace vrk {

Status write_profile_layers(LayerJob& job) {
  const ResultHeader& header = job.header;
  const int quantity = job.request.profile.variable_choice;
  // The records as they are: the drawing's values are cut to its axis.
  const int count = header.ncols > 0 ? header.ncols : 0;
  Memory<float> value = try_allocate<float>(static_cast<std::size_t>(count) + 1);
  Memory<std::int8_t> flag = try_allocate<std::int8_t>(static_cast<std::size_t>(count) + 1);
  if (value == nullptr || flag == nullptr) return job.out.fail("not enough memory for the profile");
  for (int k = 0; k < count; ++k) flag[k] = -2;
  bool damaged = false;
  auto keep = [&](const GridCell& c) {
    if (!std::isfinite(c.value)) damaged = true;
    value[c.col - 1] = c.value;
    flag[c.col - 1] = c.flag;
  };
  CellReadSummary read;
  if (failed(
          read_cell_records(job.files, job.result, header, header.form, quantity, CellRange{count, 0}, keep, &read)))
    return job.out.fail("a read error in the records");
  if (damaged) return job.out.fail("damaged result file (a value is not a number)");
  note_cut_record(job.report, read);
  const bool block = header.form == ResultForm::block_result;
  const GisField station_fields[] = {{"col", GisFieldType::integer}, {"position", GisFieldType::real},
                                     {"value", GisFieldType::real},  {"meets_conditions", GisFieldType::integer},
                                     {"plan_x", GisFieldType::real}, {"plan_y", GisFieldType::real}};
  const GisField line_fields[] = {{"first_col", GisFieldType::integer}, {"last_col", GisFieldType::integer}};
  GisLayer* line = job.out.add_layer("profile", GisGeometry::line, line_fields);
  GisLayer* stations = line == nullptr ? nullptr : job.out.add_layer("stations", GisGeometry::point, station_fields);
  if (stations == nullptr) return Status::failed;

  const double step = header.col_step;
  const double t = (90.0 - header.azimuth) * 3.14159265358979323846 / 180.0;
  PointBuffer run;
  int first = 0, last = 0;
  std::size_t lines = 0, points = 0;
  auto end_run = [&]() -> Status {
    if (run.points() >= 2) {
      const GisValue values[] = {GisValue::of(std::int64_t{first}), GisValue::of(std::int64_t{last})};
      if (failed(line->line(run.data(), run.points(), values))) return Status::failed;
      ++lines;
    }
    run.clear();
    return Status::ok;
  };
  const double start = profile_start_of(header, 1);
  for (int col = 1; col <= count; ++col) {
    const std::size_t k = static_cast<std::size_t>(col - 1);
    if (flag[k] == -2 || value[k] == kMissingValue) {
      if (failed(end_run())) return Status::failed;
      continue;
    }
    const double v = decimal_value(value[k]);
    // A block's value holds over its interval; a point result's at its
    // node, half a step before the interval's end as the drawing puts it.
    const double left = start + (col - 1) * step;
    const double position = block ? left + step / 2 : left - step / 2;
    const double along = position - start;
    double plan_x = header.origin_x, plan_y = header.origin_y;
    if (header.drawing_kind == kProfileAlongX) {
      plan_x = position;
    } else if (header.drawing_kind == kProfileAlongAzimuth || header.drawing_kind == kProfileAtLevel) {
      plan_x += along * std::cos(t);
      plan_y += along * std::sin(t);
    }
    if (run.points() == 0) first = col;
    last = col;
    if (block ? failed(run.add(left, v)) || failed(run.add(left + step, v)) : failed(run.add(position, v)))
      return job.out.fail("not enough memory for the profile line");
    const GisValue values[] = {GisValue::of(std::int64_t{col}),
                               GisValue::of_real(position),
                               GisValue::of_real(v),
                               GisValue::of(std::int64_t{flag[k] == 1 ? 1 : 0}),
                               GisValue::of_real(plan_x),
                               GisValue::of_real(plan_y)};
    if (failed(stations->point(position, v, values))) return Status::failed;
    ++points;
  }
  if (failed(end_run())) return Status::failed;
  count_layer(job.report, "profile", lines);
  count_layer(job.report, "stations", points);
  return Status::ok;
}

}  // namespace vrk
