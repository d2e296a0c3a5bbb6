// The 15-character DXF real and its value line: the hard cases by hand, and
// the formatter it replaced (tests/support) value by value.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "base/dxf_real_text.h"
#include "base/number_text.h"
#include "tests/support/dxf_real_reference.h"

namespace vrk {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kRandomPatterns = 200000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kRandomPatterns = 200000;
#else
constexpr int kRandomPatterns = 4000000;
#endif
#else
constexpr int kRandomPatterns = 4000000;
#endif

std::string text(float v) {
  char out[15];
  format_dxf_real(v, out);
  return std::string(out, 15);
}

std::string reference(float v) {
  char out[15];
  reference_dxf_real(v, out);
  return std::string(out, 15);
}

float from_bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

struct Case {
  float value;
  const char* text;
};

TEST(DxfRealText, HardCases) {
  const Case cases[] = {
      // Exact ties at the seventh digit go away from zero, at every point
      // position that has them: 13/128, 3/256, 65/64, 1601/16.
      {0.1015625f, "    .101563    "},
      {-0.1015625f, "   -.101563    "},
      {0.01171875f, "    .117188E-01"},
      {1.015625f, "    1.01563    "},
      {100.0625f, "    100.063    "},
      // One unit below and above a tie.
      {std::nextafter(100.0625f, 0.0f), "    100.062    "},
      {std::nextafter(100.0625f, 200.0f), "    100.063    "},
      {std::nextafter(123456.5f, 0.0f), "    123456.    "},
      // Just below a power of ten: the carry to a seventh digit takes the
      // next point position (99999.9921875, 9.99999974737875E-06).
      {99999.99f, "    100000.    "},
      {-99999.99f, "   -100000.    "},
      {1.0e-5f, "    .100000E-04"},
      // Both sides of 2^-19 and 2^20.
      {0x1p-19f, "    .190735E-05"},
      {std::nextafter(0x1p-19f, 0.0f), "    .190735E-05"},
      {0x1p20f, "    .104858E+07"},
      {std::nextafter(0x1p20f, 0.0f), "    .104858E+07"},
      {0x1p19f, "    524288.    "},
      // Denormals: the largest one rounds to the text of the smallest
      // normal float.
      {from_bits(0x007FFFFFu), "    .117549E-37"},
      {-from_bits(0x00000003u), "   -.420390E-44"},
      {-FLT_MAX, "   -.340282E+39"},
      {std::nextafter(FLT_MAX, 0.0f), "    .340282E+39"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.value), c.text) << "bits " << std::bit_cast<std::uint32_t>(c.value);
}

// The float nearest 10^p is within 6E-8 of it: .100000 times 10^(p+1), in
// the fixed form for p = -1 .. 5.
TEST(DxfRealText, EveryPowerOfTen) {
  for (int p = -38; p <= 38; ++p) {
    char name[8];
    std::snprintf(name, sizeof name, "1e%d", p);
    const float v = std::strtof(name, nullptr);
    std::string want;
    if (p >= -1 && p <= 5) {
      const std::string digits = "100000";
      const auto e = static_cast<std::size_t>(p + 1);
      want = "    " + digits.substr(0, e) + "." + digits.substr(e) + "    ";
    } else {
      char e[4];
      std::snprintf(e, sizeof e, "%c%02d", p + 1 < 0 ? '-' : '+', std::abs(p + 1));
      want = std::string("    .100000E") + e;
    }
    EXPECT_EQ(text(v), want) << name;
    EXPECT_EQ(text(-v), "   -" + want.substr(4)) << name;
  }
}

// Every six-digit integer is a float: its text is its digits and the point.
TEST(DxfRealText, EverySixDigitInteger) {
  int mismatches = 0;
  for (int n = 100000; n <= 999999; ++n) {
    char want[16];
    std::snprintf(want, sizeof want, "    %d.    ", n);
    if (text(static_cast<float>(n)) != want && ++mismatches <= 5) ADD_FAILURE() << n;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(DxfRealText, WritesFifteenBytesOrTheLineOfSeventeen) {
  for (const float v : {0.0f, -0.0f, 1.5f, -1234.5f, 1.0e20f, -1.0e-20f, INFINITY, NAN}) {
    char out[24];
    std::memset(out, '?', sizeof out);
    format_dxf_real(v, out);
    EXPECT_EQ(std::string(out, 16), text(v) + "?");
    std::memset(out, '?', sizeof out);
    format_dxf_real_line(v, out);
    EXPECT_EQ(std::string(out, 18), text(v) + "\r\n?");
  }
}

// The formatter it replaced, on the binades' edges, the ties and carries
// of every magnitude and a few million random bit patterns.
TEST(DxfRealText, AgreesWithTheFormerFormatter) {
  int mismatches = 0;
  auto check = [&](float v) {
    const std::string got = text(v);
    char line[17];
    format_dxf_real_line(v, line);
    if ((got != reference(v) || got != std::string(line, 15)) && ++mismatches <= 10)
      ADD_FAILURE() << "bits " << std::bit_cast<std::uint32_t>(v) << " want [" << reference(v) << "] got [" << got
                    << "]";
  };
  for (std::uint32_t field = 0; field < 255; ++field) {
    for (std::uint32_t f = 0; f < 64; ++f) {
      check(from_bits(field << 23 | f));
      check(from_bits(field << 23 | (0x7FFFFFu - f)));
      check(-from_bits(field << 23 | f));
    }
  }
  std::mt19937 gen(20261221);
  std::uniform_int_distribution<std::uint32_t> any_bits;
  std::uniform_int_distribution<int> small_int(0, 16000000);
  std::uniform_int_distribution<int> shift(-30, 30);
  for (int i = 0; i < kRandomPatterns; ++i) check(from_bits(any_bits(gen)));
  // Integers and their halves, quarters and eighths scaled by powers of
  // two keep the ties; the neighbours of the powers of ten the carries.
  for (int i = 0; i < kRandomPatterns / 10; ++i) {
    const float k = static_cast<float>(small_int(gen));
    check(std::ldexp(k + 0.5f, shift(gen)));
    check(-std::ldexp(k / 8.0f, shift(gen)));
  }
  for (int p = -45; p <= 38; ++p) {
    char name[8];
    std::snprintf(name, sizeof name, "1e%d", p);
    float below = std::strtof(name, nullptr), above = below;
    for (int step = 0; step < 200; ++step) {
      check(below);
      check(above);
      below = std::nextafter(below, 0.0f);
      above = std::nextafter(above, INFINITY);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace vrk
