// vrkacad's export under a memory limit: the drawing, or the "Not enough
// memory" box, never an end of the program and never a write error box.
// Each export runs in a child process whose address space is limited to
// what it holds at its start and some megabytes more, swept past what the
// drawing needs, on one thread and four.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "exports/export_table.h"
#include "shell/export_loop.h"
#include "tests/support/model_file_writer.h"
#include "tests/support/result_file_writer.h"
#include "tests/support/scratch_dir.h"

namespace vrk::test {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerReservesMemory = true;
#else
constexpr bool kSanitizerReservesMemory = false;
#endif

// A console that keeps the two lines of the last error box it was shown,
// in memory it has already: nothing here may ask for more.
class BoxConsole final : public Console {
 public:
  char lines[2][41] = {};
  void present(const CellArray& cells, int, int, std::uint16_t) override {
    auto text = [&](int row, int col, int width, char* out) {
      for (int c = 0; c < width; ++c)
        out[c] = static_cast<char>(cells[static_cast<std::size_t>((row - 1) * kScreenColumns + col - 1 + c)].character);
    };
    char title[45] = {};
    text(7, 21, 44, title);
    if (std::strstr(title, "ERROR  :") == nullptr) return;
    text(9, 23, 40, lines[0]);
    text(10, 23, 40, lines[1]);
  }
  Key read_key() override { return kKeyEnter; }
  void flush_keyboard() override {}
  void sound(int) override {}
};

// The map form's answer for the first variable, the contour density 3.
class MapAnswers final : public ExportAsker {
 public:
  Status ask(ExportQuestion, const ResultHeader&, DrawingSettings& settings, ExportAnswers& answers) override {
    answers.map = MapFormAnswer{1, FixedText<60>("Under a limit"), FixedText<60>(), 3};
    settings.units_per_mm = settings.vert_units_per_mm = 1;
    return Status::ok;
  }
};

// The address space the process holds, in bytes.
rlim_t address_space_now() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return static_cast<rlim_t>(std::stoull(line.substr(7))) * 1024;
  return 0;
}

// The export of C.KRP in `dir` with `extra` bytes of address space beyond
// what the child holds; the box lines it showed ("" for none) and whether
// the child ended by itself.
struct Outcome {
  bool ended = false;
  std::string line1, line2;
};
Outcome export_under_limit(const std::string& dir, rlim_t extra, int threads) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (chdir(dir.c_str()) != 0) _exit(2);
    PosixFileSystem files;
    BoxConsole console;
    Screen screen(console);
    screen.sound_on = false;
    MapAnswers answers;
    ExportShell shell{screen, files, OutputTarget{false, false}, DrawingSettings{}, export_table(), &answers};
    shell.settings.threads = threads;
    ExportChoice choice;
    choice.result_name.assign("C.KRP");
    choice.output_path.assign("OUT.DXF");
    choice.result_form = ResultForm::point_result;
    malloc_trim(0);
    const rlimit limit{address_space_now() + extra, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &limit);
    dispatch_export(shell, choice);
    (void)!write(fds[1], console.lines, sizeof console.lines);
    _exit(0);
  }
  close(fds[1]);
  char lines[2][41] = {};
  std::size_t got = 0;
  for (ssize_t n; got < sizeof lines && (n = read(fds[0], reinterpret_cast<char*>(lines) + got, sizeof lines - got)) > 0;)
    got += static_cast<std::size_t>(n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome o;
  o.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  auto trimmed = [](const char* s) {
    std::string t(s, strnlen(s, 40));
    const auto first = t.find_first_not_of(" ");
    return first == std::string::npos ? std::string() : t.substr(first, t.find_last_not_of(" ") - first + 1);
  };
  o.line1 = trimmed(lines[0]);
  o.line2 = trimmed(lines[1]);
  return o;
}

// A point result of 400 x 400 nodes, a hill of values, and its model data
// file.
void write_files(ScratchDir& dir) {
  ResultHeader h = sample_result_header(ResultForm::point_result);
  h.ncols = h.nrows = 400;
  h.grid_width = h.grid_height = 4000;
  std::vector<ResultRecord> records;
  for (int i = 1; i <= h.ncols; ++i)
    for (int j = 1; j <= h.nrows; ++j) {
      const float x = static_cast<float>(i - 200), y = static_cast<float>(j - 200);
      records.push_back(record_at(i, j, 2000.0f - 3000.0f * (x * x + y * y) / 160000.0f));
    }
  write_result_file(dir.file("C.KRP"), h, records);
  dir.write("TEST.MDL", model_file_bytes(simple_model(2, 2, 5)));
}

TEST(ExportMemory, UnderAMemoryLimitTheBoxNamesMemory) {
  if (kSanitizerReservesMemory) GTEST_SKIP() << "a sanitizer reserves more address space than any limit leaves";
  ScratchDir dir;
  // The files are made in a process of their own, so that the memory their
  // making took is no free memory of the exports' processes.
  if (const pid_t maker = fork(); maker == 0) {
    write_files(dir);
    _exit(0);
  } else {
    int status = 0;
    waitpid(maker, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int threads : {1, 4}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    int refused = 0, written = 0;
    for (rlim_t mb = 0; mb < 64 && (refused == 0 || written == 0 || mb < 48); ++mb) {
      SCOPED_TRACE(testing::Message() << mb << " MB more");
      const Outcome o = export_under_limit(dir.path().string(), mb << 20, threads);
      ASSERT_TRUE(o.ended) << "the program ended by a signal";
      if (o.line1.empty()) {
        ++written;
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "OUT.DXF"));
        std::filesystem::remove(dir.path() / "OUT.DXF");
        continue;
      }
      ++refused;
      EXPECT_EQ(o.line1, "Not enough memory") << o.line2;
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "OUT.DXF"));
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(written, 0);
  }
}

}  // namespace
}  // namespace vrk::test
