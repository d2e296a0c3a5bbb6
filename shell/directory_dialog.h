#pragma once
// The change drive/path window: the user types a directory, which becomes
// the current one.  Shown when the current directory holds no result
// files, and on F2 in the file list.

#include "screen/file_chooser.h"
#include "base/file_system.h"
#include "screen/screen.h"

namespace vrk {

// Status::ok when the current directory was changed; Status::failed after
// Esc, an empty field, the proposal accepted unchanged, or a directory that cannot be entered ("No such
// directory").  The field proposes the current directory and scrolls
// within its 22 cells for paths up to the system's limit; "~" at the start
// is the home directory.  There are no drives here: a text that begins
// with a letter and ":" gets the same box.
// One attempt per call; the screen under the window, the colours, the
// cursor and the help topic come back as they were.
Status change_directory_dialog(Screen& s, FileSystem& files);

// The F2 action of the file list: this dialog on `files`.
DirectoryChange directory_change_on(FileSystem& files);

}  // namespace vrk
