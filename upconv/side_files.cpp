#include "upconv/side_files.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "base/little_endian.h"
#include "upconv/file_names.h"

namespace vrk {
namespace {

// The single-precision constant of the 3.0 package for pi (bits 40490FDA),
// one unit below the nearest single-precision value.
const float kPackagePi = std::bit_cast<float>(std::uint32_t{0x40490FDA});

constexpr std::size_t kTrendCoefficientBytes = 80;  // 15 coefficients, then 5 zeros
// Follows the 4 header bytes and the 80 coefficient bytes. The 28 parameter bytes end at 112, and
// the bytes from there to kModelAt stay zero.
constexpr std::size_t kVariogramParametersAt = 84;
constexpr std::size_t kModelAt = 124;
// Five structures of 20 bytes. 124 + 100 = 224, which is kBlockHeadBytes, so the packed variograms
// start right behind the model.
constexpr std::size_t kModelBytes = 100;
// Index into the four header bytes of a block. Bytes 0 and 1 are filled by the trend step.
constexpr std::size_t kHasVariogram = 2;
constexpr std::size_t kHasModel = 3;

// v counts from 1, and the 4 skips the magic. With 1 coordinate a block has 250 + 224 = 474 bytes,
// so variable 3 starts at 4 + 2 * 474 = 952.
std::uint64_t block_offset(int ncoord, int v) {
  return 4 + static_cast<std::uint64_t>(variable_block_bytes(ncoord)) * static_cast<std::uint64_t>(v - 1);
}

// The variables that the 2.0 side files can describe.
int slots(int nvar) { return std::clamp(nvar, 0, kSideFileSlots); }

// The TVA file of one side-file step, open for reading and writing, and
// the cause of the step's failure.
struct TvaStep {
  FileSystem& files;
  FailureCause& cause;
  std::string name;
  // TvaStep has no destructor that closes this, so after a successful open each path has to end in
  // finish or fail_closing, or close the handle itself.
  FileHandle handle;

  Status fail_writing(Status failure) { return cause.fail(failure, "writing " + name); }
  // A failure noted by the caller: the file is closed.
  Status fail_closing() {
    (void)files.close(handle);
    return Status::failed;
  }
  Status write_at(std::uint64_t offset, const std::uint8_t* bytes, std::size_t n) {
    Status s = files.seek(handle, offset);
    if (!failed(s)) s = files.write(handle, bytes, n);
    return failed(s) ? fail_writing(s) : Status::ok;
  }
  // Sets one of the four header bytes of a block to 1, keeping the others.
  Status mark_block(std::uint64_t block, std::size_t which) {
    std::uint8_t head[4];
    Status s = files.seek(handle, block);
    if (!failed(s)) s = read_exact(files, handle, head, 4);
    if (failed(s)) return cause.fail(s, "reading " + name);
    head[which] = 1;
    return write_at(block, head, 4);
  }
  // The side file goes only once the TVA file holding its content is on the
  // disk and closed without an error, and its name is on the disk too.
  Status finish(const std::string* side) {
    if (const Status s = files.sync(handle); failed(s)) {
      (void)fail_writing(s);
      return fail_closing();
    }
    if (const Status s = files.close(handle); failed(s)) return fail_writing(s);
    if (!side) return Status::ok;
    if (const Status s = files.sync_directory(directory_part(name)); failed(s)) {
      return cause.fail(s, name + " is written, but its directory could not be synced; " + *side + " stays");
    }
    (void)files.remove(*side);
    return Status::ok;
  }
};

// Finds the side file of the model with `extension`, whatever its case
// (`found` empty when there is none).
Status find_side_file(FileSystem& files, std::string_view model_name, std::string_view extension,
                      std::string& found, FailureCause& cause) {
  const std::string wanted = side_file_name(model_name, extension);
  if (const Status s = find_file_any_case(files, wanted, found); failed(s)) {
    const std::string directory = directory_part(wanted);
    return cause.fail(s, "cannot read the directory " + (directory.empty() ? std::string(".") : directory));
  }
  return Status::ok;
}

// Reads a whole 2.0 side record; a short file leaves the rest zero, a read
// error is a failure.
Status read_side_record(FileSystem& files, const std::string& name, std::uint8_t* buffer, std::size_t n,
                        FailureCause& cause) {
  std::fill(buffer, buffer + n, std::uint8_t{0});
  FileHandle h;
  if (const Status s = files.open(name, OpenMode::read, h); failed(s)) return cause.fail(s, "cannot open " + name);
  std::size_t count = 0;
  Status s = files.read(h, buffer, n, count);
  if (failed(s)) (void)cause.fail(s, "reading " + name);
  (void)files.close(h);
  return s;
}

std::uint8_t bit(bool on, int n) { return on ? static_cast<std::uint8_t>(1u << n) : 0; }

// Structure type from the type selectors of kinds 1 to 4, the search
// starting at selector offset `from`.
std::uint8_t selector_type(const std::uint8_t* selectors, int from) {
  // The order of the table decides, not the type number: the first selector equal to 1 wins. With
  // 1 at offsets 6 and 8 the result is 4, not 3. Starting from offset 4 leaves out type 1. No
  // selector set gives 0.
  struct Pick { int offset; std::uint8_t type; };
  static constexpr Pick kOrder[] = {{0, 1}, {4, 2}, {6, 4}, {8, 3}, {10, 6}, {12, 7}, {14, 8}};
  for (const Pick& p : kOrder) {
    if (p.offset >= from && decode_i16(selectors + p.offset) == 1) return p.type;
  }
  return 0;
}

// Codes and types are numbered differently: codes 3 and 4 swap to types 4 and 3, and 6 and 7 move
// up by one. An unlisted code, 5 included, gives 0.
std::uint8_t first_code_type(int code) {
  switch (code) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 4: return 3;
    case 6: return 7;
    case 7: return 8;
    default: return 0;
  }
}

// Unlike first_code_type this knows code 5, as type 6, and it cannot return 7 or 8.
std::uint8_t second_code_type(int code) {
  switch (code) {
    case 1: return 1;
    case 4: return 3;
    case 5: return 6;
    default: return 0;
  }
}

// A range of type 6 is kept as pi over the given range.
float range_for(std::uint8_t type, float range) { return type == 6 ? kPackagePi / range : range; }

}  // namespace

