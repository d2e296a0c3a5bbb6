// vrkacad's side of an export: the progress windows, and the report told
// in the system's message boxes, each naming the cause the system gave.
#include "shell/export_screens.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/scripted_console.h"
#include "tests/support/screen_cells.h"

namespace vrk::test {
namespace {

// The two lines of the message box the report shows, blanks cut off, and
// its title row; all empty when none is shown.
struct Box {
  std::string title, line1, line2;
};

std::string trimmed(std::string s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

Box box_of(const ExportReport& report) {
  ScriptedConsole console;
  console.record_frames = true;
  Screen screen(console);
  screen.sound_on = false;
  show_export_report(screen, report);
  Box b;
  if (console.frames.empty()) return b;
  // The frame the box waits in: the last before the screen is restored.
  const CellArray& f = console.frames[console.frames.size() - 2 < console.frames.size() ? console.frames.size() - 2 : 0];
  b.title = trimmed(cell_text(f, 7, 22, 44));
  b.line1 = trimmed(cell_text(f, 9, 23, 40));
  b.line2 = trimmed(cell_text(f, 10, 23, 40));
  return b;
}

TEST(ExportReportBoxes, EachCauseKeepsItsTextAndNamesWhatTheSystemSaid) {
  const struct Case {
    ExportReport report;
    const char* line1;
    const char* line2;
  } cases[] = {
      {export_failure(ExportCause::write_failed), "Write error !", "Maybe, disk full"},
      {export_failure(ExportCause::write_failed, failure(ENOSPC)), "Write error !", "Maybe, disk full"},
      {export_failure(ExportCause::write_failed, failure(EIO)), "Write error : Input/output error",
       "Maybe, the disk is failing"},
      {export_failure(ExportCause::write_failed, failure(EFBIG)), "Write error : File too large",
       "Maybe, a limit of the file size"},
      {export_failure(ExportCause::write_failed, failure(EPERM)), "Write error : Operation not permitted",
       "Maybe, no permission to write there"},
      {export_failure(ExportCause::write_failed, failure(EROFS)), "Write error : Read-only file system",
       "The disk is write-protected"},
      {export_failure(ExportCause::no_memory, failure(ENOMEM), "for the class grid"), "Not enough memory",
       "for the class grid"},
      {write_failure(failure(ENOMEM)), "Not enough memory", "for the drawing"},
      {export_failure(ExportCause::read_failed), "SORRY,  I/O ERROR", "data is lost !"},
      {export_failure(ExportCause::read_failed, failure(EIO)), "SORRY,  I/O ERROR", "Input/output error"},
      {export_failure(ExportCause::read_failed, failure(EACCES), "TEST.MDL"), "SORRY,  I/O ERROR",
       "TEST.MDL : Permission denied"},
      {export_failure(ExportCause::result_unopened, failure(ENOENT)), "SORRY,  I/O ERROR",
       "No such file or directory"},
      {export_failure(ExportCause::output_refused, failure(EISDIR)), "Cannot write the drawing :", "Is a directory"},
      {export_failure(ExportCause::output_refused, failure(kNotRegularFile)), "Cannot write the drawing :",
       "Not a regular file"},
      {export_failure(ExportCause::output_refused, failure(EROFS)), "Cannot write the drawing :",
       "Read-only file system"},
      {export_failure(ExportCause::dangling_link, failure(kDanglingLink)), "The output is a link",
       "to a file that does not exist"},
      {export_failure(ExportCause::kind_not_drawable, Status::failed, "9"), "Drawing kind 9", "cannot be drawn"},
      {export_failure(ExportCause::damaged_result), "Damaged result file !", "A value is not a number"},
      {export_failure(ExportCause::too_large), "Drawing too large !", "Too many grid lines for any sheet"},
      {export_failure(ExportCause::scratch_file_refused, failure(EACCES), "/a/rather/long/path/of/scratch/folders/tmp"),
       "Cannot create isol.tmp in", "...ther/long/path/of/scratch/folders/tmp"},
  };
  for (const Case& c : cases) {
    const Box b = box_of(c.report);
    EXPECT_NE(b.title.find("ERROR  :"), std::string::npos) << c.line1;
    EXPECT_EQ(b.line1, c.line1);
    EXPECT_EQ(b.line2, c.line2) << c.line1;
  }
}

// A missing model data file and a result cut inside a record are
// warnings: each says what the drawing lacks.
TEST(ExportReportBoxes, ACancelledExportShowsNothingAndWhatADrawingLacksIsAWarning) {
  EXPECT_EQ(box_of(export_failure(ExportCause::cancelled)).line1, "");
  ExportReport drawn;
  drawn.missing_model_file.assign("TEST.MDL");
  Box b = box_of(drawn);
  EXPECT_NE(b.title.find("WARNING :"), std::string::npos) << b.title;
  EXPECT_EQ(b.line1, "File not found : TEST.MDL");
  EXPECT_EQ(b.line2, "The drawing has no data points");
  ExportReport cut;
  cut.cut_record = true;
  cut.records_read = 40;
  b = box_of(cut);
  EXPECT_NE(b.title.find("WARNING :"), std::string::npos) << b.title;
  EXPECT_EQ(b.line1, "Result ends inside a record !");
  EXPECT_EQ(b.line2, "40 records read, the rest lost");
}

TEST(ProgressWindows, ShowLevelAndCountAndPresentAtEachLevelAndEvery256Contours) {
  ScriptedConsole console;
  Screen screen(console);
  ProgressWindows window(screen);
  window.contour_found(7);
  window.level_begun(12, 20);
  // The level in row 11 from column 37, the count of the level before cleared.
  EXPECT_EQ(console.presents, 1);
  EXPECT_EQ(console.text_at(11, 37, 6), "12    ");
  EXPECT_EQ(console.text_at(12, 37, 6), "      ");
  window.contour_found(1);
  window.contour_found(255);
  EXPECT_EQ(console.presents, 1);
  EXPECT_EQ(std::string(read_screen_field<6>(screen, 12, 37).view()), "255   ");
  window.contour_found(256);
  EXPECT_EQ(console.presents, 2);
  EXPECT_EQ(console.text_at(12, 37, 6), "256   ");
  window.contour_found(512);
  EXPECT_EQ(console.presents, 3);
  // Beyond six digits the count is stars.
  window.contour_found(1000192);  // 3907 x 256
  EXPECT_EQ(console.presents, 4);
  EXPECT_EQ(console.text_at(12, 37, 6), "******");
}

}  // namespace
}  // namespace vrk::test
