// The layers of a point result: the contours and labels as the tracer
// hands them to the drawing, the bands between the levels over the same
// triangles, the data points.
//
// The node grid is the drawing's (the values read, the outer nodes moved
// onto the frame, the nodes nudged off the levels), so the same contours
// are found with the same points; but it is traced with the nodes placed
// from the frame's corner, in mm of drawing, and every point is put back
// in model units from there in double precision.  So a northing of seven
// digits keeps its centimetres, where the drawing's single-precision sheet
// positions would round them.

#include <pthread.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>

#include "contour/contour_map.h"
#include "contour/contour_point_file.h"
#include "contour/contour_tracing.h"
#include "dxf/memory_sink.h"
#include "gis/contour_bands.h"
#include "gis/layers.h"

namespace vrk {
namespace {

// From the frame's corner on the sheet (mm) to model units.
struct ModelPlace {
  double x0 = 0, y0 = 0;            // the corner in model units
  double x_scale = 1, y_scale = 1;  // units per mm
  double x(double mm) const { return x0 + mm * x_scale; }
  double y(double mm) const { return y0 + mm * y_scale; }
};

// The node columns and rows from the frame's corner: the first half a cell
// before it moved onto it, the last onto the frame's far side.
void place_from_corner(ValueGrid& grid, const ResultHeader& h, const DrawingSettings& s) {
  const double upm = s.units_per_mm, vupm = s.vert_units_per_mm;
  const int nc = grid.ncols(), nr = grid.nrows();
  for (int i = 1; i <= nc; ++i) grid.x()[i - 1] = static_cast<float>((i - 1.5) * h.col_step / upm);
  for (int j = 1; j <= nr; ++j) grid.y()[j - 1] = static_cast<float>((j - 1.5) * h.row_step / vupm);
  grid.x()[0] = 0;
  grid.y()[0] = 0;
  grid.x()[nc - 1] = static_cast<float>(h.grid_width / upm);
  grid.y()[nr - 1] = static_cast<float>(h.grid_height / vupm);
}

// The traced contours and labels into their layers.
class ContourFeatures final : public ContourLines {
 public:
  ContourFeatures(GisLayer& contours, GisLayer& labels, const ModelPlace& place)
      : contours_(contours), labels_(labels), place_(place) {}

  Status begin_contour(const ContourLevel& level, bool closed) override {
    level_ = level;
    closed_ = closed;
    points_.clear();
    return Status::ok;
  }
  Status point(float x, float y) override { return points_.add(place_.x(x), place_.y(y)); }
  Status end_contour() override {
    const GisValue values[] = {GisValue::of_real(decimal_value(level_.value)), GisValue::of(std::int64_t{level_.main}),
                               GisValue::of(std::int64_t{closed_ ? 1 : 0})};
    ++lines;
    return contours_.line(points_.data(), points_.points(), values);
  }
  Status label(const ContourLevel& level, std::string_view text, const LabelGeometry& at) override {
    // The drawing centres the text on its second point.  A section drawn
    // higher than wide turns its labels on the sheet; in the model the
    // label runs along the same stretch.
    double angle = decimal_value(at.rotation);
    if (place_.x_scale != place_.y_scale) {
      const double t = at.rotation * (3.14159265358979323846 / 180);
      angle = std::atan2(std::sin(t) * place_.y_scale, std::cos(t) * place_.x_scale) * (180 / 3.14159265358979323846);
    }
    const GisValue values[] = {GisValue::of(text), GisValue::of_real(angle),
                               GisValue::of_real(decimal_value(level.value))};
    ++labels;
    return labels_.point(place_.x(at.x2), place_.y(at.y2), values);
  }

  std::size_t lines = 0, labels = 0;

 private:
  GisLayer& contours_;
  GisLayer& labels_;
  ModelPlace place_;
  ContourLevel level_;
  bool closed_ = false;
  PointBuffer points_;
};

// Each band as one feature of all its polygons.
class BandFeatures final : public BandPolygons {
 public:
  BandFeatures(GisLayer& layer, const ModelPlace& place) : layer_(layer), place_(place) {}
  Status band(float lower, float upper, const double* xy, std::span<const BandRing> rings) override {
    points_.clear();
    for (const BandRing& r : rings) {
      for (std::size_t k = r.first; k < r.first + r.count; ++k) {
        if (failed(points_.add(place_.x(xy[2 * k]), place_.y(xy[2 * k + 1])))) return Status::failed;
      }
    }
    // The rings again, numbered in the copied points.
    std::size_t at = 0;
    if (!rings_.grow(rings.size())) return Status::failed;
    for (std::size_t k = 0; k < rings.size(); ++k) {
      rings_.set(k, {at, rings[k].count, rings[k].outer});
      at += rings[k].count;
    }
    const GisValue values[] = {GisValue::of_real(decimal_value(lower)), GisValue::of_real(decimal_value(upper))};
    ++bands;
    return layer_.multipolygon(points_.data(), std::span<const GisRing>(rings_.data(), rings.size()), values);
  }
  std::size_t bands = 0;

