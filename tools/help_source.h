#pragma once
// The help texts' source and its compilation into the help file of the
// viewer (screen/help_file.h).  The source is UTF-8 text in which a line
// "@topic <number> <remark>" starts a topic and lines beginning with "#"
// are remarks; its rules and the file it gives: docs/formats.md,
// "vrkacad.hlp".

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
