#pragma once
// The file list: list_directory collects the names of the current
// directory that match a mask, sorted; choose_from_list shows them in a
// scrolling column (rows 8 to 20, column 10) with a highlight bar,
// type-ahead by first letter and F2 to the change drive/path window.  The
// caller draws the frame around the column.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_system.h"
#include "base/fixed_text.h"
#include "screen/screen.h"

namespace vrk {

// A DOS 8.3 name in code page 866, blank-padded.
using FileName = FixedText<13>;

// A file of the list: its name as the list shows it, in code page 866,
// and its name on the disk, by which it is opened.  A name of at most 12
// characters that code page 866 holds is shown as it is; a longer one, or
// one with characters the code page lacks (shown as "?"), or one that is
// not UTF-8, is shown shortened to 12 characters with the mark "~" before
// its extension ("averyveryverylongname.KRG" as "averyve~.KRG"); names of
// one directory shortened alike are numbered after the mark
// ("averyv~1.KRG", "averyv~2.KRG", in the order of their names).
struct ListedFile {
  FileName shown;
  std::string name;
  bool shortened = false;
};

inline constexpr char kShortenedMark = '~';

// The name as the list shows it (ListedFile::shown and shortened).
ListedFile listed_file(std::string_view disk_name);

// The regular, visible files of the current directory whose names match
// `mask` (DOS wildcards, letters of either case; blanks after the mask are
// ignored; a name is matched by the characters it is shown in, or, shown
// shortened, by its name on the disk), every one of them, sorted by the
// bytes shown (then by the names on the disk).  A directory that cannot be
// read gives none.
void list_directory(FileSystem& files, std::string_view mask, std::vector<ListedFile>& listed);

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
