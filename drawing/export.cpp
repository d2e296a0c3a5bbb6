/*
 * Ends a drawing: help topic and signal follow only a written end, while a failed write shows its
 * box and returns failed.
 */
#include "drawing/export.h"

#include "dxf/primitives.h"
#include "screen/screen.h"

namespace vrk {

Status finish_drawing(ExportContext& c, std::int32_t help_topic) {
  if (failed(write_drawing_end(c.dxf))) return after_write_error(c.screen);
  set_help_topic(c.screen, help_topic);
  sound_signal(c.screen, 1);
  return Status::ok;
}

Status after_write_error(Screen& screen) {
  write_error_box(screen);
  return Status::failed;
}

}  // namespace vrk
