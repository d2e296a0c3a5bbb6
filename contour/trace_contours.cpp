// The levels of a drawing on the calling thread, between the opening of the
// scratch file the points stream through and its closing
// (contour_tracing.h).

#include "contour/contour_tracing.h"

namespace vrk {

Status trace_contours(ContourOutput& out, const ContourGrid& grid, EdgeMarks& marks, const ContourLevelList& levels) {
  // Too small a grid for the cells and the label window: no contours.
  if (grid.ncols < 3 || grid.nrows < 3) return Status::ok;
  if (out.threads > 1 && levels.count > 1 && out.lines == nullptr)
    return trace_levels_on_threads(out, grid, marks, levels);
  ContourPointFile points(out.files, out.point_file);
  if (const Status opened = points.open(); failed(opened)) {
    out.point_file_refused = true;
    return opened;
  }
  LabelPlacer labels;
  // Without memory for the block ranges every block is scanned.
  StartEdgeBlocks blocks;
  (void)blocks.build(grid, out.threads);
  for (int l = 0; l < levels.count; ++l) {
    if (out.progress != nullptr) out.progress->level_begun(l + 1);
    marks.clear();
    if (const Status s = trace_level(out, points, labels, grid, marks, blocks, levels.levels[static_cast<std::size_t>(l)]);
        failed(s)) {
      points.close_and_remove();
      return s;
    }
  }
  // The last contour stays in the file, as after every contour before it.
  if (failed(points.keep_last())) {
    points.close_and_remove();
    return Status::failed;
  }
  // The drawing holds every contour; a failure the file system reports only
  // at closing concerns the scratch file alone.
  (void)points.close_keep();
  return Status::ok;
}

}  // namespace vrk
