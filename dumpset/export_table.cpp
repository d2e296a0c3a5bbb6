// Operation 4: a dBASE III table, one record per data point
// (docs/formats.md, "dBASE III table").  The column formats need the largest
// magnitude of every column before the header can be written, so the data
// records are read twice.

#include <cmath>
#include <string>
#include <vector>

#include "dumpset/dumpset.h"
#include "dumpset/export_source.h"
#include "dumpset/replacing_output.h"
#include "base/little_endian.h"
#include "base/number_text.h"

namespace vrk {

// Works in place on letters laid out as in code page 866, where the small ones are split: 0xA0 to
// 0xAF hold the first sixteen and 0xE0 to 0xEF the last, hence the offsets 1 and 17. For example
// 0xE1 gives index 18, "S".
void field_name_char(std::uint8_t& c) {
  // The Latin letter of each Cyrillic letter, in alphabet order after the
  // default; letters without one become "_".
  static constexpr std::string_view kLatin = "_ABVGDE_ZIJKLMNOPRSTUFHC_______U_";
  static_assert(kLatin.size() == 33);
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_') return;
  if (c >= 'a' && c <= 'z') {
    c = static_cast<std::uint8_t>(c - 'a' + 'A');
  } else if (c >= 0x80 && c <= 0x9F) {
    c = static_cast<std::uint8_t>(kLatin[c - 0x80 + 1]);
  } else if (c >= 0xA0 && c <= 0xAF) {
    c = static_cast<std::uint8_t>(kLatin[c - 0xA0 + 1]);
  } else if (c >= 0xE0 && c <= 0xEF) {
    c = static_cast<std::uint8_t>(kLatin[c - 0xE0 + 17]);
  } else {
    c = '_';
  }
}

// Cleans the name, makes it begin with a capital or "_", then compares it with the names made
// before. A blank source name ends up as "_".
void make_field_name(FieldNameTable& table, std::string_view source_name) {
  FixedText<11> candidate(source_name.substr(0, std::min<std::size_t>(source_name.size(), 10)));
  for (std::size_t i = 0; i < candidate.trimmed_length(); ++i) field_name_char(candidate[i]);
  if (!(candidate[0] >= 'A' && candidate[0] <= 'Z')) {
    // At most ten characters came in, so moving them one place right loses none: "1ST" becomes
    // "_1ST".
    FixedText<11> shifted("_");
    for (std::size_t i = 1; i < 11; ++i) shifted[i] = candidate[i - 1];
    candidate = shifted;
  }
  for (const auto& earlier : table.names) {
    if (!(earlier == candidate)) continue;
    // The pair counts on over all clashes, whichever name they concern: AA, AB and so on to AZ,
    // then BA.
    if (table.suffix_second == 'Z') {
      table.suffix_second = 'A';
      ++table.suffix_first;
    } else {
      ++table.suffix_second;
    }
    // The limit of 9 keeps the three suffix characters inside the 11 of the field. "NAMES" gives p
    // = 6 and "NAMES_AA"; a ten-character name loses its last two characters to the suffix.
    std::size_t p = std::min<std::size_t>(candidate.trimmed_length() + 1, 9);  // counted from 1
    candidate[p - 1] = '_';
    candidate[p] = static_cast<std::uint8_t>(table.suffix_first);
    candidate[p + 1] = static_cast<std::uint8_t>(table.suffix_second);
    for (std::size_t i = p + 2; i < 11; ++i) candidate[i] = ' ';
  }
  table.names.push_back(candidate);
}

// Larger values get fewer decimals. A largest value of 250 is first below the 1000 row, which
// gives 3 decimals in 8 characters and the format "(F 8. 3)".
void choose_column_format(TableColumn& column) {
  struct Row {
    float below;
    std::uint8_t decimals, full_width;
  };
  static constexpr Row kRows[] = {
      {1.0E-7f, 13, 15}, {1.0E-6f, 12, 14}, {1.0E-5f, 11, 13}, {1.0E-4f, 10, 12}, {0.001f, 9, 11},
      {0.01f, 8, 10},    {0.1f, 7, 9},      {1.0f, 6, 8},      {10.0f, 5, 8},     {100.0f, 4, 8},
      {1000.0f, 3, 8},   {10000.0f, 2, 8},  {100000.0f, 1, 8}, {1.0E6f, 0, 8},    {1.0E7f, 0, 9},
      {1.0E8f, 0, 10},   {1.0E9f, 0, 12},   {1.0E10f, 0, 12},  {1.0E11f, 0, 13},  {1.0E12f, 0, 14},
      {1.0E13f, 0, 15},
  };
  std::uint8_t decimals = 0, full = 16;
  // The limits rise, so the first row above the value is the right one. From 1.0E13 on no row
  // matches and the 16 characters without decimals stay.
  for (const Row& r : kRows) {
    if (column.largest < r.below) {
      decimals = r.decimals;
      full = r.full_width;
      break;
    }
  }
  column.type = 'N';
  column.decimals = decimals;
  column.full_width = full;
  // Without decimals the record stores one character less than the formatted text; append_record
  // cuts the last one off.
  column.width = decimals == 0 ? static_cast<std::uint8_t>(full - 1) : full;
  char form[8] = {'(', 'F', ' ', ' ', '.', ' ', ' ', ')'};
  // Writes a number right-aligned in two places; below 10 the blank in front stays.
  auto two = [&](std::size_t at, int v) {
    if (v >= 10) form[at] = static_cast<char>('0' + v / 10);
    form[at + 1] = static_cast<char>('0' + v % 10);
  };
  two(2, full);
  two(5, decimals);
  column.format = FixedText<8>(std::string_view(form, 8));
}

namespace {

// Both passes go through this substitution, so the widths are measured on the same values that are
// later written.
float stored_value(float v, float missing_code) { return v == kMissingValue ? missing_code : v; }

void append_table_header(std::vector<std::uint8_t>& out, const std::vector<TableColumn>& columns,
                         std::uint32_t records, const CalendarDate& today) {
  // The 1 is the deletion mark that begins each record, which is also why the field offsets below
  // start at 1.
  std::uint16_t record_length = 1;
  for (const auto& c : columns) record_length = static_cast<std::uint16_t>(record_length + c.width);
  out.push_back(3);
  out.push_back(static_cast<std::uint8_t>(today.year - 1900));
  out.push_back(static_cast<std::uint8_t>(today.month));
  out.push_back(static_cast<std::uint8_t>(today.day));
  append_le32(out, records);
  // Header length: 32 bytes of file head, 32 for each column and the closing byte 13. Four columns
  // give 32 * 5 + 1 = 161. The zero fills below bring each block to its 32 bytes.
  append_le16(out, static_cast<std::uint16_t>(32 * (columns.size() + 1) + 1));
  append_le16(out, record_length);
  out.insert(out.end(), 20, 0);
  std::uint32_t offset = 1;
  for (const auto& c : columns) {
    // Field names end at the first zero byte in dBASE readers; blanks would
    // become part of the name.
    for (std::size_t i = 0; i < 11; ++i) out.push_back(i < c.name.trimmed_length() ? c.name[i] : 0);
    out.push_back(static_cast<std::uint8_t>(c.type));
    append_le32(out, offset);
    out.push_back(c.width);
    out.push_back(c.decimals);
    out.insert(out.end(), 14, 0);
    offset += c.width;
  }
  out.push_back(13);
}

// Appends to out, so the caller clears it between records. Coordinates come before values, the
// order in which export_table made the columns.
void append_record(std::string& out, const ModelPoint& p, const std::vector<TableColumn>& columns, float missing_code) {
  out += ' ';  // not deleted
  out += p.label.view();
  // Holds the widest formatted text, 16 characters.
  char text[16];
  std::size_t column = 1;
  for (const auto* list : {&p.coords, &p.values}) {
    for (float v : *list) {
      const TableColumn& c = columns[column++];
      format_fixed(stored_value(v, missing_code), c.full_width, c.decimals, text);
      out.append(text, c.width);
    }
  }
}

}  // namespace

// The first pass counts the records and finds the largest magnitudes, then the formats are chosen
// and the header written, and the second pass writes the records. Each early return leaves before
// commit.
Status export_table(FileSystem& files, std::string_view source, std::string_view output,
                    std::string_view missing_code_text, const CalendarDate& today, FailureCause& cause) {
  if (source.empty()) return cause.fail("no source file given");
  if (output.empty()) return cause.fail("no output file given");
  int error = 0;
  const float missing_code = parse_real12(missing_code_text, error);
  if (error != 0) {
    return cause.fail("the code of a missing value, \"" + std::string(missing_code_text) + "\", is not a number");
  }

  ExportSource in(files, cause);
  // The label takes one of the table's columns, so 255 remain for coordinates and variables.
  if (failed(in.open(source, kMaxTableColumns - 1))) return Status::failed;
  ReplacingOutput out(files, output, cause);
  if (failed(out.open(source))) return Status::failed;

  FieldNameTable names;
  // The label column's name goes in first, so a variable also called "NAMES" is the one that gets
  // a suffix.
  make_field_name(names, "NAMES");
  for (const auto& c : in.model.coordinates) make_field_name(names, c.name.view());
  for (const auto& v : in.model.variables) make_field_name(names, v.name.view());
  std::vector<TableColumn> columns(names.names.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    columns[i].name = names.names[i];
    // Starting from the missing code makes room for it in every numeric column: with -999 a column
    // of small values still gets 3 decimals in 8 characters, enough for "-999.000". It also gives
    // a file without records its formats.
    columns[i].largest = std::fabs(missing_code);
  }

  std::uint32_t records = 0;
  ModelPoint point;
  for (;;) {
    PointRead r = in.next(point);
    if (r == PointRead::failed) return Status::failed;
    if (r == PointRead::end) break;
    ++records;
    std::size_t column = 1;
    for (const auto* list : {&point.coords, &point.values})
      for (float v : *list) {
        float m = std::fabs(stored_value(v, missing_code));
        TableColumn& c = columns[column++];
        if (m > c.largest) c.largest = m;
      }
  }
  if (failed(in.rewind())) return Status::failed;

  // The label is text and keeps its fixed size, so the format choice starts at column 1.
  columns[0].type = 'C';
  columns[0].width = kModelLabelSize;
  columns[0].full_width = kModelLabelSize;
  columns[0].decimals = 0;
  for (std::size_t i = 1; i < columns.size(); ++i) choose_column_format(columns[i]);

  std::vector<std::uint8_t> head;
  append_table_header(head, columns, records, today);
  if (failed(out.write(head.data(), head.size()))) return Status::failed;

  std::string record;
  // Runs to the count already written in the header, so records added to the source since the
  // first pass are not read.
  for (std::uint32_t i = 0; i < records; ++i) {
    PointRead r = in.next(point);
    // The file changed between the passes: the header's count would lie.
    if (r == PointRead::end) return cause.fail(std::string(source) + " changed while it was read");
    if (r != PointRead::read) return Status::failed;
    record.clear();
    append_record(record, point, columns, missing_code);
    if (failed(out.write(record))) return Status::failed;
  }
  // The end-of-file mark of a dBASE table, a single byte after the last record.
  const std::uint8_t end_of_file = 26;
  if (failed(out.write(&end_of_file, 1))) return Status::failed;
  return out.commit();
}

}  // namespace vrk
