/*
 * Checks the stores, reads and appends of little-endian integers and IEEE reals against bytes
 * written out by hand. Each table row goes both ways, value to bytes and bytes to value, against
 * the same literal bytes, so a mistake made alike in both directions cannot cancel out. The stores
 * run through one helper that puts guard bytes around the field.
 */
#include "base/little_endian.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace vrk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every store writes exactly its field at an unaligned place: the byte
// before and the byte after keep their 0xAA.
template <std::size_t N, typename Put>
Bytes stored(Put put) {
  // For N = 2 and the value 0x0102 the buffer ends as AA 02 01 AA, and the middle two bytes are
  // returned.
  Bytes b(N + 2, 0xAA);
  put(b.data() + 1);
  EXPECT_EQ(b.front(), 0xAA);
  EXPECT_EQ(b.back(), 0xAA);
  return Bytes(b.begin() + 1, b.end() - 1);
}

TEST(LittleEndian, SixteenBitFieldsLowByteFirst) {
  const struct {
    std::uint16_t value;
    std::int16_t as_signed;
    Bytes bytes;
  } cases[] = {
      {0x0102, 258, {0x02, 0x01}},     {0x00FF, 255, {0xFF, 0x00}},   {0x7FFF, 32767, {0xFF, 0x7F}},
      {0x8000, -32768, {0x00, 0x80}}, {0xFFFF, -1, {0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stored<2>([&](std::uint8_t* p) { put_le16(p, c.value); }), c.bytes) << c.value;
    EXPECT_EQ(decode_u16(c.bytes.data()), c.value);
    // The same bytes read as signed: 0x8000 is 32768 unsigned, and 32768 - 65536 = -32768.
    EXPECT_EQ(decode_i16(c.bytes.data()), c.as_signed) << c.value;
  }
}

TEST(LittleEndian, ThirtyTwoBitFieldsLowByteFirst) {
  const struct {
    std::uint32_t value;
    std::int32_t as_signed;
    Bytes bytes;
  } cases[] = {
      {0x01020304u, 16909060, {0x04, 0x03, 0x02, 0x01}},
      {0x000000FFu, 255, {0xFF, 0x00, 0x00, 0x00}},
      {0x80000000u, INT32_MIN, {0x00, 0x00, 0x00, 0x80}},
      {0xFFFFFFFFu, -1, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stored<4>([&](std::uint8_t* p) { put_le32(p, c.value); }), c.bytes) << c.value;
    EXPECT_EQ(decode_u32(c.bytes.data()), c.value);
    // The top bit carries the sign here as well: 0x80000000 has to come out as INT32_MIN and not
    // as a positive number.
    EXPECT_EQ(decode_i32(c.bytes.data()), c.as_signed) << c.value;
  }
}

TEST(LittleEndian, RealsAreIeeeSinglesLowByteFirst) {
  const struct {
    float value;
    Bytes bytes;
  } cases[] = {
      {1.0f, {0x00, 0x00, 0x80, 0x3F}},     // 3F800000
      {0.5f, {0x00, 0x00, 0x00, 0x3F}},     // 3F000000
      {-2.0f, {0x00, 0x00, 0x00, 0xC0}},    // C0000000
      {1.0E-30f, {0x60, 0x42, 0xA2, 0x0D}}, // the missing value, 0DA24260
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stored<4>([&](std::uint8_t* p) { put_le_real(p, c.value); }), c.bytes) << c.value;
    // Exact equality is right for these reals: the read restores the very bits, with no arithmetic
    // in between.
    EXPECT_EQ(decode_f32(c.bytes.data()), c.value);
  }
}

TEST(LittleEndian, DoublesOfBinaryDxfLowByteFirst) {
  const struct {
    double value;
    Bytes bytes;
  } cases[] = {
      {1.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}},   // 3FF0000000000000
      {-2.5, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0}},  // C004000000000000
  };
  for (const auto& c : cases) {
    // -2.5 is -1.25 * 2^1. The exponent field is 1023 + 1 = 0x400, the sign bit makes it 0xC00,
    // and the fraction .25 gives the next digit 4: C004 and then zeros.
    EXPECT_EQ(stored<8>([&](std::uint8_t* p) { put_le_double(p, c.value); }), c.bytes) << c.value;
    EXPECT_EQ(decode_f64(c.bytes.data()), c.value);
  }
  // All eight bytes differ, so any two of them changing places would show; the doubles above are
  // mostly zero bytes.
  const Bytes eight{0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(stored<8>([](std::uint8_t* p) { put_le64(p, 0x0102030405060708u); }), eight);
  EXPECT_EQ(decode_u64(eight.data()), 0x0102030405060708u);
}

TEST(LittleEndian, SignedBytes) {
  const std::uint8_t bytes[] = {0x7F, 0x80, 0xFF};
  EXPECT_EQ(decode_i8(bytes), 127);
  // 0x80 is 128 unsigned, and 128 - 256 = -128, the lowest signed byte.
  EXPECT_EQ(decode_i8(bytes + 1), -128);
  EXPECT_EQ(decode_i8(bytes + 2), -1);
}

TEST(LittleEndian, AppendsGrowTheImageFieldAfterField) {
  // The image starts with a byte in it: appends must add behind it, not overwrite. 1 + 2 + 4 + 4
  // bytes make the eleven expected, with no padding between fields.
  Bytes out{0xAA};
  append_le16(out, 0x0102);
  append_le32(out, 0x01020304u);
  append_le_real(out, 1.0f);
  EXPECT_EQ(out, (Bytes{0xAA, 0x02, 0x01, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0x3F}));
}

}  // namespace
}  // namespace vrk
