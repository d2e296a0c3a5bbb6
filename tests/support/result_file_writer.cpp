#include "tests/support/result_file_writer.h"

#include <cstdlib>
#include <fstream>

#include "base/little_endian.h"

namespace vrk::test {
namespace {

void put_i16(std::vector<std::uint8_t>& out, std::int16_t v) { append_le16(out, static_cast<std::uint16_t>(v)); }
void put_f32(std::vector<std::uint8_t>& out, float v) { append_le_real(out, v); }
// Writes the whole byte array of the text, so the field's width in the file comes from its type in
// ResultHeader and not from the length of the text.
template <std::size_t N>
void put_text(std::vector<std::uint8_t>& out, const FixedText<N>& t) {
  out.insert(out.end(), t.bytes.begin(), t.bytes.end());
}

}  // namespace

ResultHeader sample_result_header(ResultForm form) {
  ResultHeader h;
  h.form = form;
  h.magic.assign(form == ResultForm::block_result ? "V3KG" : "V3KP");
  h.area_name.assign("Test area");
  h.model_file.assign("TEST.MDL");
  h.coord_units.assign("m.");
  h.horizontal_axis_name.assign("East");
  h.vertical_axis_name.assign("North");
  h.first_name.assign("V");
  h.first_units.assign("ppm");
  h.second_name.assign("U");
  h.second_units.assign("ppm");
  h.first_present = 1;
  h.second_present = 1;
  h.third_present = 0;
  h.drawing_kind = kMapOfVariable;
  h.col_step = 10;
  h.row_step = 10;
  h.ncols = 10;
  h.nrows = 8;
  if (form == ResultForm::point_result) {
    h.grid_width = 80;
    h.grid_height = 60;
  }
  // Sets at odd indexes step by 1000 and the others by 100, so set 1 runs from 1000 to 10000. Set
  // 4 is empty: count 0 and all bounds 0.
  for (int q = 0; q < kQuantityCount; ++q) {
    ClassBreaks& set = h.class_sets[q];
    set.count = q == 4 ? 0 : 10;
    float unit = q % 2 == 1 ? 1000.0f : 100.0f;
    for (int i = 0; i < 10; ++i) set.bounds[i] = q == 4 ? 0.0f : unit * static_cast<float>(i + 1);
  }
  if (form == ResultForm::block_result) h.thresholds = {500, 0, 300, 0, 0};
  return h;
}

// The order of the puts is the file layout, and the values are written unchecked, so a test can
// encode a header that makes no sense.
std::vector<std::uint8_t> encode_result_header(const ResultHeader& h) {
  const bool block = h.form == ResultForm::block_result;
  std::vector<std::uint8_t> out;
  out.reserve(kResultHeaderSize);
  put_text(out, h.magic);
  put_text(out, h.area_name);
  put_text(out, h.model_file);
  put_text(out, h.aux_file);
  put_text(out, h.coord_units);
  put_text(out, h.horizontal_axis_name);
  put_text(out, h.vertical_axis_name);
  put_text(out, h.first_name);
  put_text(out, h.first_units);
  put_text(out, h.second_name);
  put_text(out, h.second_units);
  put_text(out, h.aux_name);
  put_text(out, h.third_name);
  put_i16(out, h.aux_int_1);
  put_i16(out, h.third_present);
  put_i16(out, h.first_present);
  put_i16(out, h.second_present);
  put_i16(out, h.aux_int_2);
  put_text(out, h.aux_text);
  put_i16(out, h.aux_int_3);
  put_i16(out, h.drawing_kind);
  put_f32(out, h.col_step);
  put_f32(out, h.row_step);
  // The two forms part here. A block header has this extra real, while a point header has two more
  // after the origin, so ncols lies 4 bytes further on in the point form.
  if (block) put_f32(out, h.aux_real);
  put_f32(out, h.azimuth);
  put_f32(out, h.data_band);
  put_f32(out, h.origin_x);
  put_f32(out, h.origin_y);
  put_f32(out, h.origin_z);
  if (!block) {
    put_f32(out, h.grid_width);
    put_f32(out, h.grid_height);
  }
  put_i16(out, h.ncols);
  put_i16(out, h.nrows);
  for (const ClassBreaks& set : h.class_sets) {
    put_i16(out, set.count);
    // Every bound is written whatever the count says, which keeps the sets equal in size.
    for (float b : set.bounds) put_f32(out, b);
  }
  if (block) {
    for (float t : h.thresholds) put_f32(out, t);
  }
  for (float r : h.reserved) put_f32(out, r);
  // Fills up with zeros so that the first record starts at the same offset in both forms.
  out.resize(kResultHeaderSize, 0);
  return out;
}

ResultRecord record_at(int col, int row, float value, std::int8_t flag_1, std::int8_t flag_2) {
  ResultRecord r;
  r.col = static_cast<std::int16_t>(col);
  r.row = static_cast<std::int16_t>(row);
  r.first_value = r.first_variance = r.second_value = r.second_variance = r.third_value = value;
  r.flag_1 = flag_1;
  r.flag_2 = flag_2;
  return r;
}

// The size of a record depends on the header. With the first and second variables present and no
// third, it is 4 + 8 + 8 = 20 bytes in point form and 22 in block form. Any nonzero presence flag
// counts as present.
void append_record(const ResultHeader& h, const ResultRecord& r, std::vector<std::uint8_t>& out) {
  put_i16(out, r.col);
  put_i16(out, r.row);
  if (h.first_present != 0) {
    put_f32(out, r.first_value);
    put_f32(out, r.first_variance);
  }
  if (h.second_present != 0) {
    put_f32(out, r.second_value);
    put_f32(out, r.second_variance);
  }
  if (h.third_present != 0) put_f32(out, r.third_value);
  if (h.form == ResultForm::block_result) {
    // The cast keeps the bit pattern, so a flag of -1 is stored as 255.
    out.push_back(static_cast<std::uint8_t>(r.flag_1));
    out.push_back(static_cast<std::uint8_t>(r.flag_2));
  }
}

std::vector<std::uint8_t> result_file_bytes(const ResultHeader& header, const std::vector<ResultRecord>& records,
                                            std::size_t cut) {
  std::vector<std::uint8_t> out = encode_result_header(header);
  for (const ResultRecord& r : records) append_record(header, r, out);
  // A cut as long as the file or longer gives an empty result instead of wrapping below zero. A
  // block file with the sample header and one record has 512 + 22 = 534 bytes, and a cut of 5
  // leaves 529, ending inside the record.
  out.resize(cut < out.size() ? out.size() - cut : 0);
  return out;
}

void write_result_file(const std::string& path, const ResultHeader& header,
                       const std::vector<ResultRecord>& records, std::size_t cut) {
  std::vector<std::uint8_t> bytes = result_file_bytes(header, records, cut);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// When flags is not empty it needs at least one entry per value, as it is indexed without a check.
std::vector<ResultRecord> profile_records(const std::vector<float>& values, int variable_choice,
                                          const std::vector<std::int8_t>& flags) {
  std::vector<ResultRecord> out;
  out.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    ResultRecord r;
    r.col = static_cast<std::int16_t>(i + 1);
    r.row = 1;
    // The pointers lead into this turn's record, so the table is rebuilt for each one. Index 0 is
    // a filler that lets variable_choice count from 1: choice 3 sets second_value. A choice
    // outside 1 to 5 leaves all the quantities at 0.
    float* slot[6] = {nullptr, &r.first_value, &r.first_variance, &r.second_value, &r.second_variance,
                      &r.third_value};
    if (variable_choice >= 1 && variable_choice <= 5) *slot[variable_choice] = values[i];
    r.flag_1 = flags.empty() ? 1 : flags[i];
    r.flag_2 = -1;
    out.push_back(r);
  }
  return out;
}

std::vector<NamedResult> far_out_results() {
  auto map_records = [](const ResultHeader& h) {
    std::vector<ResultRecord> records;
    for (int row = 1; row <= h.nrows; ++row)
      for (int col = 1; col <= h.ncols; ++col)
        records.push_back(record_at(col, row, 100.0f * static_cast<float>((col + row) % 10) + 50.0f));
    return records;
  };
  ResultHeader block = sample_result_header(ResultForm::block_result);
  block.ncols = block.nrows = 40;
  block.col_step = block.row_step = 100;
  block.origin_x = -5.0e9f;
  ResultHeader point = sample_result_header(ResultForm::point_result);
  point.ncols = point.nrows = 40;
  point.col_step = point.row_step = 100;
  point.grid_width = point.grid_height = 3900;
  point.origin_y = -1.0e10f;
  ResultHeader fuzzed = sample_result_header(ResultForm::block_result);
  const std::uint8_t area[] = {'T', 'e', 's', 't', 0, 'a', 'r', 'e', 'a'};
  fuzzed.area_name.assign(area, sizeof area);
  fuzzed.second_present = 0;
  fuzzed.ncols = 3;
  fuzzed.nrows = 1;
  fuzzed.col_step = fuzzed.row_step = 100;
  fuzzed.origin_x = fuzzed.origin_y = -4.1e9f;
  return {{"FARB.KRG", "a 40 x 40 block map at origin_x -5e9", result_file_bytes(block, map_records(block))},
          {"FARP.KRP", "a 40 x 40 point map at origin_y -1e10", result_file_bytes(point, map_records(point))},
          {"FUZZ.KRG", "the fuzzers' 554-byte result", result_file_bytes(fuzzed, map_records(fuzzed))}};
}

std::string sample_file(const std::string& name) {
  // Without the variable the path is relative to the current directory, so the tests must then run
  // from the source root.
  const char* source = std::getenv("VRK_SOURCE_DIR");
  return std::string(source != nullptr ? source : ".") + "/samples/demo/" + name;
}

}  // namespace vrk::test
