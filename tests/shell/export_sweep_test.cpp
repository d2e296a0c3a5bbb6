// Every drawing of vrkacad -- block map, cross-section, contour map and both
// profiles -- under refused writes: group after group into memory, every
// write and close of the files in a full dispatch_export run, and every
// write and the output's close of the whole program from its first key.
// Each time the user sees "Write error !", no output file is left (also
// when one of its name was there before), no file stays open ("isol.tmp"
// included) and the file list comes back.  And every drawing of a grid
// without rows or columns.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "blockmap/block_map.h"
#include "drawing/map_prologue.h"
#include "contour/contour_map.h"
#include "contour/contour_tracing.h"
#include "drawing/map_parameters.h"
#include "dxf/byte_sink.h"
#include "base/critical_error.h"
#include "dxf/memory_sink.h"
#include "profile/profile_export.h"
#include "profile/profile_parameters.h"
#include "screen/scripted_console.h"
#include "shell/export_loop.h"
#include "tests/support/dxf_groups.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/model_file_writer.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/screen_cells.h"
#include "tests/support/status_printer.h"
#include "tests/support/write_failure_sweep.h"
#include "tests/support/screen_export.h"

namespace vrk::test {
namespace {

// The drawings with the answers their forms would give.
ExportReport block_map(ExportContext& c, const ExportAnswers&) {
  MapFormAnswer choice{1, FixedText<60>("Sweep"), FixedText<60>()};
  return draw_block_map(c, choice);
}
ExportReport contour_map(ExportContext& c, const ExportAnswers&) {
  MapFormAnswer answer;
  answer.variable_choice = 1;
  answer.title.assign("Sweep");
  answer.contour_density = 2;
  return draw_contour_map(c, answer);
}
ProfileParameters profile_parameters() {
  ProfileParameters p;
  p.variable_choice = 1;
  p.title.assign("Sweep");
  p.units_per_mm = 1;
  p.vert_units_per_mm = 10;
  p.scale_text.assign("  Scale 1 : 1000");
  return p;
}
ExportReport block_profile(ExportContext& c, const ExportAnswers&) { return draw_block_profile(c, profile_parameters()); }
ExportReport point_profile(ExportContext& c, const ExportAnswers&) { return draw_point_profile(c, profile_parameters()); }

const ExportRow kTable[] = {
    {ResultForm::block_result, true, ExportQuestion::profile_form, block_profile},
    {ResultForm::point_result, true, ExportQuestion::profile_form, point_profile},
    {ResultForm::block_result, false, ExportQuestion::map_form, block_map},
    {ResultForm::point_result, false, ExportQuestion::contour_map_form, contour_map},
};

NoQuestions no_questions;

struct Kind {
  const char* name;
  ResultForm form;
  DrawingKind drawing;
  int ncols, nrows;
  int size_warnings;  // the form's "Drawing less than ..." boxes at its defaults
};
// Steps of 10 units at 1 unit a millimetre: every map is less than 10 cm
// wide and high, every profile less than 10 cm wide.
const Kind kKinds[] = {
    {"block map", ResultForm::block_result, kMapOfVariable, 3, 3, 2},
    {"cross-section", ResultForm::block_result, kCrossSection, 4, 2, 2},
    {"contour map", ResultForm::point_result, kMapOfVariable, 4, 4, 2},
    {"block profile", ResultForm::block_result, kProfileAlongX, 6, 1, 1},
    {"point profile", ResultForm::point_result, kProfileAlongX, 6, 1, 1},
};

// A small result whose values cross several class bounds, with the model
// data points of TEST.MDL on the drawing.
// `damage`, when set, changes the header or the second record after they
// are made.
using Damage = void (*)(ResultHeader&, std::vector<ResultRecord>&);
void put_inputs(MemoryFileSystem& files, const Kind& k, Damage damage = nullptr) {
  ResultHeader h = sample_result_header(k.form);
  h.drawing_kind = k.drawing;
  h.ncols = static_cast<std::int16_t>(k.ncols);
  h.nrows = static_cast<std::int16_t>(k.nrows);
  h.data_band = 30;
  if (k.form == ResultForm::point_result) {
    h.grid_width = h.col_step * static_cast<float>(k.ncols);
    h.grid_height = h.row_step * static_cast<float>(k.nrows);
  }
  std::vector<ResultRecord> records;
  for (int i = 1; i <= k.ncols; ++i)
    for (int j = 1; j <= k.nrows; ++j)
      records.push_back(record_at(i, j, static_cast<float>(90 * i + 170 * j), (i + j) % 3 == 0 ? 0 : 1));
  if (damage != nullptr) damage(h, records);
  files.put("SWEEP.KRG", result_file_bytes(h, records));
  const auto model = model_file_bytes(simple_model(3, 1, 6));
  files.put("TEST.MDL", {model.begin(), model.end()});
}

bool shows(const ScriptedConsole& console, std::string_view text) {
  for (const CellArray& frame : console.frames)
    for (int r = 1; r <= kScreenRows; ++r)
      if (cells_row_text(frame, r).find(text) != std::string::npos) return true;
  return false;
}

// Draws into `sink` straight from the export's drawing part.
Status draw_into(const Kind& k, ByteSink& sink, bool binary, ScriptedConsole& console, std::size_t& open_after) {
  MemoryFileSystem files;
  put_inputs(files, k);
  FileHandle h;
  EXPECT_EQ(files.open("SWEEP.KRG", OpenMode::read, h), Status::ok);
  ResultHeader header;
  EXPECT_EQ(read_result_header(files, h, k.form, header), Status::ok);
  console.record_frames = true;
  Screen screen(console);
  OutputTarget target{binary, false};
  DxfWriter w{sink, target};
  DrawingSettings settings;
  settings.units_per_mm = 1;
  settings.vert_units_per_mm = 1;
  ProgressWindows windows(screen);
  ExportContext context{files, w, settings, header, h, {}, &windows};
  const ExportReport report = find_export(kTable, k.form, k.drawing)->draw(context, ExportAnswers{});
  tell_export_end(screen, report);
  open_after = files.open_handles() - 1;
  EXPECT_EQ(files.close(h), Status::ok);
  return failed(report.status) ? Status::failed : Status::ok;
}

TEST(ExportSweep, AGridWithoutRowsOrColumnsDrawsTheSheetAlone) {
  // A header may say 0 rows or 0 columns: no cells, nodes or stations, and
  // nothing to read for them.
  for (const Kind& base : kKinds) {
    for (auto [ncols, nrows] : {std::pair{3, 0}, std::pair{0, 4}, std::pair{0, 0}}) {
      Kind k = base;
      k.ncols = ncols;
      k.nrows = nrows;
      SCOPED_TRACE(testing::Message() << k.name << " " << ncols << " x " << nrows);
      MemorySink sink;
      ScriptedConsole console;
      std::size_t open_after = 0;
      const Status outcome = draw_into(k, sink, false, console, open_after);
      EXPECT_EQ(open_after, 0u);
      if (!failed(outcome)) {
        DxfDecoded d = decode_dxf(sink.bytes());
        ASSERT_TRUE(d.ok) << d.error;
        for (const DxfEntity& e : dxf_entities(d.groups)) {
          for (int c = 1; c <= 10; ++c)
            EXPECT_FALSE(e.type == "INSERT" && e.text(2) == cell_hatch_block(c)) << "a cell hatch on " << e.layer();
        }
      }
    }
  }
}

TEST(ExportSweep, EveryRefusedGroupStopsTheDrawingWithTheWriteError) {
  for (const Kind& k : kKinds) {
    for (bool binary : {false, true}) {
      std::size_t open_after = 0;
      RecordingSink recording;
      ScriptedConsole first;
      ASSERT_EQ(draw_into(k, recording, binary, first, open_after), Status::ok) << k.name;
      MemorySink whole;
      ScriptedConsole second;
      ASSERT_EQ(draw_into(k, whole, binary, second, open_after), Status::ok) << k.name;
      // Both encodings write the same groups in the same order, one write
      // each: ASCII refuses every one of them (but on the larger map sheets
      // every 7th between their first and last 50), binary every 5th.
      const std::size_t stride = binary ? 5 : recording.ends().size() > 3000 ? 7 : 1;
      for (std::uint64_t budget : refuse_each_write(recording.ends(), stride)) {
        SCOPED_TRACE(testing::Message() << k.name << (binary ? " binary" : " ASCII") << ", budget " << budget
                                        << " of " << whole.bytes().size());
        MemorySink sink;
        sink.fail_after(budget);
        ScriptedConsole console;
        ASSERT_EQ(draw_into(k, sink, binary, console, open_after), Status::failed);
        ASSERT_TRUE(shows(console, "Write error !"));
        ASSERT_EQ(sink.writes_after_refusal(), 0u);
        ASSERT_EQ(sink.bytes().size(), budget);
        ASSERT_TRUE(std::equal(sink.bytes().begin(), sink.bytes().end(), whole.bytes().begin()));
        ASSERT_EQ(open_after, 0u) << "a file the drawing opened stays open";
      }
    }
  }
}

// One full dispatch_export run of `k` on `files` (faults set by the caller).
void dispatch(const Kind& k, FileSystem& files, ScriptedConsole& console, bool binary) {
  console.record_frames = true;
  Screen screen(console);
  ExportShell shell{screen, files, OutputTarget{binary, false}, DrawingSettings{}, kTable, &no_questions};
  shell.settings.units_per_mm = 1;
  shell.settings.vert_units_per_mm = 1;
  ExportChoice choice;
  choice.result_name.assign("SWEEP.KRG");
  choice.output_path.assign("OUT.DXF");
  choice.result_form = k.form;
  dispatch_export(shell, choice);
}

// A file system on which the model data file is there but cannot be opened
// (`error`), or cannot be read.
class UnreadableModelFile final : public ForwardingFileSystem {
 public:
  UnreadableModelFile(FileSystem& inner, int error, bool at_read)
      : ForwardingFileSystem(inner), error_(error), at_read_(at_read) {}
  Status open(std::string_view name, OpenMode mode, FileHandle& h) override {
    if (name == "TEST.MDL" && !at_read_) return failure(error_);
    const Status s = inner_.open(name, mode, h);
    if (!failed(s) && name == "TEST.MDL") model_ = h.id;
    return s;
  }
  Status read(FileHandle h, void* buffer, std::size_t n, std::size_t& count) override {
    count = 0;
    if (h.id == model_) return failure(error_);
    return inner_.read(h, buffer, n, count);
  }

