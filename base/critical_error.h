#pragma once

#include <signal.h>
// The programs never end on a failing device: a full disk or a file size
// limit must come back as a failed write that the caller reports.  Installed
// once at start-up by each program.
//
// A program ended by a signal (a closed window, a kill) leaves no partial
// file behind: the files an operation is writing are noted here while it
// writes them, and the signal handler removes them before the program ends.

namespace vrk {

// Ignores SIGPIPE and SIGXFSZ.
void install_critical_error_handler();

// For the command-line programs (vrkacad's console has its own): a program
// ended by SIGTERM, SIGHUP or SIGINT first removes the noted files, then
// ends as the signal would have ended it.  While one of the three is handled
// the others wait.
void remove_unfinished_files_on_termination();

// Notes up to kUnfinishedFilePlaces files (place 0 the drawing being
// written, 1 and up "isol.tmp" and the point files of the other threads that
// trace contours) to remove if the program is ended by a signal; a null or
// empty name clears a place.
// Names are copied (at most 4095 bytes; a longer one is not noted).  Not
// to be called from a signal handler.
inline constexpr int kUnfinishedFilePlaces = 17;
void note_unfinished_file(int place, const char* name);
void forget_unfinished_files();
// Notes an (empty but for the noted files) scratch directory, removed after
// them; a null or empty name clears it.  forget_unfinished_files leaves it.
void note_unfinished_directory(const char* name);

// Removes the noted files, then the noted directory.  Async-signal-safe: for
// signal handlers.  One thread at a time removes them: a call from a second
// thread meanwhile waits for the first one's to end, so that every call
// returns with the files and the directory gone (the second of two
// termination handlers at once never ends the program while the first
// still empties the directory).
void remove_unfinished_files();

// Holds SIGTERM, SIGHUP and SIGINT back from the calling thread while it
// lives, so that a file made under a name only its making gives (a unique
// temporary name) is noted before a signal can end the program between the
// two; a signal that came meanwhile is delivered at the end.  Only where no
// other thread runs: another thread would take the signal.
class HeldTerminationSignals {
 public:
  HeldTerminationSignals();
  ~HeldTerminationSignals();
  HeldTerminationSignals(const HeldTerminationSignals&) = delete;
  HeldTerminationSignals& operator=(const HeldTerminationSignals&) = delete;

 private:
  sigset_t before_;
};

}  // namespace vrk
