// The layers of a profile: the kriged line and its stations, in the
// profile's own plane (x the position along it in model units as the
// drawing's axis counts it, y the value), each station also placed in
// plan.

#include <cmath>

#include "gis/layers.h"
#include "results/profile_result.h"

namespace vrk {

Status write_profile_layers(LayerJob& job) {
  const ResultHeader& header = job.header;
  const int quantity = job.request.profile.variable_choice;
  ProfileResult p;
  // At one model unit per mm the drawing's positions are the model's.
  if (failed(read_profile_result(job.files, job.result, header, quantity, 1, 1, p)))
    return job.out.fail("a read error in the records, or not enough memory for the profile");
  if (p.non_finite_values > 0) return job.out.fail("damaged result file (a value is not a number)");
  const bool block = header.form == ResultForm::block_result;
  const GisField station_fields[] = {{"col", GisFieldType::integer},  {"position", GisFieldType::real},
                                     {"value", GisFieldType::real},   {"meets_conditions", GisFieldType::integer},
                                     {"plan_x", GisFieldType::real},  {"plan_y", GisFieldType::real}};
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
  for (int col = 1; col <= p.station_count; ++col) {
    const std::size_t k = static_cast<std::size_t>(col - 1);
    if (p.station_flag[k] == -1 || p.station_value[k] == kMissingValue) {
      if (failed(end_run())) return Status::failed;
      continue;
    }
    const double value = decimal_value(p.station_value[k]);
    // A block's value holds over its interval; a point result's at its node.
    const double left = static_cast<double>(p.profile_start) + (col - 1) * step;
    const double position = block ? left + step / 2 : static_cast<double>(p.station_x[k]);
    const double along = position - static_cast<double>(p.profile_start);
    double plan_x = header.origin_x, plan_y = header.origin_y;
    if (header.drawing_kind == kProfileAlongX) {
      plan_x = position;
    } else if (header.drawing_kind == kProfileAlongAzimuth || header.drawing_kind == kProfileAtLevel) {
      plan_x += along * std::cos(t);
      plan_y += along * std::sin(t);
    }
    if (run.points() == 0) first = col;
    last = col;
    if (block ? failed(run.add(left, value)) || failed(run.add(left + step, value)) : failed(run.add(position, value)))
      return job.out.fail("not enough memory for the profile line");
    const GisValue values[] = {GisValue::of(std::int64_t{col}),  GisValue::of_real(position),
                               GisValue::of_real(value),         GisValue::of(std::int64_t{p.station_flag[k] == 1 ? 1 : 0}),
                               GisValue::of_real(plan_x),        GisValue::of_real(plan_y)};
    if (failed(stations->point(position, value, values))) return Status::failed;
    ++points;
  }
  if (failed(end_run())) return Status::failed;
  count_layer(job.report, "profile", lines);
  count_layer(job.report, "stations", points);
  return Status::ok;
}

}  // namespace vrk