 private:
  int error_;
  bool at_read_;
  int model_ = -1;
};

// A model data file that cannot be opened or read is an I/O error naming
// it and the cause, and no drawing: not a drawing without its data points.
TEST(ExportSweep, AModelDataFileThatCannotBeOpenedOrReadIsAnIoErrorAndNoDrawing) {
  for (const Kind& k : kKinds) {
    for (auto [error, at_read, words] : {std::tuple{EACCES, false, "TEST.MDL : Permission denied"},
                                         std::tuple{EIO, false, "TEST.MDL : Input/output error"},
                                         std::tuple{EIO, true, "TEST.MDL : Input/output error"}}) {
      SCOPED_TRACE(testing::Message() << k.name << ", " << words << (at_read ? " reading" : " opening"));
      MemoryFileSystem inner;
      put_inputs(inner, k);
      UnreadableModelFile files(inner, error, at_read);
      ScriptedConsole console;
      dispatch(k, files, console, false);
      EXPECT_TRUE(shows(console, "SORRY,  I/O ERROR"));
      EXPECT_TRUE(shows(console, words));
      EXPECT_FALSE(shows(console, "File not found"));
      EXPECT_FALSE(inner.contents("OUT.DXF").has_value());
      EXPECT_EQ(inner.open_handles(), 0u);
    }
  }
}

TEST(ExportSweep, EveryRefusedFileWriteOrCloseLeavesNoOutputAndNoOpenFile) {
  for (const Kind& k : kKinds) {
    // The file sink writes these small drawings in one piece at its flush;
    // the contour map also writes "isol.tmp" contour by contour.
    for (bool binary : {false, true}) {
      MemoryFileSystem counting_inner;
      put_inputs(counting_inner, k);
      FaultyFileSystem counting(counting_inner);
      ScriptedConsole clean;
      dispatch(k, counting, clean, binary);
      ASSERT_TRUE(counting_inner.contents("OUT.DXF").has_value()) << k.name;
      ASSERT_FALSE(shows(clean, "Write error !")) << k.name;
      const int writes = counting.calls(FileOp::write), closes = counting.calls(FileOp::close);
      ASSERT_GT(writes, 0);

      for (FileOp op : {FileOp::write, FileOp::close}) {
        for (int call = 1; call <= (op == FileOp::write ? writes : closes); ++call) {
          SCOPED_TRACE(testing::Message() << k.name << (binary ? " binary" : " ASCII") << ", refused "
                                          << (op == FileOp::write ? "write " : "close ") << call);
          MemoryFileSystem inner;
          put_inputs(inner, k);
          FaultyFileSystem files(inner);
          files.fail_call(op, call);
          ScriptedConsole console;
          dispatch(k, files, console, binary);
          ASSERT_EQ(inner.open_handles(), 0u) << "a file stays open";
          const bool kept = inner.contents("OUT.DXF").has_value();
          // A refused close of a file only read from loses nothing: the
          // drawing is kept.  Every other refusal is a write error.
          if (kept) {
            ASSERT_EQ(op, FileOp::close);
            ASSERT_FALSE(shows(console, "Write error !"));
            ASSERT_EQ(inner.contents("OUT.DXF"), counting_inner.contents("OUT.DXF"));
          } else {
            ASSERT_TRUE(shows(console, "Write error !"));
          }
          if (op == FileOp::write) {
            ASSERT_FALSE(kept);
          }
          if (op == FileOp::close && call == closes) {
            ASSERT_FALSE(kept) << "the output's own close";
          }
        }
      }
    }
  }
}


// The entities of a drawing on the data-point layers (FAC, FAC1, FAC2) and
// on all others.
std::pair<std::size_t, std::size_t> point_and_other_entities(const MemoryFileSystem::Bytes& bytes) {
  const DxfDecoded d = decode_dxf(bytes);
  std::size_t points = 0, others = 0;
  for (const DxfEntity& e : dxf_entities(d.groups)) {
    const std::string layer = e.layer();
    (layer == "FAC" || layer == "FAC1" || layer == "FAC2" ? points : others) += 1;
  }
  return {points, others};
}

TEST(ExportSweep, EveryRefusedFileOperationLeavesTheEarlierFileOrTheCompleteDrawing) {
  // Each call of each file operation of a dispatch_export run refused in
  // turn, over an earlier file of the output's name: afterwards the name
  // holds that earlier file or the whole drawing, never a part of one, no
  // file stays open and no temporary file is left.  A result that cannot be
  // read whole is no drawing at all.
  const FileOp kOps[] = {FileOp::open,  FileOp::read,   FileOp::write,          FileOp::seek,
                         FileOp::length, FileOp::truncate, FileOp::close,       FileOp::remove,
                         FileOp::rename, FileOp::create_unique, FileOp::link,   FileOp::replace,
                         FileOp::sync,  FileOp::sync_directory, FileOp::resolve, FileOp::copy_mode,
                         FileOp::identity};
  const MemoryFileSystem::Bytes earlier{'o', 'l', 'd'};
  for (const Kind& k : kKinds) {
    for (bool binary : {false, true}) {
      MemoryFileSystem counting_inner;
      put_inputs(counting_inner, k);
      counting_inner.put("OUT.DXF", earlier);
      FaultyFileSystem counting(counting_inner);
      ScriptedConsole clean;
      dispatch(k, counting, clean, binary);
      const auto whole = counting_inner.contents("OUT.DXF");
      ASSERT_TRUE(whole.has_value() && *whole != earlier) << k.name;
      int refused = 0;
      for (FileOp op : kOps) {
        for (int call = 1; call <= counting.calls(op); ++call) {
          SCOPED_TRACE(testing::Message() << k.name << (binary ? " binary" : " ASCII") << ", refused operation "
                                          << static_cast<int>(op) << " call " << call);
          MemoryFileSystem inner;
          put_inputs(inner, k);
          inner.put("OUT.DXF", earlier);
          FaultyFileSystem files(inner);
          files.fail_call(op, call);
          ScriptedConsole console;
          dispatch(k, files, console, binary);
          ++refused;
          const auto left = inner.contents("OUT.DXF");
          ASSERT_TRUE(left.has_value());
          if (*left != earlier && *left != *whole) {
            // The model data file that cannot be opened gives a drawing
            // without its data points, after its warning: complete all the
            // same, only the points are missing.
            ASSERT_TRUE(shows(console, "File not found :")) << "a partial drawing without a word";
            const DxfDecoded d = decode_dxf(*left);
            ASSERT_TRUE(d.ok) << d.error;
            ASSERT_TRUE(!d.groups.empty() && d.groups.back().text == "EOF") << "a partial drawing";
            const auto got = point_and_other_entities(*left), all = point_and_other_entities(*whole);
            ASSERT_LT(got.first, all.first) << "a drawing that differs in more than its points";
            ASSERT_EQ(got.second, all.second) << "a drawing that differs in more than its points";
          }
          // What was not kept was said.
          if (*left == earlier) {
            ASSERT_FALSE(console.frames.empty()) << "a drawing lost without a message";
          }
          ASSERT_EQ(inner.open_handles(), 0u) << "a file stays open";
          for (const std::string& name : inner.names()) {
            ASSERT_EQ(name.find("/vrk"), std::string::npos) << "a temporary file is left: " << name;
          }
        }
      }
      ASSERT_GT(refused, 10) << k.name;
    }
  }
}

// Two failures at the keeping of a complete drawing, each with its own
// message: permissions of the earlier file that cannot be had keep the
// earlier file (the drawing would open it to whom it was closed); a
// directory that cannot be synced after the rename leaves the complete
// drawing under the name (the earlier file went with the rename).  Nothing
// else is left.
TEST(ExportSweep, AFailureAtTheKeepingOfADrawingIsToldAndLeavesOneOfTheTwo) {
  const Kind& k = kKinds[2];
  MemoryFileSystem clean_files;
  put_inputs(clean_files, k);
  ScriptedConsole clean;
  dispatch(k, clean_files, clean, false);
  const auto whole = clean_files.contents("OUT.DXF");
  ASSERT_TRUE(whole.has_value());
  const MemoryFileSystem::Bytes earlier{'o', 'l', 'd'};
  const struct Case {
    FileOp op;
    const char* message;
    bool drawing_in_place;
  } cases[] = {
      {FileOp::copy_mode, "Cannot keep the permissions", false},
      {FileOp::sync_directory, "Directory sync failed !", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    MemoryFileSystem inner;
    put_inputs(inner, k);
    inner.put("OUT.DXF", earlier);
    FaultyFileSystem files(inner);
    files.fail_call(c.op, 1);
    ScriptedConsole console;
    dispatch(k, files, console, false);
    EXPECT_EQ(files.calls(c.op), 1);
    EXPECT_EQ(inner.contents("OUT.DXF"), c.drawing_in_place ? *whole : earlier);
    EXPECT_TRUE(shows(console, c.message));
    EXPECT_FALSE(shows(console, "Write error !"));
    EXPECT_EQ(inner.open_handles(), 0u);
    for (const std::string& name : inner.names()) EXPECT_EQ(name.find("/vrk"), std::string::npos) << name;
  }
}

// Refuses to open "isol.tmp", as a write-protected directory would.
class NoPointFile final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  Status open(std::string_view name, OpenMode mode, FileHandle& h) override {
    if (name == kContourPointFile) return Status::failed;
    return inner_.open(name, mode, h);
  }
};

TEST(ExportSweep, DamagedResultsAndAMissingPointFileGetTheirOwnMessageAndKeepTheEarlierFile) {
  const struct Case {
    const char* what;
    Damage damage;
    const char* message;
  } cases[] = {
      {"a value not a number", [](ResultHeader&, std::vector<ResultRecord>& r) { r[1] = record_at(r[1].col, r[1].row, std::nanf("")); },
       "Damaged result file !"},
      {"an infinite value",
       [](ResultHeader&, std::vector<ResultRecord>& r) {
         r[1] = record_at(r[1].col, r[1].row, -std::numeric_limits<float>::infinity());
       },
       "Damaged result file !"},
      {"a step not a number", [](ResultHeader& h, std::vector<ResultRecord>&) { h.col_step = std::nanf(""); },
       "Damaged result file !"},
      {"a class bound infinite",
       [](ResultHeader& h, std::vector<ResultRecord>&) { h.class_sets[0].bounds[0] = std::numeric_limits<float>::infinity(); },
       "Damaged result file !"},
      {"a step (and grid width) of 1e20", [](ResultHeader& h, std::vector<ResultRecord>&) { h.col_step = h.grid_width = 1e20f; },
       "Drawing too large !"},
      {"steps and grid of 3.4e38",
       [](ResultHeader& h, std::vector<ResultRecord>&) {
         h.col_step = h.row_step = h.grid_width = h.grid_height = 3.4e38f;
       },
       "Drawing too large !"},
  };
  const MemoryFileSystem::Bytes earlier{'o', 'l', 'd'};
  for (const Kind& k : kKinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << k.name << ", " << c.what);
      MemoryFileSystem files;
      put_inputs(files, k, c.damage);
      files.put("OUT.DXF", earlier);
      ScriptedConsole console;
      dispatch(k, files, console, false);
      EXPECT_TRUE(shows(console, c.message));
      EXPECT_FALSE(shows(console, "Write error !"));
      EXPECT_EQ(files.contents("OUT.DXF"), earlier);
      EXPECT_EQ(files.open_handles(), 0u);
      for (const std::string& name : files.names()) EXPECT_EQ(name.find("/vrk"), std::string::npos) << name;
    }
  }
  // The contour map in a directory where "isol.tmp" cannot be made.
  MemoryFileSystem inner;
  put_inputs(inner, kKinds[2]);
  inner.put("OUT.DXF", earlier);
  NoPointFile files(inner);
  ScriptedConsole console;
  dispatch(kKinds[2], files, console, true);
  EXPECT_TRUE(shows(console, "Cannot create isol.tmp in"));
  EXPECT_TRUE(shows(console, "/mem"));  // the directory it could not be made in
  EXPECT_FALSE(shows(console, "Write error !"));
  EXPECT_EQ(inner.contents("OUT.DXF"), earlier);
  EXPECT_EQ(inner.open_handles(), 0u);
}

