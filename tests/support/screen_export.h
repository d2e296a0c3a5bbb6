#pragma once
// A drawing as vrkacad shows it: its progress windows on the screen, then
// its report in message boxes and, when it is complete, its help topic and
// the completion signal.

#include "drawing/export.h"
#include "drawing/export_file.h"
#include "shell/export_screens.h"

namespace vrk::test {

template <class Answer>
ExportReport draw_on_screen(Screen& screen, ExportReport (*draw)(ExportContext&, const Answer&), ExportContext c,
                            const Answer& answer) {
  ProgressWindows windows(screen);
  c.progress = &windows;
  const ExportReport report = draw(c, answer);
  tell_export_end(screen, report);
  return report;
}

// The questions of an export answered without a form: the drawings of a
// test's own table carry their answers.
class NoQuestions final : public ExportAsker {
 public:
  Status ask(ExportQuestion, const ResultHeader&, DrawingSettings&, ExportAnswers&) override { return Status::ok; }
};

}  // namespace vrk::test
