#pragma once
// The decimal digits of a single-precision real rounded to a number of
// decimals or significant digits, from its exact binary value; a value lying
// exactly halfway rounds away from zero.  The fast path does the rounding in
// 128-bit integer arithmetic (exact, no tie escapes it) and leaves only the
// values whose scaled form does not fit 128 bits to the exact decimal of all
// their digits.

namespace vrk {

// The two digits of 0 .. 99, at twice the number.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Digits of round(magnitude * 10^decimals) without leading zeros into out
// (nothing for 0); returns their number, or -1 when that integer would have
// more than 200 digits.  magnitude is finite and above 0, decimals 0 .. 100;
// out holds 202 characters.
int round_to_decimals(float magnitude, int decimals, char* out);

// The most significant digits round_to_significant gives.
inline constexpr int kMostSignificantDigits = 100;

// magnitude (finite, above 0) rounded to nsig (1 .. kMostSignificantDigits)
// significant digits: digits[0..nsig) and the exponent e of 0.ddd times 10^e
// (one more after a carry into a new leading digit).  Another nsig writes no
// digit and gives e = 0.
void round_to_significant(float magnitude, int nsig, char* digits, int& e);

// The two paths behind them, apart so that they can be held against each
// other.  A fast one returns false when the value is outside its range.
namespace rounding_paths {
bool decimals_fast(float magnitude, int decimals, char* out, int& count);
int decimals_exact(float magnitude, int decimals, char* out);
bool significant_fast(float magnitude, int nsig, char* digits, int& e);
void significant_exact(float magnitude, int nsig, char* digits, int& e);
}  // namespace rounding_paths

}  // namespace vrk