// At the first write to "isol.tmp" does what the signal handler of the
// terminal does when the window is closed, and notes which files there are
// before and after.
class SignalWhileTracing final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::vector<std::string> before, after;

  Status open(std::string_view name, OpenMode mode, FileHandle& h) override {
    const Status s = inner_.open(name, mode, h);
    if (!failed(s) && name == kContourPointFile) scratch_ = h.id;
    return s;
  }
  Status write(FileHandle h, const void* b, std::size_t n) override {
    const Status s = inner_.write(h, b, n);
    if (h.id == scratch_ && before.empty()) {
      before = names();
      remove_unfinished_files();
      after = names();
    }
    return s;
  }

 private:
  std::vector<std::string> names() {
    std::vector<std::string> out;
    (void)inner_.list_files("", out);
    return out;
  }
  int scratch_ = -1;
};

TEST(ExportSweep, ASignalWhileAContourMapIsTracedRemovesTheDrawingAndIsolTmp) {
  ScratchDir dir;
  MemoryFileSystem made;
  put_inputs(made, kKinds[2]);
  for (const char* name : {"SWEEP.KRG", "TEST.MDL"}) {
    const auto bytes = made.contents(name);
    ASSERT_TRUE(bytes.has_value());
    dir.write(name, {bytes->begin(), bytes->end()});
  }
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  PosixFileSystem posix;
  SignalWhileTracing files(posix);
  ScriptedConsole console;
  dispatch(kKinds[2], files, console, false);
  std::filesystem::current_path(previous);
  forget_unfinished_files();
  // While the contours were traced: the inputs, the drawing's temporary
  // file and "isol.tmp"; after the handler's work only the inputs.
  ASSERT_EQ(files.before.size(), 4u);
  EXPECT_EQ(std::count(files.before.begin(), files.before.end(), "isol.tmp"), 1);
  EXPECT_EQ(files.after, (std::vector<std::string>{"SWEEP.KRG", "TEST.MDL"}));
}

