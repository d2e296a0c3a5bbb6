#pragma once
// The 2.0 model file rewritten as a 3.0 model data file ("V3MD"), in place,
// the original kept under the backup name (docs/formats.md, "VRK 2.0 model
// file (read)" and "Converted model (written) and backup").

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/failure_cause.h"
#include "base/file_system.h"
#include "base/fixed_text.h"
#include "base/status.h"

namespace vrk {

// What the side-file conversions need to know of the model.
struct ModelShape {
  int ncoord = 0;
  int nvar = 0;
};

// The fixed head of a 2.0 model file: 42 bytes, then the variable names and
// the comment lines.
struct OldModelHeader {
  int version = 0;
  int ncoord = 0;
  int nvar = 0;
  int npoints = 0;
  int ncomment = 0;
  float steps[3] = {0, 0, 0};
  FixedText<20> title;
};

inline constexpr std::size_t kOldHeadBytes = 300;   // all of the header is taken from these
inline constexpr std::size_t kOldFixedBytes = 42;
inline constexpr int kChunkPoints = 500;

// Decodes and checks the first `count` bytes of a 2.0 model file whose
// length is `file_length`: `version` 1, `ncoord` 1 to 3, no negative count,
// names and comments within the first 300 bytes, and the length exactly as
// the header computes it.  `why` receives what is wrong, in plain words.
[[nodiscard]] Status decode_old_model_header(const std::uint8_t* bytes, std::size_t count,
                                             std::uint64_t file_length, OldModelHeader& header, std::string& why);

// Shifts a text left over its leading blanks and makes every run of blanks
// inside it one blank; an all-blank text stays as it is.
void squeeze_blanks(std::uint8_t* text, std::size_t n);
template <std::size_t N>
void squeeze_blanks(FixedText<N>& text) {
  squeeze_blanks(text.data(), N);
}

// The label of data point `number` (from 1): the number left-justified,
// "****" when it needs five digits or more, blank-padded to 8.
FixedText<8> point_label(int number);

// Converts the model file; on success `shape` holds its `ncoord` and `nvar`.
// Whatever fails, the original stays under the model's name or (once the
// converted file has taken that name) under the backup name; the cause of a
// failure says where the files are when even putting the original back
// failed.  The converted file is on the disk before it takes the model's
// name, and the directory after.
[[nodiscard]] Status convert_model_file(FileSystem& files, std::string_view model_name, ModelShape& shape,
                                        FailureCause& cause);

}  // namespace vrk