 private:
  // Room for the rings of a band, had through try_allocate.
  struct Rings {
    Memory<GisRing> data_;
    std::size_t room_ = 0;
    bool grow(std::size_t n) {
      if (n <= room_) return true;
      data_ = try_allocate<GisRing>(n);
      room_ = data_ == nullptr ? 0 : n;
      return data_ != nullptr;
    }
    void set(std::size_t k, const GisRing& r) { data_[k] = r; }
    const GisRing* data() const { return data_.get(); }
  };
  GisLayer& layer_;
  ModelPlace place_;
  PointBuffer points_;
  Rings rings_;
};

// The bands made on a thread of their own while the contours are traced
// (--threads 2 and more): each band handed over whole, a few at a time,
// and written by the calling thread, which alone talks to GDAL, between
// the levels of the contours and at the end, in the order of the bands.
class BandsOnThread final : public BandPolygons, public TracingProgress {
 public:
  BandsOnThread(const ContourGrid& grid, const ContourLevelList& levels, BandFeatures& write)
      : grid_(grid), levels_(levels), write_(write) {}
  ~BandsOnThread() { (void)finish(); }

  // False when no thread could be had: the caller makes the bands itself.
  bool start() {
    started_ = pthread_create(&thread_, nullptr, run, this) == 0;
    return started_;
  }
  // Waits for the thread, writing every band it makes; the first failure
  // of either side.
  Status finish() {
    if (!started_) return Status::ok;
    Status s = drain(true);
    if (failed(s)) {
      std::lock_guard<std::mutex> hold(lock_);
      cancelled_ = true;
      changed_.notify_all();
    }
    pthread_join(thread_, nullptr);
    started_ = false;
    if (failed(made_)) s = Status::failed;
    return s;
  }

  // The thread's side: one band into the queue, waiting for room.
  Status band(float lower, float upper, const double* xy, std::span<const BandRing> rings) override {
    Entry e;
    e.lower = lower;
    e.upper = upper;
    e.rings = try_allocate<BandRing>(rings.size());
    std::size_t points = 0;
    for (const BandRing& r : rings) points = std::max(points, r.first + r.count);
    e.xy = try_allocate<double>(2 * points);
    if (e.rings == nullptr || e.xy == nullptr) return Status::failed;
    std::copy(rings.begin(), rings.end(), e.rings.get());
    std::copy(xy, xy + 2 * points, e.xy.get());
    e.ring_count = rings.size();
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return cancelled_ || count_ < kQueued; });
    if (cancelled_) return Status::failed;
    queue_[(first_ + count_) % kQueued] = std::move(e);
    ++count_;
    changed_.notify_all();
    return Status::ok;
  }
  // The calling thread's side, at each level of the contours.
  void level_begun(int) override {
    if (failed(drain(false))) {
      std::lock_guard<std::mutex> hold(lock_);
      cancelled_ = true;
      changed_.notify_all();
    }
  }
  void contour_found(int) override {}

 private:
  static constexpr std::size_t kQueued = 4;
  struct Entry {
    float lower = 0, upper = 0;
    Memory<double> xy;
    Memory<BandRing> rings;
    std::size_t ring_count = 0;
  };

  static void* run(void* self) {
    auto* me = static_cast<BandsOnThread*>(self);
    const Status s = make_contour_bands(me->grid_, me->levels_, *me);
    std::lock_guard<std::mutex> hold(me->lock_);
    me->made_ = s;
    me->done_ = true;
    me->changed_.notify_all();
    return nullptr;
  }

  // Writes the bands waiting; with `all`, until the thread is done.
  Status drain(bool all) {
    for (;;) {
      Entry e;
      {
        std::unique_lock<std::mutex> hold(lock_);
        if (all) changed_.wait(hold, [&] { return count_ > 0 || done_; });
        if (count_ == 0 || failed_) return failed_ ? Status::failed : Status::ok;
        e = std::move(queue_[first_]);
        first_ = (first_ + 1) % kQueued;
        --count_;
        changed_.notify_all();
      }
      if (failed(write_.band(e.lower, e.upper, e.xy.get(), std::span<const BandRing>(e.rings.get(), e.ring_count)))) {
        failed_ = true;
        return Status::failed;
      }
    }
  }

