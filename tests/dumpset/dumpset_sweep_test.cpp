// Every file operation of every dumpset operation refused in turn, call by
// call: a run either writes the whole output (as a run without faults does)
// or fails with the earlier output as it was and one line that says why; no
// file stays open and no unique work file is left behind (unless it is the
// remove that is refused).  A refused sync of the directory comes after the
// rename: the output is complete, and the failure is still told.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dumpset/dumpset.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/model_file_writer.h"

namespace vrk::test {
namespace {

using Bytes = MemoryFileSystem::Bytes;

const Bytes kEarlier{'e', 'a', 'r', 'l', 'i', 'e', 'r'};

struct DumpsetOutcome {
  int code = -1;
  std::optional<Bytes> output;
  std::vector<std::string> names;
  std::size_t open_handles = 0;
  bool refused = false;
  std::string errors;
};

DumpsetOutcome run_with_fault(const char *operation, bool earlier, FileOp op, int call) {
  MemoryFileSystem inner;
  // Enough points for the output buffer to be written in several pieces.
  const auto model = model_file_bytes(simple_model(3, 4, 1500));
  inner.put("in.mdl", {model.begin(), model.end()});
  if (earlier) inner.put("out", kEarlier);
  FaultyFileSystem files(inner);
  if (call > 0) files.fail_call(op, call);
  const char *argv[] = {"dumpset", operation, "2", "in.mdl", "out", operation[0] == '4' ? "-99" : "  missing"};
  std::ostringstream out;
  DumpsetOutcome r;
  std::ostringstream err;
  r.code = status_code(run_dumpset(6, argv, files, out, err, CalendarDate{2024, 3, 9}));
  r.output = inner.contents("out");
  r.names = inner.names();
  r.open_handles = inner.open_handles();
  r.refused = files.refused_any();
  r.errors = err.str();
  return r;
}

TEST(DumpsetSweep, EveryRefusedFileOperationKeepsTheEarlierOutputOrWritesItWhole) {
  const FileOp ops[] = {FileOp::open,   FileOp::read,   FileOp::write, FileOp::seek,    FileOp::length,
                        FileOp::close,  FileOp::remove, FileOp::link,  FileOp::replace, FileOp::rename,
                        FileOp::create_unique, FileOp::truncate, FileOp::list, FileOp::sync,
                        FileOp::sync_directory, FileOp::resolve, FileOp::copy_mode, FileOp::identity};
  for (const char *operation : {"1", "2", "3", "4"}) {
    for (bool earlier : {true, false}) {
      const DumpsetOutcome clean = run_with_fault(operation, earlier, FileOp::open, 0);
      ASSERT_EQ(clean.code, 0) << operation;
      ASSERT_NE(clean.output, kEarlier);
      ASSERT_EQ(clean.names.size(), 2u);
      for (FileOp op : ops) {
        for (int call = 1;; ++call) {
          SCOPED_TRACE(testing::Message() << "operation " << operation << (earlier ? " over a file" : "")
                                          << ", file operation " << static_cast<int>(op) << ", call " << call);
          const DumpsetOutcome r = run_with_fault(operation, earlier, op, call);
          if (!r.refused) break;  // past the last call of the operation
          ASSERT_EQ(r.open_handles, 0u);
          // Only a refused remove may leave a work file: nothing can delete it.
          std::vector<std::string> names;
          for (const std::string &n : r.names)
            if (op != FileOp::remove || n.rfind("/mem/vrk", 0) != 0) names.push_back(n);
          if (r.code == 0 || earlier || op == FileOp::sync_directory) {
            ASSERT_EQ(names, clean.names) << "a work file is left behind, or a file is lost";
          } else {
            ASSERT_EQ(names, std::vector<std::string>{"/mem/in.mdl"}) << "a partial output or a work file is left";
          }
          if (r.code == 0) {
            ASSERT_EQ(r.output, clean.output);
            ASSERT_EQ(r.errors, "");
          } else {
            ASSERT_EQ(r.code, 1);
            ASSERT_TRUE(r.errors.starts_with("dumpset: ") && r.errors.find('\n') == r.errors.size() - 1)
                << r.errors;
            ASSERT_NE(r.errors, "dumpset: the export failed\n") << "a failure without its cause";
            if (op == FileOp::sync_directory) {
              ASSERT_EQ(r.output, clean.output);
            } else {
              ASSERT_EQ(r.output, earlier ? std::optional<Bytes>(kEarlier) : std::nullopt);
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vrk::test