// 250 bytes per packed direction: 1 direction for 1 coordinate, 5 for 2, and room for 14 in the
// default case. This fixes the block size, so changing it moves the blocks of all variables after
// the first.
std::size_t experimental_variogram_bytes(int ncoord) {
  switch (ncoord) {
    case 1: return 250;
    case 2: return 1250;
    default: return 3500;
  }
}

float normalise_direction_angle(float angle) {
  float a = 90.0f - angle;
  // An infinity or NaN has no whole number of turns to take off, so it is passed on as it is.
  if (!std::isfinite(a)) return a;
  // The whole number of turns in the integer part of a.
  double turns = std::floor(std::trunc(std::fabs(static_cast<double>(a))) / 360.0);
  if (a >= 360.0f) return static_cast<float>(static_cast<double>(a) - 360.0 * turns);
  // The sign is kept. An angle of 500 gives a = -410, one turn is added and the result is -50, not
  // 310.
  if (a <= -360.0f) return static_cast<float>(static_cast<double>(a) + 360.0 * turns);
  return a;
}

void pack_experimental_variogram(const std::uint8_t* record, int direction, float sill,
                                 std::uint8_t out[kPackedDirectionBytes]) {
  std::fill(out, out + kPackedDirectionBytes, std::uint8_t{0});
  const std::size_t k = static_cast<std::size_t>(direction - 1);
  // Each of the 5 directions has 40 lags and 40 values of 4 bytes and 40 pair counts of 2 bytes:
  // lags from 50, values from 850, counts from 1650, ending at 2050.
  const std::uint8_t* lags = record + 50 + 160 * k;
  const std::uint8_t* values = record + 850 + 160 * k;
  const std::uint8_t* pairs = record + 1650 + 80 * k;
  int taken = 0;
  for (std::size_t p = 0; p < 40 && taken < 20; ++p) {
    float lag = decode_f32(lags + 4 * p);
    float value = decode_f32(values + 4 * p);
    int count = decode_i16(pairs + 2 * p);
    // Points that fail the test leave no gap, as the output index follows `taken` and not p. If
    // only points 0 and 3 pass, they become entries 1 and 2.
    if ((lag > 0.0f || value > 0.0f) && count >= 1) {
      ++taken;
      // Counted from 1, so the first entries land at bytes 10, 90 and 170 and the twentieth value
      // ends at 250. Bytes 2 to 9 stay zero.
      const std::size_t i = static_cast<std::size_t>(taken);
      put_le32(out + 6 + 4 * i, static_cast<std::uint32_t>(count));
      put_le_real(out + 86 + 4 * i, lag);
      put_le_real(out + 166 + 4 * i, value / sill);
    }
  }
  put_le16(out, static_cast<std::uint16_t>(taken));
}

