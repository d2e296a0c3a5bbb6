/*
 * Turns model data files into their in-memory picture and back. Both ways of reading the head
 * check the same header, pass over the descriptors and comments and leave the reader at the first
 * data record; read_model_point is then called until it reports the end or a failure. Writing
 * appends the same layout to a byte buffer, which goes to the file in pieces. The header's ncoord
 * and nvar fix the size of everything behind it, so records must be read and encoded with the
 * counts of their own description.
 */
#include "modeldata/model_data.h"

#include <algorithm>

#include "base/little_endian.h"
#include "base/number_text.h"

namespace vrk {

namespace {

// The 34-byte header; Status::failed when the file is shorter or unreadable.
Status read_header_fields(ByteReader& reader, ModelHeader& h) {
  reader.text(h.magic);
  reader.text(h.title);
  h.ncoord = reader.i16();
  h.nvar = reader.i16();
  h.npoints = reader.i16();
  reader.text(h.coord_units);
  // One check is enough for all the fields, because the reader's state still shows an earlier
  // short read. A short file and a read error are not told apart here, as they are for data
  // records.
  return failed_if(!reader.ok());
}

// Nothing more is read behind a wrong magic; counts below zero describe no
// file this system can read.
bool is_model_header(const ModelHeader& h) { return h.magic == kModelMagic && h.ncoord >= 0 && h.nvar >= 0; }

// Shifts a name left over its leading blanks; it keeps its length.
template <std::size_t N>
void shift_over_blanks(std::array<std::uint8_t, N>& s, std::size_t n) {
  // With "  CU" lead becomes 2: the letters move to the front and two blanks fill the end. Each
  // byte is taken from a place further on, so the shift can work in place. A name of blanks alone
  // stays as it is.
  std::size_t lead = 0;
  while (lead < n && s[lead] == ' ') ++lead;
  if (lead == 0) return;
  for (std::size_t i = 0; i < n; ++i) s[i] = i + lead < n ? s[i + lead] : ' ';
}

}  // namespace

bool model_variable_name_matches(const FixedText<10>& descriptor_name, std::string_view requested) {
  std::array<std::uint8_t, 10> a = descriptor_name.bytes;
  std::array<std::uint8_t, 20> b{};
  std::size_t request_length = std::min<std::size_t>(requested.size(), b.size());
  for (std::size_t i = 0; i < request_length; ++i) b[i] = static_cast<std::uint8_t>(requested[i]);
  shift_over_blanks(a, a.size());
  shift_over_blanks(b, request_length);
  // The request keeps its full length after the shift. "CU" therefore matches a descriptor "CUX",
  // while "  CU" is compared over four characters and does not. An empty request compares nothing
  // and matches any name.
  std::size_t n = std::min(a.size(), request_length);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t x = a[i], y = b[i];
    upper_866(x);
    upper_866(y);
    if (x != y) return false;
  }
  return true;
}

Status read_model_header(ByteReader& reader, int variable_choice, std::string_view variable_name,
                         ModelHeaderInfo& info) {
  // Cleared first, so that a failed read leaves zeros and no values of an earlier file.
  info = ModelHeaderInfo{};
  ModelHeader h;
  if (failed(read_header_fields(reader, h)) || !is_model_header(h)) return Status::failed;
  reader.skip(kCoordinateDescriptorSize * static_cast<std::size_t>(h.ncoord));
  const bool search = variable_choice == 1 || variable_choice == 3;
  // Testing the reader here ends the loop at a short file instead of running on to a large nvar.
  for (int i = 0; i < h.nvar && reader.ok(); ++i) {
    VariableDescriptor v;
    reader.text(v.name);
    reader.text(v.units);
    // A name is compared only when its descriptor was read whole. The loop goes on after a match,
    // both to let a later one win and to bring the reader to the comments.
    if (reader.ok() && search && model_variable_name_matches(v.name, variable_name)) info.variable_index = i + 1;
  }
  reader.skip(kModelCommentsSize);
  if (!reader.ok()) {
    // A match may have been found before the file proved too short, so it is taken back.
    info.variable_index = 0;
    return Status::failed;
  }
  info.ncoord = h.ncoord;
  info.nvar = h.nvar;
  return Status::ok;
}

PointRead read_model_point(ByteReader& reader, int ncoord, int nvar, ModelPoint& point) {
  // A reader that has already stopped gives its reason again, and point is left untouched.
  if (!reader.ok()) return reader.failed() ? PointRead::failed : PointRead::end;
  reader.text(point.label);
  point.coords.resize(static_cast<std::size_t>(std::max(ncoord, 0)));
  point.values.resize(static_cast<std::size_t>(std::max(nvar, 0)));
  for (float& v : point.coords) v = reader.f32();
  for (float& v : point.values) v = reader.f32();
  // Asked before the end of the file, so that a read error is not taken for the normal end of the
  // data. Unless the result is read, point may hold a partial record: with three reals a record
  // has 20 bytes, and a tail of 19 gives end.
  if (reader.failed()) return PointRead::failed;
  return reader.ended() ? PointRead::end : PointRead::read;
}

