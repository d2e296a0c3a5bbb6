#pragma once
// The model data file ("V3MD"): the source data of one model -- a title,
// the named coordinates with their exploration steps and ranges, the named
// variables, three comment lines and the data points.  vrkacad reads it to
// put the data points on its drawings, dumpset exports it, upconv writes it.
//
// The layout, field by field, and what the readers make of a short or
// damaged file: docs/formats.md, "Model data file".

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/byte_reader.h"
#include "base/file_system.h"
#include "base/fixed_text.h"
#include "base/status.h"

namespace vrk {

inline constexpr std::size_t kModelHeaderSize = 34;
inline constexpr std::size_t kCoordinateDescriptorSize = 22;
inline constexpr std::size_t kVariableDescriptorSize = 14;
inline constexpr std::size_t kModelCommentLines = 3;
inline constexpr std::size_t kModelCommentLineSize = 60;
inline constexpr std::size_t kModelCommentsSize = kModelCommentLines * kModelCommentLineSize;
inline constexpr std::size_t kModelLabelSize = 8;
inline constexpr std::string_view kModelMagic = "V3MD";

struct ModelHeader {
  FixedText<4> magic{kModelMagic};
  FixedText<20> title;
  std::int16_t ncoord = 0;
  std::int16_t nvar = 0;
  std::int16_t npoints = 0;
  FixedText<4> coord_units;
};

struct CoordinateDescriptor {
  FixedText<10> name;
  float step = 0;  // exploration step: the spacing of the data
  float min = 0;
  float max = 0;
};

struct VariableDescriptor {
  FixedText<10> name;
  FixedText<4> units;
};

struct ModelComments {
  std::array<FixedText<kModelCommentLineSize>, kModelCommentLines> lines;
  bool is_blank() const {
    for (const auto& line : lines)
      if (!line.is_blank()) return false;
    return true;
  }
};

struct ModelPoint {
  FixedText<kModelLabelSize> label;
  std::vector<float> coords;  // in descriptor order
  std::vector<float> values;  // in descriptor order; kMissingValue = absent
};

// The in-memory picture of a whole file.
struct ModelData {
  ModelHeader header;
  std::vector<CoordinateDescriptor> coordinates;
  std::vector<VariableDescriptor> variables;
  ModelComments comments;
  std::vector<ModelPoint> points;
};

// Where the data records begin.
inline constexpr std::uint64_t model_data_offset(int ncoord, int nvar) {
  return kModelHeaderSize + kCoordinateDescriptorSize * static_cast<std::uint64_t>(ncoord) +
         kVariableDescriptorSize * static_cast<std::uint64_t>(nvar) + kModelCommentsSize;
}
inline constexpr std::size_t model_record_size(int ncoord, int nvar) {
  return kModelLabelSize + 4 * static_cast<std::size_t>(ncoord + nvar);
}

// What the data-point overlays of the drawings learn from the head of the
// file.  variable_index is the 1-based index of the chosen variable among
// the descriptors, 0 when none matches or none is searched.
struct ModelHeaderInfo {
  int ncoord = 0;
  int nvar = 0;
  int variable_index = 0;
};

// Reads the header, the descriptors and the comments from the start of the
// file (a ByteReader over it: files may hold many points, and a record never
// costs a file system call of its own) and leaves the reader at the first
// data record.  variable_choice 1 or 3 (a variable, not a
// variance) searches the descriptors for variable_name (up to 20
// characters, model_variable_name_matches); the last match wins.  Status 1:
// read error, file too short, magic not "V3MD".
[[nodiscard]] Status read_model_header(ByteReader& reader, int variable_choice, std::string_view variable_name,
                                       ModelHeaderInfo& info);

// The name rule of read_model_header: both names shifted left over their
// leading blanks, then the first min(10, length of the request) characters
// compared with letters folded to upper case (Latin and code page 866
// Cyrillic).  So "cu" matches "  CU".
bool model_variable_name_matches(const FixedText<10>& descriptor_name, std::string_view requested);

enum class PointRead { read, end, failed };

// The next data record: the label, then ncoord + nvar reals.  The end of the
// file ends the data, also inside a record (a short last record is not a
// point).  failed = the system reported a read error; the drawings then
// stop and keep no drawing.
[[nodiscard]] PointRead read_model_point(ByteReader& reader, int ncoord, int nvar, ModelPoint& point);

// Reads everything before the data records into data (points left empty)
// and leaves the reader at the first data record.  Negative counts are not
// readable.
[[nodiscard]] Status read_model_description(ByteReader& reader, ModelData& data);

// The whole file: the description, then the points up to the end of the
// file (a short last record ends them).  A missing file, a short or
// wrong-magic head or a read error: Status::failed.
[[nodiscard]] Status read_model_data(FileSystem& files, std::string_view name, ModelData& data);

// Encoders, appending the file's bytes to out.  The counts written are those
// of the header; the descriptor lists and the point arrays are cut or padded
// (blank names, zero reals) to them.
void encode_model_description(const ModelData& data, std::vector<std::uint8_t>& out);
void encode_model_point(const ModelPoint& point, int ncoord, int nvar, std::vector<std::uint8_t>& out);

// Writes the whole layout to an open file at its current position, in large
// pieces.  A write failure is Status::failed.
[[nodiscard]] Status write_model_data(FileSystem& files, FileHandle handle, const ModelData& data);

}  // namespace vrk
