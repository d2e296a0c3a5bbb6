#pragma once
// Texts of the package's files and screens: fixed-width fields of code page
// 866 bytes, blank-padded on the right, without a terminator.  Comparisons
// ignore trailing blanks; output takes a text up to its last non-blank.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vrk {

template <std::size_t N>
struct FixedText {
  std::array<std::uint8_t, N> bytes;

  constexpr FixedText() { bytes.fill(' '); }
  constexpr FixedText(std::string_view s) { assign(s); }  // NOLINT: texts convert freely

  static constexpr std::size_t width = N;

  // Cuts what does not fit and pads the rest with blanks.
  constexpr void assign(std::string_view s) {
    bytes.fill(' ');
    for (std::size_t i = 0; i < N && i < s.size(); ++i) bytes[i] = static_cast<std::uint8_t>(s[i]);
  }
  constexpr void assign(const std::uint8_t* p, std::size_t n) {
    bytes.fill(' ');
    for (std::size_t i = 0; i < N && i < n; ++i) bytes[i] = p[i];
  }
  template <std::size_t M>
  constexpr void assign(const FixedText<M>& other) {
    assign(other.view());
  }

  // Length up to the last non-blank character.
  constexpr std::size_t trimmed_length() const {
    std::size_t n = N;
    while (n > 0 && bytes[n - 1] == ' ') --n;
    return n;
  }
  constexpr bool is_blank() const { return trimmed_length() == 0; }

  // The whole field, blanks included.
  std::string_view view() const { return {reinterpret_cast<const char*>(bytes.data()), N}; }
  // The text up to its last non-blank character.
  std::string_view trimmed() const {
    return {reinterpret_cast<const char*>(bytes.data()), trimmed_length()};
  }
  std::string str() const { return std::string(trimmed()); }

  constexpr std::uint8_t& operator[](std::size_t i) { return bytes[i]; }
  constexpr std::uint8_t operator[](std::size_t i) const { return bytes[i]; }
  std::uint8_t* data() { return bytes.data(); }
  const std::uint8_t* data() const { return bytes.data(); }
};

// A text without the blanks at either end: what a field of a form or a
// right-justified number text holds.
constexpr std::string_view without_blanks_around(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

// Equality ignores trailing blanks, also between fields of different widths
// and against plain texts.
inline bool same_text(std::string_view a, std::string_view b) {
  while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
  while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
  return a == b;
}
template <std::size_t N, std::size_t M>
bool operator==(const FixedText<N>& a, const FixedText<M>& b) {
  return same_text(a.view(), b.view());
}
template <std::size_t N>
bool operator==(const FixedText<N>& a, std::string_view b) {
  return same_text(a.view(), b);
}

}  // namespace vrk
