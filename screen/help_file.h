#pragma once
// The help file "vrkacad.hlp" (docs/formats.md, "vrkacad.hlp"): records of
// 42 bytes, the index of 161 entries in the first 23, then one text line
// per record.  The help viewer reads this layout and the help compiler
// (tools/) writes it.

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/little_endian.h"

namespace vrk {

inline constexpr int kHelpIndexEntries = 161;
inline constexpr std::size_t kHelpIndexEntryBytes = 6;
inline constexpr std::size_t kHelpIndexBytes = kHelpIndexEntries * kHelpIndexEntryBytes;  // 966
inline constexpr std::size_t kHelpLineWidth = 42;
// The index fills the records 1 to 23; the first text line is record 24.
inline constexpr int kHelpFirstTextRecord = static_cast<int>(kHelpIndexBytes / kHelpLineWidth) + 1;
// The topic number of an index entry that describes no topic.
inline constexpr std::int16_t kHelpNoTopic = -1;

struct HelpIndexEntry {
  std::int16_t topic = kHelpNoTopic;
  std::int16_t first_line = 0;  // record number of the topic's first line
  std::int16_t line_count = 0;
};

using HelpIndex = std::array<HelpIndexEntry, kHelpIndexEntries>;

// Byte offset of line k (from 1) of a topic; negative when the entry points
// before the start of the file.
constexpr std::int64_t help_line_offset(const HelpIndexEntry& entry, int k) {
  return (static_cast<std::int64_t>(entry.first_line) + k - 2) * static_cast<std::int64_t>(kHelpLineWidth);
}

inline HelpIndex decode_help_index(const std::uint8_t* bytes) {
  HelpIndex index;
  for (std::size_t i = 0; i < index.size(); ++i) {
    const std::uint8_t* entry = bytes + i * kHelpIndexEntryBytes;
    index[i].topic = decode_i16(entry);
    index[i].first_line = decode_i16(entry + 2);
    index[i].line_count = decode_i16(entry + 4);
  }
  return index;
}

inline void encode_help_index(const HelpIndex& index, std::uint8_t* bytes) {
  for (std::size_t i = 0; i < index.size(); ++i) {
    std::uint8_t* entry = bytes + i * kHelpIndexEntryBytes;
    put_le16(entry, static_cast<std::uint16_t>(index[i].topic));
    put_le16(entry + 2, static_cast<std::uint16_t>(index[i].first_line));
    put_le16(entry + 4, static_cast<std::uint16_t>(index[i].line_count));
  }
}

}  // namespace vrk