PriorModel prior_model_structures(const std::uint8_t* record, int v, float sill) {
  // v counts from 1, so these bases already step over what comes before: variable 1 has its
  // selectors at 20, flags at 120 and reals at 220, and variable 5 ends at 220 + 5 * 40 = 420.
  const std::uint8_t* selectors = record + 20 * v;
  const std::uint8_t* flag_words = record + 100 + 20 * v;
  const std::uint8_t* reals = record + 180 + 40 * v;
  auto flag = [&](int offset) { return decode_i16(flag_words + offset) > 0; };
  auto real = [&](int offset) { return decode_f32(reals + offset); };
  const int kind = decode_i16(record + 10 + 2 * (v - 1));

  PriorModel m;
  ModelStructure& nugget = m[0];
  nugget.present = 1;
  nugget.contribution = real(0) / sill;
  nugget.flags = bit(flag(0), 0);
  ModelStructure& first = m[1];
  // Set before the kind is looked at, so an unknown kind still gives a present first structure,
  // with everything else in it zero.
  first.present = 1;
  auto isotropic = [](ModelStructure& s) {
    s.anisotropy_kind = 0;
    s.ratio_1 = 1.0f;
    s.ratio_2 = 1.0f;
  };
  // Call this after isotropic and after the flags are assigned: it overrides the kind and first
  // ratio, and adds bit 2 to the flags already there.
  auto anisotropic = [&](ModelStructure& s, float ratio) {
    s.anisotropy_kind = 2;
    s.ratio_1 = ratio;
    s.ratio_2 = 1.0f;
    s.flags |= bit(flag(12), 2);
  };

  switch (kind) {
    case 1:
    case 3:
      first.structure_type = selector_type(selectors, 0);
      first.contribution = real(4) / sill;
      // Types 7 and 8 take no range here and keep 0.
      if (first.structure_type < 7) first.range = range_for(first.structure_type, real(8));
      first.flags = bit(flag(2), 0) | bit(flag(4), 1);
      isotropic(first);
      if (kind == 3) anisotropic(first, real(24));
      break;
    case 2:
    case 4: {
      // In kinds 2 and 4 the first structure has a fixed type 1, so the selector search for the
      // second one starts at offset 4, behind the selector of type 1.
      first.structure_type = 1;
      first.contribution = real(4) / sill;
      first.range = real(8);
      first.flags = bit(flag(2), 0) | bit(flag(4), 1);
      isotropic(first);
      ModelStructure& second = m[2];
      second.present = 1;
      second.structure_type = selector_type(selectors, 4);
      second.contribution = real(12) / sill;
      second.range = range_for(second.structure_type, real(16));
      second.flags = bit(flag(6), 0) | bit(flag(8), 1);
      isotropic(second);
      if (kind == 4) {
        // Both structures share the one ratio at offset 20; kind 3 has its ratio at 24.
        anisotropic(first, real(20));
        anisotropic(second, real(20));
      }
      break;
    }
    case 5: {
      first.structure_type = first_code_type(decode_i16(selectors + 0));
      first.contribution = real(4) / sill;
      if (first.structure_type < 7) first.range = range_for(first.structure_type, real(8));
      first.flags = bit(flag(2), 0) | bit(flag(4), 1);
      isotropic(first);
      ModelStructure& second = m[2];
      second.present = 1;
      second.structure_type = second_code_type(decode_i16(selectors + 2));
      second.contribution = real(16) / sill;
      // The second range depends on the first type as well: with a first structure of type 7 or 8,
      // a second one that is not type 6 keeps range 0.
      if (second.structure_type == 6) {
        second.range = kPackagePi / real(20);
      } else if (first.structure_type < 7) {
        second.range = real(20);
      }
      second.flags = bit(flag(8), 0) | bit(flag(10), 1);
      isotropic(second);
      second.anisotropy_kind = 5;
      // The record stores this type 0 part between the other two (contribution at 12, flag at 6),
      // but in the model it goes last.
      ModelStructure& third = m[3];
      third.present = 1;
      third.structure_type = 0;
      third.contribution = real(12) / sill;
      third.flags = bit(flag(6), 0);
      isotropic(third);
      third.anisotropy_kind = 5;
      break;
    }
    default:
      break;
  }
  return m;
}

