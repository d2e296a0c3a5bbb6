#pragma once
// The data points of the model on a map or cross-section: every point of
// the model data file named by the result header that falls inside the grid
// is drawn as an INSERT of PROBA on layer FAC, with its label beside it on
// FAC2 (off when the drawing opens).  A cross-section shows the points
// within data_band mm of the section line, placed by their distance along
// it and their z.  Block maps and contour maps both end with it.

#include <cerrno>
#include <cstdint>
#include <string>

#include "drawing/drawing_settings.h"
#include "drawing/export.h"
#include "drawing/map_grid.h"
#include "dxf/group_writer.h"
#include "modeldata/model_data.h"
#include "base/byte_reader.h"
#include "base/file_system.h"
#include "base/fixed_text.h"
#include "results/grid_result.h"
#include "results/result_header.h"

namespace vrk {

// Where the points go: the grid rectangle and scales of the drawing (mm),
// the section line of a cross-section, and the model data file.
struct DataPointPlacement {
  float azimuth = 0;    // degrees, of the section line
  float data_band = 0;  // mm on the drawing either side of the section line
  DrawingKind drawing_kind = kMapOfVariable;
  float grid_left = 0, grid_right = 0;
  float grid_bottom = 0, grid_top = 0;  // y0, y1
  float units_per_mm = 1, vert_units_per_mm = 1;
  float origin_x = 0, origin_y = 0, origin_z = 0;  // start of the section line
  FixedText<13> model_file;
};

// The placement of a result's points on its grid rectangle, at the scales
// of the drawing settings.
DataPointPlacement data_point_placement(const ResultHeader& header, const DrawingSettings& settings,
                                        const MapGrid& grid);

// Where the drawing puts the model point (x, y, z) (z read on sections
// only), mm: false when it leaves the point out (beyond the grid
// rectangle, or farther than data_band from the section line).
bool place_data_point(const DataPointPlacement& p, float x, float y, float z, float& xd, float& yd);

// Draws the points; needs the output inside ENTITIES.  A model data file
// that cannot be found leaves the points out with the report's warning
// (missing_model_file); one that cannot be opened or read is a failure
// (read_failed, the name as detail), as a failed write is (write_failed);
// one that holds fewer reals per point than the drawing places by (x, y on
// maps, x, y, z on sections) is left out.  See draw_from_model_file.
ExportReport draw_data_points(DxfWriter& w, FileSystem& files, const DataPointPlacement& p);

// The end of a map or cross-section once its cells or contours are drawn:
// the data points on `grid`, then finish_drawing with `help_topic`; the
// report carries the points' warning and what the records' reading found
// (`read`: a record cut by the end of the file, the records read).
ExportReport finish_map_drawing(ExportContext& c, const MapGrid& grid, std::int32_t help_topic,
                                const CellReadSummary& read);

// ---- What the data points of maps, cross-sections and profiles share ----

// A point's label as it is written in a text group: control bytes (a label
// padded with zero bytes, say) would end the text group early in a binary
// file or break the line structure of an ASCII one, so they show as blanks.
FixedText<kModelLabelSize> printable_label(const FixedText<kModelLabelSize>& label);

// The model data file that a result header names (code page 866), as it
// is found in the current directory, the result's own: the name on the
// disk (UTF-8) when a file bears exactly that name, else the only file
// whose name differs from it in the case of letters alone (copies of the
// package's files often come in small letters).  Empty when there is none.
// With `directory` ("dir/", as given: the kernel resolves it), the same in
// that directory, the directory part kept.
std::string model_file_on_disk(FileSystem& files, const FixedText<13>& name, std::string_view directory = {});

// Opens the model data file `name` for reading (found as model_file_on_disk
// finds it), hands a reader over it to `draw` (Status draw(ByteReader&))
// and closes the file again.  A file that cannot be found (a FIFO or a
// device is no model data file: refused at once) draws nothing and names
// itself in missing_model_file: the drawing goes on.  A file that is there
// but cannot be opened (no permission, a failing disk), and a read error
// unlike the end of the file, are read_failed: the drawing would lack its
// data points without a word.  A failed write of `draw` is write_failed.
template <class Draw>
ExportReport draw_from_model_file(FileSystem& files, const FixedText<13>& name, Draw&& draw) {
  FileHandle handle;
  ExportReport report;
  const std::string on_disk = model_file_on_disk(files, name);
  const Status opened = on_disk.empty() ? Status::failed : files.open(on_disk, OpenMode::read, handle);
  if (failed(opened)) {
    const int error = error_number(opened);
    if (on_disk.empty() || error == ENOENT || error == kNotRegularFile || error == EISDIR) {
      report.missing_model_file = name;
      return report;
    }
    return export_failure(ExportCause::read_failed, opened, std::string(name.trimmed()));
  }
  Status written = Status::ok;
  Status read = Status::ok;
  {
    ByteReader reader(files, handle);
    written = draw(reader);
    if (reader.failed()) read = failed(reader.error()) ? reader.error() : Status::failed;
  }
  // Only read from: a failed close loses nothing.
  (void)files.close(handle);
  if (failed(written)) return write_failure(written);
  if (failed(read)) return export_failure(ExportCause::read_failed, read, std::string(name.trimmed()));
  return report;
}

}  // namespace vrk
