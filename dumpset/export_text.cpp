// Operations 1 to 3: the report, the column list and the bare data lines
// (docs/formats.md, "Text layouts").
// Every line ends with CR LF and the file with the byte 26, as DOS text
// files do; every value column is 16 characters wide.

#include <string>

#include "dumpset/dumpset.h"
#include "dumpset/export_source.h"
#include "dumpset/replacing_output.h"
#include "base/number_text.h"

namespace vrk {
namespace {

// Turns one model dump into text in one of three layouts that differ only in what precedes the
// data: a report heading, a column list, or nothing. The heading functions build that opening in a
// string from the model held by the opened source; after it, points are read one at a time, and
// each becomes one line written to the replacing output. The label option passes through headings
// and data lines alike, so a change to where the label goes has to be made in both. The output
// takes its final name only at the closing commit.
constexpr std::string_view kLineEnd = "\r\n";

template <std::size_t N>
void put(std::string& line, const FixedText<N>& text) {
  line += text.view();
}

// The label with each apostrophe turned into a double quote, so that the
// apostrophes around it stay the only ones.
std::string quoted_label(const FixedText<kModelLabelSize>& label) {
  // One character replaces one, so the length and the columns after it stay the same: A'1 becomes
  // A"1.
  std::string s(label.view());
  for (char& c : s)
    if (c == '\'') c = '"';
  return s;
}

// Brings its own separator, so the caller starts its values without one. Only the quoted form
// changes apostrophes; the plain form passes them through.
void put_label_first(std::string& line, LabelOption option, const FixedText<kModelLabelSize>& label) {
  if (option == LabelOption::first) {
    put(line, label);
    line += " , ";
  } else if (option == LabelOption::first_quoted) {
    line += '\'';
    line += quoted_label(label);
    line += "' , ";
  }
}

void put_label_last(std::string& line, LabelOption option, const FixedText<kModelLabelSize>& label) {
  if (option == LabelOption::last_quoted) {
    line += " , '";
    line += quoted_label(label);
    line += "'   ";
  }
}

bool label_first(LabelOption option) { return option == LabelOption::first || option == LabelOption::first_quoted; }

void put_report_heading(std::string& text, const ModelData& m, LabelOption option) {
  text += "      Title : ";
  put(text, m.header.title);
  text += kLineEnd;
  text += kLineEnd;
  if (!m.comments.is_blank()) {
    text += "   Comments : ";
    put(text, m.comments.lines[0]);
    text += kLineEnd;
    // The 14 blanks match the width of "   Comments : ", which puts later comment lines under the
    // first. Once one line has text, blank ones are written too.
    for (std::size_t i = 1; i < kModelCommentLines; ++i) {
      text += std::string(14, ' ');
      put(text, m.comments.lines[i]);
      text += kLineEnd;
    }
    text += kLineEnd;
  }
  text += " Expl.steps : ";
  for (std::size_t i = 0; i < m.coordinates.size(); ++i) {
    if (i > 0) text += " , ";
    put(text, format_real12(m.coordinates[i].step));
  }
  text += kLineEnd;
  text += kLineEnd;

  // 13 characters, the same as the blanks that stand under it in the units line; change both
  // together.
  if (label_first(option)) text += "    Names    ";
  for (const auto& c : m.coordinates) {
    text += "   ";
    put(text, c.name);
    text += "   ";
  }
  for (const auto& v : m.variables) {
    text += "   ";
    put(text, v.name);
    text += "   ";
  }
  if (option == LabelOption::last_quoted) text += "   Names     ";
  text += kLineEnd;

  const std::string blanks6(6, ' ');
  if (label_first(option)) text += std::string(13, ' ');
  for (std::size_t i = 0; i < m.coordinates.size(); ++i) {
    text += blanks6;
    put(text, m.header.coord_units);
    text += blanks6;
  }
  for (const auto& v : m.variables) {
    text += blanks6;
    put(text, v.units);
    text += blanks6;
  }
  if (option == LabelOption::last_quoted) text += std::string(13, ' ');
  text += kLineEnd;
}

void put_column_list_heading(std::string& text, const ModelData& m, LabelOption option) {
  text += ";  Title : ";
  put(text, m.header.title);
  text += kLineEnd;
  // The label counts as a column, matching the extra "Names" line: 2 coordinates, 3 variables and
  // a label give 6.
  int columns = m.header.ncoord + m.header.nvar + (option == LabelOption::none ? 0 : 1);
  std::string count = std::to_string(columns);
  // Right-aligns the count in 6 characters, so 12 gets 4 blanks. The test keeps the unsigned
  // subtraction from wrapping on a longer count.
  text += std::string(count.size() < 6 ? 6 - count.size() : 0, ' ');
  text += count;
  text += std::string(6, ' ');
  text += kLineEnd;
  if (label_first(option)) {
    text += "Names";
    text += kLineEnd;
  }
  for (const auto& c : m.coordinates) {
    put(text, c.name);
    if (!m.header.coord_units.is_blank()) {
      text += ", ";
      put(text, m.header.coord_units);
    }
    text += kLineEnd;
  }
  for (const auto& v : m.variables) {
    put(text, v.name);
    if (!v.units.is_blank()) {
      text += ", ";
      put(text, v.units);
    }
    text += kLineEnd;
  }
  if (option == LabelOption::last_quoted) {
    text += "Names";
    text += kLineEnd;
  }
}

void put_number(std::string& line, float v, const FixedText<12>& missing_text) {
  // An exact comparison: a value merely close to the marker is printed as a number.
  if (v == kMissingValue)
    put(line, missing_text);
  else
    put(line, format_real12(v));
  line += ' ';
}

void put_data_line(std::string& line, const ModelPoint& p, LabelOption option, const FixedText<12>& missing_text) {
  put_label_first(line, option, p.label);
  // Kept across both lists, so a separator also falls between the last coordinate and the first
  // value. A 12-character number, its trailing blank and " , " make up the 16 of a column.
  bool first = true;
  for (const auto* list : {&p.coords, &p.values}) {
    for (float v : *list) {
      if (!first) line += " , ";
      first = false;
      put_number(line, v, missing_text);
    }
  }
  put_label_last(line, option, p.label);
  line += kLineEnd;
}

}  // namespace

Status export_text(FileSystem& files, std::string_view source, std::string_view output, LabelOption option,
                   const FixedText<12>& missing_text, TextMode mode, FailureCause& cause) {
  if (source.empty()) return cause.fail("no source file given");
  if (output.empty()) return cause.fail("no output file given");
  // The source is opened before the output, so an unreadable source leaves no new file behind.
  ExportSource in(files, cause);
  if (failed(in.open(source, kMaxTextColumns))) return Status::failed;
  ReplacingOutput out(files, output, cause);
  if (failed(out.open(source))) return Status::failed;

  std::string text;
  // With neither heading the text stays empty, and writing it adds no bytes.
  if (mode == TextMode::report) put_report_heading(text, in.model, option);
  if (mode == TextMode::column_list) put_column_list_heading(text, in.model, option);
  if (failed(out.write(text))) return Status::failed;

  ModelPoint point;
  for (;;) {
    PointRead r = in.next(point);
    // Returning here skips the commit; the destructor of `out` then deletes the unfinished file
    // and an earlier output stays as it was.
    if (r == PointRead::failed) return Status::failed;
    if (r == PointRead::end) break;
    text.clear();
    put_data_line(text, point, option, missing_text);
    if (failed(out.write(text))) return Status::failed;
  }
  const std::uint8_t end_of_file = 26;
  if (failed(out.write(&end_of_file, 1))) return Status::failed;
  return out.commit();
}

}  // namespace vrk