  const ContourGrid& grid_;
  const ContourLevelList& levels_;
  BandFeatures& write_;
  pthread_t thread_{};
  bool started_ = false;
  std::mutex lock_;
  std::condition_variable changed_;
  Entry queue_[kQueued];
  std::size_t first_ = 0, count_ = 0;
  bool cancelled_ = false, done_ = false, failed_ = false;
  Status made_ = Status::ok;
};

}  // namespace

Status write_point_layers(LayerJob& job) {
  const ResultHeader& header = job.header;
  DrawingSettings settings = job.request.settings;
  const MapFormAnswer& answer = job.request.map;
  const ContourSheetGeometry g = contour_sheet_geometry(header, settings);
  const WorkingCounts n = working_counts(header, g);
  const ContourLevelList levels =
      build_contour_levels(drawn_class_set(header, answer.variable_choice), answer.contour_density);
  const bool section = header.drawing_kind == kCrossSection;
  ModelPlace place;
  place.x0 = section ? 0.0 : static_cast<double>(header.origin_x);
  place.y0 = section ? static_cast<double>(header.origin_z) : static_cast<double>(header.origin_y);
  place.x_scale = settings.units_per_mm;
  place.y_scale = settings.vert_units_per_mm;

  const GisField contour_fields[] = {
      {"level", GisFieldType::real}, {"main", GisFieldType::integer}, {"closed", GisFieldType::integer}};
  const GisField band_fields[] = {{"lower", GisFieldType::real}, {"upper", GisFieldType::real}};
  const GisField label_fields[] = {
      {"text", GisFieldType::text}, {"angle", GisFieldType::real}, {"level", GisFieldType::real}};
  GisLayer* contours = job.out.add_layer("contours", GisGeometry::line, contour_fields);
  GisLayer* bands = contours == nullptr ? nullptr : job.out.add_layer("bands", GisGeometry::multipolygon, band_fields);
  GisLayer* labels = bands == nullptr ? nullptr : job.out.add_layer("labels", GisGeometry::point, label_fields);
  if (labels == nullptr) return Status::failed;

  ContourFeatures features(*contours, *labels, place);
  BandFeatures band_features(*bands, place);
  // Fewer than three working columns or rows: no contours, as in the drawing.
  if (n.ncols >= 3 && n.nrows >= 3) {
    ValueGrid grid;
    EdgeMarks marks;
    if (failed(grid.allocate(n.ncols, n.nrows)) || failed(marks.allocate(n.ncols, n.nrows)))
      return job.out.fail("not enough memory for the contour grid");
    Status read_status = Status::ok;
    CellReadSummary records;
    const ContourGridRead read =
        read_contour_grid(job.files, job.result, header, answer.variable_choice, g, levels, grid, read_status, 1, &records);
    if (read == ContourGridRead::read_failed) return job.out.fail("a read error in the records");
    if (read == ContourGridRead::damaged) return job.out.fail("damaged result file (a value is not a number)");
    note_cut_record(job.report, records);
    place_from_corner(grid, header, settings);
    // The tracer writes to no drawing: the contours go to the layers.
    MemorySink nowhere;
    const OutputTarget target;
    DxfWriter unused{nowhere, target};
    ContourOutput out{unused, job.files, nullptr};
    // Removed once traced, before the output's files take their places.
    const std::string scratch =
        job.request.scratch_directory.empty() ? job.out.scratch() : job.request.scratch_directory;
    out.point_file = scratch + "/" + kContourPointFile;
    out.choices.upright_labels = settings.upright_labels;
    out.lines = &features;
    const ContourGrid cg{grid.ncols(), grid.nrows(), grid.x(), grid.y(), grid.values()};
    // With threads to spare the bands are made beside the tracing.
    BandsOnThread beside(cg, levels, band_features);
    const bool on_thread = settings.threads > 1 && beside.start();
    if (on_thread) out.progress = &beside;
    const Status traced = trace_contours(out, cg, marks, levels);
    (void)job.files.remove(out.point_file);
    const Status banded = on_thread ? beside.finish() : Status::ok;
    if (failed(traced) && out.point_file_refused)
      return job.out.fail("the contour point file cannot be made in " + scratch);
    if (failed(traced))
      return job.out.fail(job.out.cause().empty() ? "the contours cannot be written" : job.out.cause());
    marks.release();
    if (failed(on_thread ? banded : make_contour_bands(cg, levels, band_features)))
      return job.out.fail(job.out.cause().empty() ? "not enough memory for the bands" : job.out.cause());
  }
  count_layer(job.report, "contours", features.lines);
  count_layer(job.report, "bands", band_features.bands);
  count_layer(job.report, "labels", features.labels);
  return write_data_points(job, data_point_placement(header, settings, g));
}

}  // namespace vrk
