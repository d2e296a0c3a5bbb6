// Any argument vector given to dumpset and to upconv (the arguments stand
// in the input one after the other, each ended by a zero byte), on an
// in-memory directory with a model data file, a 2.0 model with a side file,
// an earlier output and a subdirectory.  Whatever the arguments:
// - the exit status is 0 or 1, and no file stays open;
// - standard output is empty, the usage, or "Return code 1" exactly when
//   the status is 1; standard error is empty on success and one line
//   naming the program on failure;
// - dumpset changes at most one file (the output), only when it succeeds,
//   and never the file its third argument names;
// - upconv keeps the original 2.0 model under its name or its backup name;
// - no unique work file ("vrkNNNNNN") is left behind (the output a
//   successful dumpset was asked for may bear such a name).

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dumpset/dumpset.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/model20_writer.h"
#include "tests/support/model_file_writer.h"
#include "upconv/upconv.h"

namespace {

using vrk::fuzz::Bytes;
using vrk::test::MemoryFileSystem;
using Contents = std::map<std::string, Bytes>;

constexpr std::size_t kMaxArguments = 8;

Bytes bytes_of(const std::vector<unsigned char>& v) { return Bytes(v.begin(), v.end()); }

const Bytes& model_data() {
  static const Bytes b = bytes_of(vrk::test::model_file_bytes(vrk::test::simple_model(2, 1, 3)));
  return b;
}

const Bytes& old_model() {
  static const Bytes b = [] {
    vrk::test::Model20Layout m;
    m.names = {"CU"};
    m.points = {{1, 5, 0.5f}, {-3, 7, 2}};
    return bytes_of(vrk::test::model20_bytes(m));
  }();
  return b;
}

void lay_out(MemoryFileSystem& files) {
  files.put("in.mdl", model_data());
  files.put("old.mdl", old_model());
  files.put("old.TRD", Bytes(340, 1));
  files.put("out", Bytes{'e', 'a', 'r', 'l', 'i', 'e', 'r'});
  files.add_directory("sub");
}

Contents contents_of(const MemoryFileSystem& files) {
  Contents c;
  for (const std::string& name : files.names()) c[name] = *files.contents(name);
  return c;
}

std::string_view own_name(std::string_view name) {
  auto slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

bool is_work_file(std::string_view name) {
  std::string_view own = own_name(name);
  if (own.size() != 9 || !own.starts_with("vrk")) return false;
  for (char c : own.substr(3))
    if (c < '0' || c > '9') return false;
  return true;
}

// The promises on the two streams, for `program`.
bool streams_as_promised(int code, const std::string& out, const std::string& err, const std::string& program,
                         std::string_view usage) {
  if (code == 0) return err.empty() && (out.empty() || out == usage);
  return out == "Return code 1\r\n" && err.starts_with(program + ": ") && err.find('\n') == err.size() - 1;
}

void check_dumpset(const std::vector<std::string>& args) {
  MemoryFileSystem files;
  lay_out(files);
  const Contents before = contents_of(files);
  const std::optional<Bytes> source_before = args.size() >= 3 ? files.contents(args[2]) : std::nullopt;
  std::vector<const char*> argv{"dumpset"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int code = vrk::status_code(vrk::run_dumpset(static_cast<int>(argv.size()), argv.data(), files, out, err,
                                                     vrk::CalendarDate{2024, 3, 9}));
  VRK_FUZZ_CHECK(code == 0 || code == 1);
  VRK_FUZZ_CHECK(files.open_handles() == 0);
  VRK_FUZZ_CHECK(streams_as_promised(code, out.str(), err.str(), "dumpset",
                                     " VRK 3.0 data files exporter\r\n"
                                     " USAGE : dumpset operation(1-4) option(1-4)\r\n"
                                     "         source-file  output-file  blanks\r\n"));
  const Contents after = contents_of(files);
  // The output a successful run was asked for may bear a work file's name
  // ("dumpset 1 1 in.mdl vrk999999"): that one is no leftover.
  auto asked_output = [&](const std::string& name) {
    return code == 0 && args.size() >= 4 && own_name(name) == own_name(args[3]);
  };
  int changed = 0;
  for (const auto& [name, bytes] : after) {
    VRK_FUZZ_CHECK(!is_work_file(name) || before.count(name) > 0 || asked_output(name));
    auto was = before.find(name);
    if (was == before.end() || was->second != bytes) ++changed;
  }
  for (const auto& [name, bytes] : before) VRK_FUZZ_CHECK(after.count(name) > 0);
  VRK_FUZZ_CHECK(changed <= (code == 0 ? 1 : 0));
  // The file the third argument names is never written over.
  if (source_before) VRK_FUZZ_CHECK(files.contents(args[2]) == source_before);
}

void check_upconv(const std::vector<std::string>& args) {
  MemoryFileSystem files;
  lay_out(files);
  std::vector<const char*> argv{"upconv"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int code = vrk::status_code(vrk::run_upconv(static_cast<int>(argv.size()), argv.data(), files, out, err));
  VRK_FUZZ_CHECK(code == 0 || code == 1);
  VRK_FUZZ_CHECK(files.open_handles() == 0);
  VRK_FUZZ_CHECK(streams_as_promised(code, out.str(), err.str(), "upconv",
                                     " VRK 2.0 to 3.0 file convertor\r\n USAGE : upconv mdl-file\r\n"));
  VRK_FUZZ_CHECK(files.contents("old.mdl") == old_model() || files.contents("old.BAK") == old_model());
  for (const std::string& name : files.names()) VRK_FUZZ_CHECK(!is_work_file(name));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty() && args.size() < kMaxArguments) {
    std::size_t end = rest.find('\0');
    args.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  check_dumpset(args);
  check_upconv(args);
  return 0;
}
