#include "results/result_header.h"

#include "base/byte_reader.h"

namespace vrk {
namespace {

constexpr std::uint8_t kBlockMagic[4] = {'V', '3', 'K', 'G'};
constexpr std::uint8_t kPointMagic[4] = {'V', '3', 'K', 'P'};

bool same4(const std::uint8_t* a, const std::uint8_t* b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

void read_class_breaks(ByteReader& in, ClassBreaks& set) {
  // All ten bounds are read whatever the count, so a set takes 2 + 10 x 4 = 42 bytes.
  set.count = in.i16();
  for (float& b : set.bounds) b = in.f32();
}

}  // namespace

std::optional<ResultForm> result_form_from_magic(const std::uint8_t* first_four) {
  if (same4(first_four, kBlockMagic)) return ResultForm::block_result;
  if (same4(first_four, kPointMagic)) return ResultForm::point_result;
  return std::nullopt;
}

Status read_result_form(FileSystem& files, FileHandle handle, std::optional<ResultForm>& form) {
  form.reset();
  std::uint8_t magic[4];
  if (const Status s = read_exact(files, handle, magic, sizeof magic); failed(s)) return s;
  form = result_form_from_magic(magic);
  return Status::ok;
}

Status read_result_header(FileSystem& files, FileHandle handle, ResultForm form, ResultHeader& header) {
  // The reader takes no byte beyond the header, so the file is left at the
  // first record.
  ByteReader in(files, handle, kResultHeaderSize);
  ResultHeader h;
  h.form = form;

  in.text(h.magic);
  in.text(h.area_name);
  in.text(h.model_file);
  in.text(h.aux_file);
  in.text(h.coord_units);
  in.text(h.horizontal_axis_name);
  in.text(h.vertical_axis_name);
  in.text(h.first_name);
  in.text(h.first_units);
  in.text(h.second_name);
  in.text(h.second_units);
  in.text(h.aux_name);
  in.text(h.third_name);
  h.aux_int_1 = in.i16();
  h.third_present = in.i16();
  h.first_present = in.i16();
  h.second_present = in.i16();
  h.aux_int_2 = in.i16();
  in.text(h.aux_text);
  h.aux_int_3 = in.i16();
  h.drawing_kind = in.i16();

  h.col_step = in.f32();
  h.row_step = in.f32();
  if (form == ResultForm::block_result) h.aux_real = in.f32();
  h.azimuth = in.f32();
  h.data_band = in.f32();
  h.origin_x = in.f32();
  h.origin_y = in.f32();
  h.origin_z = in.f32();
  if (form == ResultForm::point_result) {
    h.grid_width = in.f32();
    h.grid_height = in.f32();
  }
  h.ncols = in.i16();
  h.nrows = in.i16();
  for (ClassBreaks& set : h.class_sets) read_class_breaks(in, set);
  if (form == ResultForm::block_result) {
    for (float& t : h.thresholds) t = in.f32();
  }
  for (float& r : h.reserved) r = in.f32();
  in.skip(form == ResultForm::block_result ? 44 : 60);

  // A read error with its cause; a file that ends early has none.
  if (in.failed()) return failed(in.error()) ? in.error() : Status::failed;
  if (!in.ok() || in.consumed() != kResultHeaderSize) return Status::failed;
  header = h;
  return Status::ok;
}

std::int32_t first_variable_choice(const ResultHeader& h) {
  if (h.third_present != 0) return 5;
  if (h.second_present != 0) return 3;
  return 1;
}

// With the first and third variables present the cycle is 1, 2, 5, 1; with all three it is 1, 2,
// 3, 4, 5, 1.
std::int32_t next_variable_choice(std::int32_t current, const ResultHeader& h) {
  const bool first = h.first_present != 0, second = h.second_present != 0, third = h.third_present != 0;
  switch (current) {
    case 1: return 2;
    case 2: return second ? 3 : third ? 5 : 1;
    case 3: return 4;
    case 4: return third ? 5 : first ? 1 : 3;
    default: return first ? 1 : second ? 3 : 5;
  }
}

}  // namespace vrk