// ------------------------------------------------- the whole program

// Passes every call on and notes what the whole runs are judged by: the
// handles of "isol.tmp" still open, which close was the output's, and for
// each write whether the help window of the finished drawing had been
// shown (without a help file it says so and waits for a key).
class RunWatcher final : public ForwardingFileSystem {
 public:
  RunWatcher(FileSystem& inner, const ScriptedConsole& console) : ForwardingFileSystem(inner), console_(console) {}

  std::vector<bool> write_after_help;
  int closes = 0;
  int output_close = 0;  // the number of the close that released the output
  int scratch_opens = 0;
  std::set<int> open_scratch;

  Status open(std::string_view name, OpenMode mode, FileHandle& h) override {
    const Status s = inner_.open(name, mode, h);
    if (!failed(s) && name == kContourPointFile) {
      ++scratch_opens;
      open_scratch.insert(h.id);
    }
    return s;
  }
  // The drawing is written under a unique name and renamed when complete.
  Status create_unique(std::string_view dir, std::string& name, FileHandle& h) override {
    const Status s = inner_.create_unique(dir, name, h);
    if (!failed(s)) output_ = h.id;
    return s;
  }
  Status write(FileHandle h, const void* b, std::size_t n) override {
    write_after_help.push_back(help_shown());
    return inner_.write(h, b, n);
  }
  Status close(FileHandle h) override {
    ++closes;
    if (h.id == output_) output_close = closes;
    open_scratch.erase(h.id);
    return inner_.close(h);
  }

