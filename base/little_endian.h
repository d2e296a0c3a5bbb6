#pragma once
// The one little-endian codec of the package: every binary file field and
// every binary DXF value is loaded and stored here, one field at a time.
// The files have no alignment and no record marks (docs/formats.md,
// "Conventions of all binary files"), so records are never copied whole.
// Reading a file in large blocks is base/byte_reader.h, over these loads.

#include <bit>
#include <cstdint>
#include <vector>

namespace vrk {

// Loads of the field that starts at p.
inline std::uint16_t decode_u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::int16_t decode_i16(const std::uint8_t* p) { return static_cast<std::int16_t>(decode_u16(p)); }
inline std::uint32_t decode_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t decode_i32(const std::uint8_t* p) { return static_cast<std::int32_t>(decode_u32(p)); }
inline float decode_f32(const std::uint8_t* p) { return std::bit_cast<float>(decode_u32(p)); }
inline std::int8_t decode_i8(const std::uint8_t* p) { return static_cast<std::int8_t>(p[0]); }
inline std::uint64_t decode_u64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(decode_u32(p)) | (static_cast<std::uint64_t>(decode_u32(p + 4)) << 32);
}
// The binary DXF real: an IEEE double.
inline double decode_f64(const std::uint8_t* p) { return std::bit_cast<double>(decode_u64(p)); }

// Stores of a field at p; a signed value is passed as its two's complement
// (static_cast to the unsigned type of its width).
inline void put_le16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put_le32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void put_le_real(std::uint8_t* p, float v) { put_le32(p, std::bit_cast<std::uint32_t>(v)); }
inline void put_le64(std::uint8_t* p, std::uint64_t v) {
  put_le32(p, static_cast<std::uint32_t>(v));
  put_le32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
inline void put_le_double(std::uint8_t* p, double v) { put_le64(p, std::bit_cast<std::uint64_t>(v)); }

// The same stores at the end of a growing file image.
inline void append_le16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  std::uint8_t b[2];
  put_le16(b, v);
  out.insert(out.end(), b, b + 2);
}
inline void append_le32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  std::uint8_t b[4];
  put_le32(b, v);
  out.insert(out.end(), b, b + 4);
}
inline void append_le_real(std::vector<std::uint8_t>& out, float v) {
  append_le32(out, std::bit_cast<std::uint32_t>(v));
}

}  // namespace vrk
