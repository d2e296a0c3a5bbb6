#pragma once
// The help texts' source and its compilation into the help file of the
// viewer (screen/help_file.h).
//
// Source: UTF-8 text.  A line "@topic <number> <remark>" starts a topic;
// every following line, up to the next "@topic", is one line of its text,
// at most 42 characters, leading blanks kept.  Lines beginning with "#" are
// remarks for the writers and not part of any text; blank lines at the end
// of a topic are dropped.  Every character must exist in code page 866.

#include <cstdint>
#include <string>

#include "base/status.h"
#include <string_view>
#include <vector>

namespace vrk {

struct HelpTopicSource {
  int topic = 0;
  int source_line = 0;           // line of its "@topic" in the source
  std::vector<std::string> lines;  // code page 866, at most 42 bytes each
};

// Parses the source; Status::failed with `error` ("line N: ...") when it is not
// valid.
Status parse_help_source(std::string_view source, std::vector<HelpTopicSource>& topics, std::string& error);

// The help file: the 966-byte index, then the topics' lines, 42 bytes each,
// blank-padded, in the order of the source.
Status compile_help_source(std::string_view source, std::vector<std::uint8_t>& file, std::string& error);

}  // namespace vrk
