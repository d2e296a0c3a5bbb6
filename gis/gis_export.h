#pragma once
// A result into a GIS: the layers of what its drawing shows, with their
// values, in the model's coordinates (gis_output.h), or its grid as a
// GeoTIFF (grid_raster.h).  Fed by the same answers as the drawing and the
// same traced contours, cells and points.
//
// Layers of a contour map or cross-section (point result):
//   contours     the traced lines, one feature each: level, main 0/1, closed 0/1
//   bands        polygons between consecutive levels: lower, upper
//   labels       points where the drawing centres its labels: text, angle, level
//   data_points  the points the drawing shows: label and every variable
// Of a block map or cross-section:
//   cells        one polygon per block: col, row, value, variance, class,
//                meets_conditions
//   classes      the cells of each class dissolved: class
//   data_points  as above
// Of a profile:
//   profile      the kriged line through the stations: x the position
//                along the profile (model units), y the value
//   stations     one point per station: col, position, value,
//                meets_conditions, and its place in plan (x, y)

#include <cstdint>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "drawing/drawing_settings.h"
#include "drawing/export_file.h"
#include "drawing/map_parameters.h"
#include "gis/gis_output.h"
#include "profile/profile_parameters.h"
#include "results/result_header.h"

namespace vrk {

struct GisRequest {
  GisFormat format = GisFormat::gpkg;
  std::string srs;  // empty: the layers carry none
  std::string result_path, output_path;
  // The form's answers: the quantity and the contour density of maps and
  // cross-sections, the quantity of profiles; the scales of the drawing
  // settings, by which the contours are traced and labelled as drawn.
  MapFormAnswer map;
  ProfileParameters profile;
  DrawingSettings settings;
  // Where the contour tracer keeps its point file; empty: beside the output.
  std::string scratch_directory;
  // Told of the temporary directory beside the output, in which the files
  // are made, and of the moment the output holds its name; or null.
  DrawingFileWatcher* watcher = nullptr;
};

struct GisReport {
  Status status = Status::failed;
  std::string cause;                  // when failed
  std::vector<std::string> warnings;  // the output is written all the same
  std::string layers;                 // "contours 120, bands 40, ..." : features of each
  std::uint64_t size = 0;             // bytes written
};

// The whole export, the model data file looked for in the current
// directory.  Nothing is left under the output's name on failure.
GisReport export_gis(FileSystem& files, const GisRequest& request);

}  // namespace vrk
