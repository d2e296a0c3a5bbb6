#pragma once
// The help viewer: F1 at every key wait that goes through get_key shows
// the texts of the current help topic from the help file next to the
// program.  init_help installs show_help as the screen's F1 hook.

#include <cstdint>
#include <string_view>

#include "base/file_system.h"
#include "screen/help_file.h"
#include "screen/screen.h"
#include "base/status.h"

namespace vrk {

// One instance for the whole program; the help file stays open for the
// whole run.
struct HelpState {
  FileSystem* files = nullptr;
  // True when the help file cannot be opened or its index cannot be read in
  // full; every F1 then shows the two read-error messages.
  bool help_disabled = true;
  FileHandle file;
  HelpIndex index{};
};

// Opens "<program_directory>/<base_name>.hlp" (base name up to 10
// characters) for reading, closing a help file opened before, reads the
// index, installs show_help as the F1 hook of the screen and selects
// topic 1.  The help file is only ever read, so help works for every user
// of an installed copy that they cannot write.
void init_help(Screen& s, HelpState& help, FileSystem& files, std::string_view program_directory,
               std::string_view base_name);
// The same with the directory of the running program.
void init_help(Screen& s, HelpState& help, FileSystem& files, std::string_view base_name);
// Closes the help file at the end of the run.
void close_help(HelpState& help);

// The help window on the current topic of the screen: nothing when the
// index has no entry for it; the texts with their paging keys (Enter and
// PgDn, PgUp, Down, Up; Esc returns); or the two read-error messages.
void show_help(Screen& s, HelpState& help);

// Line k (from 1) of the topic of `entry` into line (42 characters);
// Status::failed unless all 42 bytes were read.
[[nodiscard]] Status read_help_line(HelpState& help, const HelpIndexEntry& entry, int k, std::uint8_t* line);

}  // namespace vrk
