#include "base/critical_error.h"

#include <signal.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <initializer_list>

namespace vrk {
namespace {

constexpr int kPlaces = kUnfinishedFilePlaces;
constexpr std::size_t kNameBytes = 4096;

// A name is valid once its place is marked; the handler reads the mark
// first, so clearing a place before rewriting it never shows half a name.
// The marks are lock-free atomics: a handler on one thread and the notes of
// another meet on them.
char g_names[kPlaces][kNameBytes];
std::atomic<int> g_noted[kPlaces];
// The scratch directory the noted files stand in, removed after them.
char g_directory[kNameBytes];
std::atomic<int> g_directory_noted{0};
// The thread that removes the noted files at the moment, 0 for none: two
// termination handlers at once (a signal to each of two threads) would
// otherwise share the work, and the one that found nothing left to unlink
// would end the program while the other was still at it, the scratch
// directory not yet empty.
std::atomic<pid_t> g_remover{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
              "the marks are read and written in signal handlers");

void on_termination(int sig) {
  remove_unfinished_files();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

HeldTerminationSignals::HeldTerminationSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&held, sig);
  pthread_sigmask(SIG_BLOCK, &held, &before_);
}

HeldTerminationSignals::~HeldTerminationSignals() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

void remove_unfinished_files_on_termination() {
  struct sigaction sa {};
  sa.sa_handler = on_termination;
  // While one of the signals is handled the others wait: the first one's
  // removal is never cut into on its own thread.
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&sa.sa_mask, sig);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);
}

void install_critical_error_handler() {
  // A write to a closed pipe or past the file size limit then fails with
  // EPIPE or EFBIG, and the export reports it like a full disk.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void note_unfinished_file(int place, const char* name) {
  if (place < 0 || place >= kPlaces) return;
  g_noted[place] = 0;
  if (!name || !*name) return;
  std::size_t n = std::strlen(name);
  if (n >= kNameBytes) return;
  std::memcpy(g_names[place], name, n + 1);
  g_noted[place] = 1;
}

void note_unfinished_directory(const char* name) {
  g_directory_noted = 0;
  if (!name || !*name) return;
  std::size_t n = std::strlen(name);
  if (n >= kNameBytes) return;
  std::memcpy(g_directory, name, n + 1);
  g_directory_noted = 1;
}

void forget_unfinished_files() {
  for (int i = 0; i < kPlaces; ++i) g_noted[i] = 0;
}

void remove_unfinished_files() {
  const pid_t me = gettid();
  pid_t remover = 0;
  if (!g_remover.compare_exchange_strong(remover, me) && remover != me) {
    // Another thread removes them: this one returns only once they are
    // gone, as if it had removed them itself.
    while (g_remover.load() != 0) sched_yield();
    return;
  }
  // On the remover's own thread (a handler that cut into the removal) the
  // work is done again from the start: a place is cleared only after its
  // file is unlinked, so nothing cut off halfway is missed.
  const bool first = remover == 0;
  for (int i = 0; i < kPlaces; ++i) {
    if (g_noted[i]) {
      (void)unlink(g_names[i]);
      g_noted[i] = 0;
    }
  }
  if (g_directory_noted) {
    (void)rmdir(g_directory);
    g_directory_noted = 0;
  }
  if (first) g_remover = 0;
}

}  // namespace vrk
