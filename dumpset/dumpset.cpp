// Program start of dumpset: the arguments, the export they ask for, and the
// run-time message "Return code 1" when it fails, after the line that says
// why.

#include "dumpset/dumpset.h"

#include <string>

namespace vrk {
namespace {

void put_line(std::ostream& out, std::string_view text) {
  out << text << "\r\n";
}

bool asks_for_help(std::string_view argument) { return argument == "-h" || argument == "--help"; }

}  // namespace

Status run_dumpset(int argc, const char* const argv[], FileSystem& files, std::ostream& out, std::ostream& err,
                   const CalendarDate& today) {
  if (argc <= 1 || asks_for_help(argv[1] ? argv[1] : "")) {
    put_line(out, " VRK 3.0 data files exporter");
    put_line(out, " USAGE : dumpset operation(1-4) option(1-4)");
    put_line(out, "         source-file  output-file  blanks");
    out.flush();
    return Status::ok;
  }
  auto argument = [&](int i) -> std::string_view { return i < argc && argv[i] ? argv[i] : ""; };
  const char operation = argument(1).empty() ? ' ' : argument(1)[0];
  const char option = argument(2).empty() ? ' ' : argument(2)[0];
  if (operation < '1' || operation > '4') return Status::ok;

  FailureCause cause;
  Status status = Status::failed;
  if (operation == '4') {
    // The table has no label column to place: the option is not read.
    status = export_table(files, argument(3), argument(4), argument(5).substr(0, 12), today, cause);
  } else if (option < '1' || option > '4') {
    status = cause.fail("the option must be 1 (no label), 2 (label first), 3 (quoted label first) or 4 (quoted "
                        "label last), not \"" + std::string(argument(2)) + "\"");
  } else {
    status = export_text(files, argument(3), argument(4), static_cast<LabelOption>(option - '0'),
                         FixedText<12>(argument(5)), static_cast<TextMode>(operation - '0'), cause);
  }
  if (failed(status)) {
    err << "dumpset: " << (cause.known() ? cause.line() : std::string("the export failed")) << '\n';
    err.flush();
    put_line(out, "Return code 1");
    out.flush();
    return Status::failed;
  }
  return Status::ok;
}

}  // namespace vrk
