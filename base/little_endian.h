#pragma once
// Writing little-endian fields of the package's binary files, one at a
// time: the files have no alignment and no record marks, so records are
// never copied whole.  Reading is base/byte_reader.h.

#include <bit>
#include <cstdint>
#include <vector>

namespace vrk {

inline void put_le16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put_le32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void put_le_real(std::uint8_t* p, float v) { put_le32(p, std::bit_cast<std::uint32_t>(v)); }

inline void append_le16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void append_le32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void append_le_real(std::vector<std::uint8_t>& out, float v) {
  append_le32(out, std::bit_cast<std::uint32_t>(v));
}

}  // namespace vrk
