#include "base/decimal_rounding.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vrk {
namespace {

using namespace rounding_paths;

// The roundings the programs ask for: the table columns' 0 to 13 decimals,
// the form fields' 3, 5 and 8 decimals and 4 significant digits, the DXF
// real's 6; and a few wider edit forms.
constexpr int kDecimals[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20, 31};
constexpr int kSignificant[] = {1, 2, 4, 6, 9, 17, 30};

// Both paths on one magnitude and rounding; true when the fast one answered.
bool agree_on_decimals(float a, int d) {
  char fast[202], exact[202];
  int fast_count = 0;
  if (!decimals_fast(a, d, fast, fast_count)) return false;
  const int exact_count = decimals_exact(a, d, exact);
  EXPECT_EQ(std::string(fast, static_cast<std::size_t>(fast_count)),
            std::string(exact, static_cast<std::size_t>(exact_count)))
      << "value " << std::hexfloat << a << " decimals " << d;
  return true;
}

bool agree_on_significant(float a, int nsig) {
  char fast[100], exact[100];
  int fast_e = 0, exact_e = 0;
  if (!significant_fast(a, nsig, fast, fast_e)) return false;
  significant_exact(a, nsig, exact, exact_e);
  const auto n = static_cast<std::size_t>(nsig);
  EXPECT_EQ(std::string(fast, n), std::string(exact, n)) << "value " << std::hexfloat << a << " digits " << nsig;
  EXPECT_EQ(fast_e, exact_e) << "value " << std::hexfloat << a << " digits " << nsig;
  return true;
}

float up(float a) { return std::nextafter(a, INFINITY); }
float down(float a) { return std::nextafter(a, 0.0f); }

TEST(DecimalRounding, FastAndExactPathsAgreeOnTheHardCases) {
  std::vector<float> cases = {
      // Exactly halfway at some number of decimals or digits.
      0.5f, 1.5f, 2.5f, 0.125f, 0.375f, 0.03125f, 1234.5f, 99999.5f, 8388607.5f, 0.000244140625f,
      9.5f, 99.5f, 999.5f, 9.995f, 0.0005f, 123456.5f, 2.675f,
      // Carries into a new leading digit.
      9.9999f, 99999.99f, 999999.5f, 0.99999994f,
      // The ends of the range: largest, smallest normal, subnormals.
      FLT_MAX, FLT_MIN, down(FLT_MIN), std::numeric_limits<float>::denorm_min(), 1.0E-30f, 1.0E-38f, 3.0E38f,
      16777216.0f, 16777215.0f, 1.0E13f, 9.99999E12f};
  for (int k = -45; k <= 38; ++k) cases.push_back(std::pow(10.0f, static_cast<float>(k)));
  for (float h = 0.5f; h > 1.0E-12f; h /= 10) cases.push_back(h);  // halves of ten's powers
  const std::size_t base = cases.size();
  for (std::size_t i = 0; i < base; ++i) {
    if (cases[i] == 0 || !std::isfinite(cases[i])) continue;
    cases.push_back(up(cases[i]));
    if (down(cases[i]) > 0) cases.push_back(down(cases[i]));
  }
  for (float a : cases) {
    if (!(a > 0) || !std::isfinite(a)) continue;
    for (int d : kDecimals) agree_on_decimals(a, d);
    for (int n : kSignificant) agree_on_significant(a, n);
  }
}

TEST(DecimalRounding, FastAndExactPathsAgreeOnRandomFloats) {
  std::mt19937 gen(16);
  std::uniform_int_distribution<std::uint32_t> any_bits(1, 0x7F7FFFFFu);
  // Magnitudes a table holds, 1e-8 to 1e14: every exponent there, any
  // mantissa.
  std::uniform_int_distribution<std::uint32_t> table_bits(0x322BCC77u, 0x56B5E621u);
  int answered = 0;
  for (int i = 0; i < 1 << 20; ++i) {
    const float a = std::bit_cast<float>((i & 1) ? any_bits(gen) : table_bits(gen));
    if (i & 2) {
      answered += agree_on_decimals(a, kDecimals[i / 4 % 16]) ? 1 : 0;
    } else {
      answered += agree_on_significant(a, (i & 4) ? 4 : 6) ? 1 : 0;
    }
  }
  // Only the far ends of the range with many decimals go to the exact path.
  EXPECT_GT(answered, (1 << 20) * 3 / 4);
}

TEST(DecimalRounding, FastPathAnswersForEveryValueTheTablesAndFieldsHold) {
  // Decimals 0 to 13 up to 1e15, 4 and 6 digits over every normal float:
  // sampled over every exponent with the mantissa's ends and middle.
  for (std::uint32_t biased = 1; biased < 255; ++biased) {
    for (std::uint32_t fraction : {0u, 1u, 0x400000u, 0x7FFFFFu}) {
      const float a = std::bit_cast<float>(biased << 23 | fraction);
      char out[202];
      int e = 0, count = 0;
      EXPECT_TRUE(significant_fast(a, 4, out, e)) << std::hexfloat << a;
      EXPECT_TRUE(significant_fast(a, 6, out, e)) << std::hexfloat << a;
      if (a < 1.0E15f) {
        for (int d = 0; d <= 13; ++d) EXPECT_TRUE(decimals_fast(a, d, out, count)) << std::hexfloat << a;
      }
    }
  }
}

}  // namespace
}  // namespace vrk
