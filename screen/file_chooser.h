#pragma once
// The file list: list_directory collects the names of the current
// directory that match a mask, sorted; choose_from_list shows them in a
// scrolling column (rows 8 to 20, column 10) with a highlight bar,
// type-ahead by first letter and F2 to the change drive/path window.  The
// caller draws the frame around the column.

#include <span>
#include <string_view>

#include "base/file_system.h"
#include "base/fixed_text.h"
#include "screen/screen.h"

namespace vrk {

// A DOS 8.3 name in code page 866, blank-padded.
using FileName = FixedText<13>;

// At most this many names are listed; a name list holds one entry more,
// the working space of the sort.
inline constexpr int kMaxListedFiles = 199;
inline constexpr int kFileListEntries = kMaxListedFiles + 1;

// Fills names[0 .. count-1] with the regular, visible files of the current
// directory whose names match `mask` (DOS wildcards, letters of either
// case; blanks after the mask are ignored) and are at most 12 characters
// long, sorted by bytes.  The names are held in code page 866 (the disk's
// UTF-8 names turned into it; file_name_on_disk gives them back): a name
// that the code page cannot hold, or that is longer than 12 characters in
// it, is left out.  Past the capacity (199 names, or one less than the
// entries given) a warning box says that only the first ones are offered;
// when matching names were left out, another one says so.  Returns the
// number of names left out.  A directory that cannot be read gives count 0.
int list_directory(Screen& s, FileSystem& files, std::string_view mask, std::span<FileName> names, int& count);

// What F2 in the list offers: the change drive/path window of the shell.
// Its result does not matter to the list, which the caller builds afresh.
struct DirectoryChange {
  Status (*dialog)(Screen& s, void* context) = nullptr;
  void* context = nullptr;
};

// The user's choice among names[0 .. count-1]: the 1-based index of the
// name chosen with Enter, 0 for Esc, -1 after F2 (the directory may have
// changed).
int choose_from_list(Screen& s, std::span<const FileName> names, int count, DirectoryChange on_f2 = {});

}  // namespace vrk
