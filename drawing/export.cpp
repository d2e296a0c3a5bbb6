#include "drawing/export.h"

#include "dxf/primitives.h"

namespace vrk {

ExportReport write_failure(Status status) {
  if (error_number(status) == ENOMEM) return export_failure(ExportCause::no_memory, status);
  return export_failure(ExportCause::write_failed, status);
}

ExportProgress& no_progress() {
  class Nothing final : public ExportProgress {};
  static Nothing nothing;
  return nothing;
}

ExportReport finish_drawing(ExportContext& c, std::int32_t help_topic) {
  if (const Status s = write_drawing_end(c.dxf); failed(s)) return write_failure(s);
  ExportReport r;
  r.help_topic = help_topic;
  return r;
}

}  // namespace vrk
