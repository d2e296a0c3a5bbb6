#pragma once
// Runs dumpset in-process on a scratch directory and reads dBASE tables back
// with a real dBASE reader (dbfread under /usr/bin/python3).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "dumpset/dumpset.h"
#include "tests/support/model_file_writer.h"
#include "tests/support/scratch_dir.h"

namespace vrk::test {

struct DumpsetRun {
  int exit_code = -1;
  std::string console;  // standard output
  std::string errors;   // standard error
};

inline DumpsetRun run_in_process(FileSystem& files, const std::vector<std::string>& args,
                                 CalendarDate today = {2024, 3, 9}) {
  std::vector<const char*> argv{"dumpset"};
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  DumpsetRun run;
  run.exit_code = status_code(run_dumpset(static_cast<int>(argv.size()), argv.data(), files, out, err, today));
  run.console = out.str();
  run.errors = err.str();
  return run;
}

inline std::string text_of(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

// What dbfread sees in a table: "fields NAME:T:LEN:DEC ...", "count N" and
// one "record v|v|..." line per record.  Fails the test when the reader
// rejects the file.
inline std::string read_table_back(const std::string& path) {
  const char* src = std::getenv("VRK_SOURCE_DIR");
  std::string script = std::string(src ? src : ".") + "/tests/dumpset/read_table.py";
  std::string command = "PYTHONIOENCODING=utf-8 /usr/bin/python3 '" + script + "' '" + path + "' 2>&1";
  std::string seen;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot start the dBASE reader";
    return seen;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) seen.append(buf, n);
  int status = pclose(pipe);
  EXPECT_EQ(status, 0) << "dbfread rejected " << path << ":\n" << seen;
  return seen;
}

}  // namespace vrk::test
