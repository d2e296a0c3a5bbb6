#include "base/critical_error.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <initializer_list>

namespace vrk {
namespace {

constexpr int kPlaces = kUnfinishedFilePlaces;
constexpr std::size_t kNameBytes = 4096;

// A name is valid once its first byte is set; the handler reads the byte
// first, so clearing a place before rewriting it never shows half a name.
char g_names[kPlaces][kNameBytes];
volatile std::sig_atomic_t g_noted[kPlaces];
// The scratch directory the noted files stand in, removed after them.
char g_directory[kNameBytes];
volatile std::sig_atomic_t g_directory_noted;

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
  sigemptyset(&sa.sa_mask);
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
  for (int i = 0; i < kPlaces; ++i) {
    if (g_noted[i]) {
      g_noted[i] = 0;
      (void)unlink(g_names[i]);
    }
  }
  if (g_directory_noted) {
    g_directory_noted = 0;
    (void)rmdir(g_directory);
  }
}

}  // namespace vrk