void encode_prior_model(const PriorModel& model, std::uint8_t out[100]) {
  for (std::size_t i = 0; i < model.size(); ++i) {
    const ModelStructure& s = model[i];
    std::uint8_t* p = out + 20 * i;
    p[0] = s.present;
    p[1] = s.anisotropy_kind;
    p[2] = s.structure_type;
    p[3] = s.flags;
    put_le_real(p + 4, s.contribution);
    put_le_real(p + 8, s.range);
    put_le_real(p + 12, s.ratio_1);
    put_le_real(p + 16, s.ratio_2);
  }
}

Status convert_trend_file(FileSystem& files, std::string_view model_name, int ncoord, int nvar,
                          FailureCause& cause) {
  TvaStep tva{files, cause, side_file_name(model_name, "TVA"), {}};
  // A TVA file of any case is this model's 3.0 side file already.
  std::string existing;
  if (failed(find_side_file(files, model_name, "TVA", existing, cause))) return Status::failed;
  if (!existing.empty()) return cause.fail(existing + " exists already");
  if (const Status s = files.open(tva.name, OpenMode::create_new, tva.handle); failed(s)) {
    return cause.fail(s, "cannot create " + tva.name);
  }

  const std::size_t block_bytes = variable_block_bytes(ncoord);
  auto zeros = try_allocate<std::uint8_t>(block_bytes);
  if (!zeros) (void)cause.fail("not enough memory to fill " + tva.name);
  Status filled = zeros ? files.write(tva.handle, "V3TV", 4) : failure(ENOMEM);
  for (int v = 1; !failed(filled) && v <= nvar; ++v) filled = files.write(tva.handle, zeros.get(), block_bytes);
  if (!failed(filled)) filled = files.truncate(tva.handle);
  if (failed(filled)) {
    (void)tva.fail_writing(filled);
    // Only a TVA file made here is taken away again.
    (void)files.close(tva.handle);
    (void)files.remove(tva.name);
    return Status::failed;
  }

  std::string trd;
  if (failed(find_side_file(files, model_name, "TRD", trd, cause))) return tva.fail_closing();
  const bool found = !trd.empty();
  if (found && ncoord <= 2) {
    std::uint8_t record[kTrendFileBytes];
    if (failed(read_side_record(files, trd, record, sizeof record, cause))) return tva.fail_closing();
    for (int v = 1; v <= slots(nvar); ++v) {
      const std::size_t slot = static_cast<std::size_t>(v - 1);
      std::uint8_t block[4 + kTrendCoefficientBytes] = {};
      block[0] = record[20 + 4 * slot];  // the low byte of the trend type
      block[1] = decode_i32(record + 4 * slot) == 1 ? 1 : 0;
      std::copy_n(record + 40 + 60 * slot, 60, block + 4);
      if (failed(tva.write_at(block_offset(ncoord, v), block, sizeof block))) return tva.fail_closing();
    }
  }
  return tva.finish(found ? &trd : nullptr);
}

