#pragma once
// The three 2.0 side files of a model -- trend ("TRD"), variogram ("VRG")
// and a priori model ("APR") -- turned into the one 3.0 side file ("TVA",
// magic "V3TV") with one block per variable (docs/formats.md, "VRK 2.0 side
// files (read)", "The 3.0 side file "V3TV" (written)" and "Model
// structures").

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/failure_cause.h"
#include "base/file_system.h"
#include "base/status.h"

namespace vrk {

// The 2.0 side files have room for five variables; later variables keep
// zero blocks, and nothing beyond the five slots is read.
inline constexpr int kSideFileSlots = 5;

// One sill per variable, left by the variogram conversion for the a priori
// model conversion (0 when a variable has no variogram).
using Sills = std::array<float, kSideFileSlots>;

inline constexpr std::size_t kTrendFileBytes = 20 + 20 + 300;
inline constexpr std::size_t kVariogramRecordBytes = 2050;
inline constexpr std::size_t kPriorModelFileBytes = 420;
inline constexpr std::size_t kPackedDirectionBytes = 250;
inline constexpr std::size_t kBlockHeadBytes = 224;

// The bytes of the experimental variograms of a block (S): 250 for 1
// coordinate, 1250 for 2, 3500 for 3.
std::size_t experimental_variogram_bytes(int ncoord);
// B = S + 224.
inline std::size_t variable_block_bytes(int ncoord) { return experimental_variogram_bytes(ncoord) + kBlockHeadBytes; }

// One structure of a variable's a priori model (20 bytes in the block).
struct ModelStructure {
  std::uint8_t present = 0;
  std::uint8_t anisotropy_kind = 0;  // 0 isotropic, 2 anisotropic, 5 part of a composite model
  std::uint8_t structure_type = 0;   // 0 nugget, else 1, 2, 3, 4, 6, 7 or 8
  std::uint8_t flags = 0;            // bits 0, 1 and 2
  float contribution = 0;
  float range = 0;
  float ratio_1 = 0;
  float ratio_2 = 0;
};
using PriorModel = std::array<ModelStructure, 5>;

// The direction angle of a variogram record as the 3.0 package counts it:
// 90 less the 2.0 angle, brought within (-360, 360).
float normalise_direction_angle(float angle);

// Direction k (1 to 5) of a 2050-byte variogram record packed into 250
// bytes: the count, then at most 20 points that have a pair and a lag or
// value above 0, values divided by `sill`.
void pack_experimental_variogram(const std::uint8_t* record, int direction, float sill,
                                 std::uint8_t out[kPackedDirectionBytes]);

// The five structures of variable v (1 to 5) from the 420 bytes of an a
// priori model file.
PriorModel prior_model_structures(const std::uint8_t* record, int v, float sill);
// The 100 bytes of `model` in a block.
void encode_prior_model(const PriorModel& model, std::uint8_t out[100]);

// The side-file steps of the conversion, in calling order.  Each gives
// Status::ok to go on and Status::failed when the step failed, its cause
// noted; a side file is deleted
// only once what could be read of it is in the TVA file, on the disk.
[[nodiscard]] Status convert_trend_file(FileSystem& files, std::string_view model_name, int ncoord, int nvar,
                                        FailureCause& cause);
[[nodiscard]] Status convert_variogram_file(FileSystem& files, std::string_view model_name, int ncoord, int nvar,
                                            Sills& sills, FailureCause& cause);
[[nodiscard]] Status convert_prior_model_file(FileSystem& files, std::string_view model_name, int ncoord,
                                              int nvar, const Sills& sills, FailureCause& cause);

}  // namespace vrk