  static constexpr std::string_view kOutput = "SWEEP.DXF";

 private:
  bool help_shown() {
    for (; !help_seen_ && scanned_ < console_.frames.size(); ++scanned_)
      help_seen_ = cell_text(console_.frames[scanned_], 11, 26, 29) == "Read error on the help file !";
    return help_seen_;
  }

  const ScriptedConsole& console_;
  int output_ = -1;
  std::size_t scanned_ = 0;
  bool help_seen_ = false;
};

// The keys of one export from the title screen up to the drawing: the
// list's only file, the proposed output name (and Enter to "Exists !"),
// the file type and code page, the form's defaults and its size warnings.
void push_keys_to_the_drawing(ScriptedConsole& console, const Kind& k, bool ascii, bool output_exists) {
  console.push(kKeyEnter);
  console.push(kKeyEnter);
  if (output_exists) console.push(kKeyEnter);
  if (ascii) console.push(kKeyRight);
  console.push(kKeyEnter);
  console.push(kKeyEnter);
  console.push(kKeyEnter);
  for (int i = 0; i < k.size_warnings; ++i) console.push(kKeyEnter);
}

int frames_showing(const ScriptedConsole& console, std::string_view text) {
  int n = 0;
  for (const CellArray& frame : console.frames) {
    bool shown = false;
    for (int r = 1; r <= kScreenRows && !shown; ++r) shown = cells_row_text(frame, r).find(text) != std::string::npos;
    n += shown;
  }
  return n;
}