Status read_model_description(ByteReader& reader, ModelData& data) {
  data = ModelData{};
  // The counts must be known not to be negative before the resizes below, where the cast would
  // turn -1 into an enormous size.
  if (failed(read_header_fields(reader, data.header)) || !is_model_header(data.header)) return Status::failed;
  data.coordinates.resize(static_cast<std::size_t>(data.header.ncoord));
  for (auto& c : data.coordinates) {
    reader.text(c.name);
    c.step = reader.f32();
    c.min = reader.f32();
    c.max = reader.f32();
    if (!reader.ok()) return Status::failed;
  }
  data.variables.resize(static_cast<std::size_t>(data.header.nvar));
  for (auto& v : data.variables) {
    reader.text(v.name);
    reader.text(v.units);
    if (!reader.ok()) return Status::failed;
  }
  for (auto& line : data.comments.lines) reader.text(line);
  return reader.ok() ? Status::ok : Status::failed;
}

Status read_model_data(FileSystem& files, std::string_view name, ModelData& data) {
  FileHandle handle;
  if (failed(files.open(name, OpenMode::read, handle))) return Status::failed;
  Status status = Status::ok;
  {
    // The inner block ends the reader's life before the handle it reads from is closed.
    ByteReader reader(files, handle);
    status = read_model_description(reader, data);
    ModelPoint point;
    while (!failed(status)) {
      PointRead r = read_model_point(reader, data.header.ncoord, data.header.nvar, point);
      if (r == PointRead::end) break;
      // A failure ends the loop through status, and the points read so far stay in data. The
      // header's npoints is not consulted.
      if (r == PointRead::failed) status = Status::failed;
      else data.points.push_back(point);
    }
  }
  // Reached after a failed read as well, so the handle is given back either way.
  if (failed(files.close(handle))) status = Status::failed;
  return status;
}

namespace {

template <std::size_t N>
void append_text(std::vector<std::uint8_t>& out, const FixedText<N>& t) {
  out.insert(out.end(), t.bytes.begin(), t.bytes.end());
}

}  // namespace

void encode_model_description(const ModelData& data, std::vector<std::uint8_t>& out) {
  const ModelHeader& h = data.header;
  append_text(out, h.magic);
  append_text(out, h.title);
  append_le16(out, static_cast<std::uint16_t>(h.ncoord));
  append_le16(out, static_cast<std::uint16_t>(h.nvar));
  append_le16(out, static_cast<std::uint16_t>(h.npoints));
  append_text(out, h.coord_units);
  for (int i = 0; i < h.ncoord; ++i) {
    // A missing descriptor must still take up its 22 bytes, because readers find the comments and
    // records from the counts. With ncoord 3 and two coordinates in the list, the third is written
    // with a blank name and zeros.
    CoordinateDescriptor c = static_cast<std::size_t>(i) < data.coordinates.size()
                                 ? data.coordinates[static_cast<std::size_t>(i)]
                                 : CoordinateDescriptor{};
    append_text(out, c.name);
    append_le_real(out, c.step);
    append_le_real(out, c.min);
    append_le_real(out, c.max);
  }
  for (int i = 0; i < h.nvar; ++i) {
    VariableDescriptor v = static_cast<std::size_t>(i) < data.variables.size()
                               ? data.variables[static_cast<std::size_t>(i)]
                               : VariableDescriptor{};
    append_text(out, v.name);
    append_text(out, v.units);
  }
  for (const auto& line : data.comments.lines) append_text(out, line);
}

// Appends 8 + 4 * (ncoord + nvar) bytes whatever the lengths of the point's arrays, so the records
// stay evenly spaced.
void encode_model_point(const ModelPoint& point, int ncoord, int nvar, std::vector<std::uint8_t>& out) {
  append_text(out, point.label);
  for (int i = 0; i < ncoord; ++i)
    append_le_real(out, static_cast<std::size_t>(i) < point.coords.size() ? point.coords[static_cast<std::size_t>(i)] : 0.0f);
  for (int i = 0; i < nvar; ++i)
    append_le_real(out, static_cast<std::size_t>(i) < point.values.size() ? point.values[static_cast<std::size_t>(i)] : 0.0f);
}

Status write_model_data(FileSystem& files, FileHandle handle, const ModelData& data) {
  constexpr std::size_t kPiece = 32768;
  std::vector<std::uint8_t> out;
  // The size is tested only after a point has been appended, so the buffer can pass kPiece by up
  // to one record; the spare 4096 bytes take that without a new allocation.
  out.reserve(kPiece + 4096);
  encode_model_description(data, out);
  for (const auto& p : data.points) {
    encode_model_point(p, data.header.ncoord, data.header.nvar, out);
    if (out.size() >= kPiece) {
      if (failed(files.write(handle, out.data(), out.size()))) return Status::failed;
      out.clear();
    }
  }
  // Writes what is left below a full piece, which for a model without points is the whole
  // description. On failure the pieces already written stay in the file, and the handle remains
  // the caller's to close.
  if (!out.empty() && failed(files.write(handle, out.data(), out.size()))) return Status::failed;
  return Status::ok;
}

}  // namespace vrk
