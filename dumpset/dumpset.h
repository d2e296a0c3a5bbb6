#pragma once
// dumpset: one model data file to a report, a column list, bare data lines
// or a dBASE III table, the whole job taken from the command line.

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

#include "base/failure_cause.h"
#include "base/file_system.h"
#include "base/fixed_text.h"
#include "base/status.h"

namespace vrk {

// The current date, for the dBASE header; main takes it from the clock.
struct CalendarDate {
  int year = 1980;
  int month = 1;
  int day = 1;
};

// Program start: argv[1..5] are operation, option, source file, output file
// and the blanks argument.  The usage ("-h", "--help" or no argument) and
// "Return code 1" go to `out` with CR LF line ends; a failure first writes
// its cause, one line, to `err`.  Status::ok when done (or nothing asked),
// Status::failed when failed; its status_code is the exit code.
Status run_dumpset(int argc, const char* const argv[], FileSystem& files, std::ostream& out, std::ostream& err,
                   const CalendarDate& today);

// Where the point label goes in the text layouts.
enum class LabelOption { none = 1, first = 2, first_quoted = 3, last_quoted = 4 };
// The three text layouts.
enum class TextMode { report = 1, column_list = 2, data_lines = 3 };

// Operations 1 to 3.  missing_text (12 characters) stands in place of a
// missing value.  A failure notes its cause in `cause`.
[[nodiscard]] Status export_text(FileSystem& files, std::string_view source, std::string_view output,
                                 LabelOption option, const FixedText<12>& missing_text, TextMode mode,
                                 FailureCause& cause);

// Operation 4.  missing_code_text is read as a number (blank = 0); the value
// stands in place of a missing value.  A failure notes its cause in `cause`.
[[nodiscard]] Status export_table(FileSystem& files, std::string_view source, std::string_view output,
                                  std::string_view missing_code_text, const CalendarDate& today,
                                  FailureCause& cause);

// The limits of the program's tables.
inline constexpr int kMaxCoordinates = 3;
inline constexpr int kMaxTextColumns = 512;
inline constexpr int kMaxTableColumns = 256;

// One column of the table; column 1 is the label.
struct TableColumn {
  FixedText<11> name;
  char type = 'N';
  std::uint8_t width = 0;       // stored in the record
  std::uint8_t full_width = 0;  // of the fixed-point text
  std::uint8_t decimals = 0;
  float largest = 0;            // largest absolute value of the column
  FixedText<8> format;          // "(F 8. 6)"
};

// The field names made so far and the suffix pair that tells clashing names
// apart; the pair lives for the whole run.
struct FieldNameTable {
  std::vector<FixedText<11>> names;
  char suffix_first = 'A';
  char suffix_second = 'A' - 1;
};

// Appends the field name made from a source name of up to 10 characters.
void make_field_name(FieldNameTable& table, std::string_view source_name);
// A character of a field name: digits, Latin capitals and "_" stay, small
// Latin letters become capitals, Cyrillic letters their Latin letter, the
// rest "_".
void field_name_char(std::uint8_t& c);
// Width, decimals and format of a numeric column from its largest absolute
// value.
void choose_column_format(TableColumn& column);

}  // namespace vrk