Status convert_variogram_file(FileSystem& files, std::string_view model_name, int ncoord, int nvar, Sills& sills,
                              FailureCause& cause) {
  sills.fill(0.0f);
  TvaStep tva{files, cause, side_file_name(model_name, "TVA"), {}};
  if (const Status s = files.open(tva.name, OpenMode::read_write, tva.handle); failed(s)) {
    return cause.fail(s, "cannot open " + tva.name);
  }
  std::string vrg;
  if (failed(find_side_file(files, model_name, "VRG", vrg, cause))) return tva.fail_closing();
  const bool found = !vrg.empty();
  if (found && ncoord <= 2) {
    FileHandle in;
    if (const Status s = files.open(vrg, OpenMode::read, in); failed(s)) {
      (void)cause.fail(s, "cannot open " + vrg);
      return tva.fail_closing();
    }
    auto record = try_allocate<std::uint8_t>(kVariogramRecordBytes);
    if (!record) {
      (void)cause.fail("not enough memory to read " + vrg);
      (void)files.close(in);
      return tva.fail_closing();
    }
    Status status = Status::ok;
    for (int r = 1; r <= slots(nvar) && !failed(status); ++r) {
      std::size_t count = 0;
      if (const Status s = files.read(in, record.get(), kVariogramRecordBytes, count); failed(s)) {
        status = cause.fail(s, "reading " + vrg);  // what is left unread must not be deleted
        break;
      }
      if (count < kVariogramRecordBytes) break;  // a truncated record ends the file
      const std::uint8_t* rec = record.get();
      const float sill = decode_f32(rec + 42);
      const int n = decode_i16(rec);
      if (decode_i32(rec + 2) == 0 || sill == 0.0f) continue;
      if (n < 1 || n > slots(nvar)) continue;  // no block of this model to put it in
      const std::uint64_t block = block_offset(ncoord, n);
      std::uint8_t parameters[28];
      put_le_real(parameters, normalise_direction_angle(decode_f32(rec + 18)));
      static constexpr int kParameterOffsets[6] = {6, 10, 34, 38, 46, 42};
      for (int i = 0; i < 6; ++i) std::copy_n(rec + kParameterOffsets[i], 4, parameters + 4 + 4 * i);
      sills[static_cast<std::size_t>(n - 1)] = sill;
      std::uint8_t packed[5 * kPackedDirectionBytes];
      static constexpr int kDirectionOrder[5] = {1, 2, 5, 4, 3};
      const int directions = ncoord == 1 ? 1 : 5;
      for (int d = 0; d < directions; ++d) {
        pack_experimental_variogram(rec, kDirectionOrder[d], sill, packed + kPackedDirectionBytes * d);
      }
      if (failed(tva.mark_block(block, kHasVariogram)) ||
          failed(tva.write_at(block + kVariogramParametersAt, parameters, sizeof parameters)) ||
          failed(tva.write_at(block + kBlockHeadBytes, packed, kPackedDirectionBytes * directions))) {
        status = Status::failed;
      }
    }
    (void)files.close(in);
    if (failed(status)) return tva.fail_closing();
  }
  return tva.finish(found ? &vrg : nullptr);
}

Status convert_prior_model_file(FileSystem& files, std::string_view model_name, int ncoord, int nvar,
                                const Sills& sills, FailureCause& cause) {
  TvaStep tva{files, cause, side_file_name(model_name, "TVA"), {}};
  if (const Status s = files.open(tva.name, OpenMode::read_write, tva.handle); failed(s)) {
    return cause.fail(s, "cannot open " + tva.name);
  }
  std::string apr;
  if (failed(find_side_file(files, model_name, "APR", apr, cause))) return tva.fail_closing();
  const bool found = !apr.empty();
  if (found && ncoord <= 2) {
    std::uint8_t record[kPriorModelFileBytes];
    if (failed(read_side_record(files, apr, record, sizeof record, cause))) return tva.fail_closing();
    for (int v = 1; v <= slots(nvar); ++v) {
      const float sill = sills[static_cast<std::size_t>(v - 1)];
      if (decode_i16(record + 2 * (v - 1)) == 0 || !(sill > 0.0f)) continue;
      const std::uint64_t block = block_offset(ncoord, v);
      std::uint8_t model[kModelBytes];
      encode_prior_model(prior_model_structures(record, v, sill), model);
      if (failed(tva.mark_block(block, kHasModel)) || failed(tva.write_at(block + kModelAt, model, sizeof model))) {
        return tva.fail_closing();
      }
    }
  }
  return tva.finish(found ? &apr : nullptr);
}

}  // namespace vrk
