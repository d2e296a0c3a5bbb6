#pragma once
// vrkacad's side of an export: the question asked with the forms, the
// progress windows while the drawing is made, and the report told in the
// system's message boxes.

#include "drawing/export.h"
#include "drawing/export_file.h"
#include "screen/screen.h"

namespace vrk {

// The map, cross-section and profile forms.
class FormQuestions final : public ExportAsker {
 public:
  explicit FormQuestions(Screen& screen) : screen_(screen) {}
  Status ask(ExportQuestion question, const ResultHeader& header, DrawingSettings& settings,
             ExportAnswers& answers) override;

 private:
  Screen& screen_;
};

// The "Export :" windows: "WRITING FILE" for block maps and profiles; for a
// contour map "Reading file", then the level number in row 11 and the
// contour count in row 12 from column 37 (the count cleared as a level
// begins, the screen brought up to date at each level and every 256
// contours), then "data points".
class ProgressWindows final : public ExportProgress {
 public:
  explicit ProgressWindows(Screen& screen) : screen_(screen) {}
  void writing() override;
  void reading() override;
  void tracing(int levels) override;
  void level_begun(int number, int levels) override;
  void contour_found(int count) override;
  void drawing_data_points() override;

 private:
  Screen& screen_;
};

// The report's message boxes: the warning of a model data file that was
// not found, then the failure (none for a cancelled export), each naming
// the cause the system gave where it gave one.
void show_export_report(Screen& s, const ExportReport& report);

// The end of an export on the screen: the report's boxes, then for a kept
// drawing its help topic and the completion signal.
void tell_export_end(Screen& s, const ExportReport& report);

}  // namespace vrk