// vrkacad from its first key on the memory file system (no configuration,
// no help file).
void run_program(FileSystem& files, ScriptedConsole& console) {
  console.record_frames = true;
  Screen screen(console);
  run_export_loop(screen, files, "bin");
}

TEST(ExportSweep, EveryRefusedWriteOrOutputCloseOfAWholeRunComesBackToTheFileList) {
  std::vector<Kind> kinds(std::begin(kKinds), std::end(kKinds));
  // 40 cm square, without size warnings: in ASCII a drawing of several
  // pieces, the first of them written before the help window.
  kinds.push_back({"larger block map", ResultForm::block_result, kMapOfVariable, 40, 40, 0});
  for (const Kind& k : kinds) {
    for (auto [ascii, output_existed] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
      SCOPED_TRACE(testing::Message() << k.name << (ascii ? " ASCII" : " binary")
                                      << (output_existed ? ", over an earlier output" : ""));
      // The run that succeeds counts the writes and finds the output's close
      // (the output window tries a new name by creating it, not one that
      // exists).
      MemoryFileSystem clean_inner;
      put_inputs(clean_inner, k);
      if (output_existed) clean_inner.put(RunWatcher::kOutput, {'o', 'l', 'd'});
      ScriptedConsole clean;
      RunWatcher counting(clean_inner, clean);
      push_keys_to_the_drawing(clean, k, ascii, output_existed);
      clean.push(kKeyEsc);  // the help window of the finished drawing
      clean.push(kKeyEsc);  // the file list: the end
      run_program(counting, clean);
      ASSERT_TRUE(clean.keys.empty());
      ASSERT_EQ(clean.fallback_reads, 0);
      ASSERT_GT(clean_inner.contents(RunWatcher::kOutput).value_or(MemoryFileSystem::Bytes{}).size(), 3u);
      ASSERT_EQ(frames_showing(clean, "Write error !"), 0);
      const int writes = static_cast<int>(counting.write_after_help.size());
      ASSERT_GT(writes, 0);
      // The drawing is complete, and closed, before its help page shows.
      ASSERT_EQ(std::count(counting.write_after_help.begin(), counting.write_after_help.end(), true), 0);
      ASSERT_GT(counting.output_close, 0);
      ASSERT_EQ(counting.scratch_opens > 0, k.form == ResultForm::point_result && !is_profile_kind(k.drawing));

      struct Refusal {
        FileOp op;
        int call;
      };
      std::vector<Refusal> refusals;
      for (int call = 1; call <= writes; ++call) refusals.push_back({FileOp::write, call});
      refusals.push_back({FileOp::close, counting.output_close});

      for (const Refusal& refused : refusals) {
        SCOPED_TRACE(testing::Message() << "refused " << (refused.op == FileOp::write ? "write " : "close ")
                                        << refused.call << " of "
                                        << (refused.op == FileOp::write ? writes : counting.closes));
        MemoryFileSystem inner;
        put_inputs(inner, k);
        if (output_existed) inner.put(RunWatcher::kOutput, {'o', 'l', 'd'});
        FaultyFileSystem faulty(inner);
        faulty.fail_call(refused.op, refused.call);
        ScriptedConsole console;
        RunWatcher files(faulty, console);
        push_keys_to_the_drawing(console, k, ascii, output_existed);
        // The write error box takes Enter; no help window comes before it.
        console.push(kKeyEnter);
        console.push(kKeyEsc);
        run_program(files, console);

        ASSERT_TRUE(faulty.refused_any());
        ASSERT_EQ(frames_showing(console, "Write error !"), 1);
        ASSERT_EQ(inner.contents(RunWatcher::kOutput).has_value(), output_existed) << "an output is left";
        if (output_existed) {
          ASSERT_EQ(*inner.contents(RunWatcher::kOutput), (MemoryFileSystem::Bytes{'o', 'l', 'd'}))
              << "the earlier output is lost";
        }
        for (const std::string& name : inner.names()) {
          ASSERT_EQ(name.find("/vrk"), std::string::npos) << "a temporary file is left: " << name;
        }
        ASSERT_EQ(inner.open_handles(), 0u) << "a file stays open";
        ASSERT_TRUE(files.open_scratch.empty()) << "isol.tmp stays open";
        ASSERT_TRUE(console.keys.empty());
        ASSERT_EQ(console.fallback_reads, 0);

        // After the box: the title screen with the file list, then the
        // end on the list's Esc.
        std::size_t box = 0;
        while (cell_text(console.frames[box], 9, 21, 44).find("Write error !") == std::string::npos) ++box;
        ASSERT_EQ(console.frames.size(), box + 3);
        const CellArray& list = console.frames[box + 1];
        EXPECT_EQ(cell_text(list, 9, 21, 44).find("Write error !"), std::string::npos);
        EXPECT_EQ(cell_text(list, 5, 5, 20), "   Select the file  ");
        EXPECT_EQ(cell_text(list, 3, 3, 28), "\xC9\xCD\xCD F2-change drive/path \xCD\xCD\xBB");
        EXPECT_EQ(cell_text(list, 22, 3, 4), "\xC8\xCD\xCD\xCD");
        EXPECT_EQ(cell_text(list, 8, 10, 12), "SWEEP.KRG   ");
        EXPECT_EQ(cell_text(list, 9, 10, 12), std::string(12, ' '));
        for (const Cell& c : console.frames.back()) ASSERT_EQ(c, (Cell{' ', 0x07}));
        EXPECT_EQ(console.cursor_row, 1);
        EXPECT_EQ(console.cursor_col, 1);
        EXPECT_EQ(console.cursor_shape, kCursorUnderline);
      }
    }
  }
}

}  // namespace
}  // namespace vrk::test
