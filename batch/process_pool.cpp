#include "batch/process_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "base/critical_error.h"

namespace vrk {
namespace {

constexpr int kTerminationSignals[3] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t g_first_signal = 0;
volatile std::sig_atomic_t g_signals = 0;

// The parent's handler: the signal is only noted (it comes only while the
// parent waits, in ppoll), and the run ends it at a point of its own.
void note_signal(int sig) {
  if (g_first_signal == 0) g_first_signal = sig;
  if (g_signals < 1000) g_signals = g_signals + 1;
}

sigset_t termination_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kTerminationSignals) sigaddset(&set, sig);
  return set;
}

}  // namespace

ProcessPool::ProcessPool() : parent_(::getpid()) {
  g_first_signal = 0;
  g_signals = 0;
  const sigset_t held = termination_set();
  pthread_sigmask(SIG_BLOCK, &held, &before_);
  struct sigaction sa {};
  sa.sa_handler = note_signal;
  sa.sa_mask = held;
  for (int k = 0; k < 3; ++k) {
    sigaction(kTerminationSignals[k], nullptr, &old_[k]);
    // A signal ignored by whoever started the run (nohup) stays ignored.
    if (old_[k].sa_handler != SIG_IGN) sigaction(kTerminationSignals[k], &sa, nullptr);
  }
}

ProcessPool::~ProcessPool() {
  for (Child& c : children_) ::close(c.fd);
  for (int k = 0; k < 3; ++k) sigaction(kTerminationSignals[k], &old_[k], nullptr);
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

bool ProcessPool::start(std::size_t job, ChildWork& work) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    errno = error;
    return false;
  }
  if (pid == 0) {
    // The child ends with its parent; a parent gone already (before the
    // request could take effect) ends it at once.
    (void)::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent_) std::_Exit(1);
    ::close(fds[0]);
    for (const Child& c : children_) ::close(c.fd);
    // The child's own answer to the signals, before they are let through:
    // its unfinished files go, then it ends as the signal would end it.
    remove_unfinished_files_on_termination();
    for (int k = 0; k < 3; ++k)
      if (old_[k].sa_handler == SIG_IGN) std::signal(kTerminationSignals[k], SIG_IGN);
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    const int status = work.run(fds[1]);
    ::close(fds[1]);
    std::_Exit(status);
  }
  ::close(fds[1]);
  children_.push_back(Child{job, pid, fds[0]});
  return true;
}

bool ProcessPool::follow(Child& child, PoolListener& listener) {
  char buffer[4096];
  const ssize_t n = ::read(child.fd, buffer, sizeof buffer);
  if (n > 0) {
    listener.heard(child.job, std::string_view(buffer, static_cast<std::size_t>(n)));
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  // The pipe's end: the child has ended or is ending.
  ::close(child.fd);
  child.fd = -1;
  int wait_status = 0;
  while (::waitpid(child.pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  listener.ended(child.job, wait_status);
  return false;
}

void ProcessPool::reap_ended(PoolListener& listener) {
  for (Child& c : children_) {
    int wait_status = 0;
    if (c.fd < 0 || ::waitpid(c.pid, &wait_status, WNOHANG) != c.pid) continue;
    char buffer[4096];
    pollfd ready{c.fd, POLLIN, 0};
    while (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
      const ssize_t n = ::read(c.fd, buffer, sizeof buffer);
      if (n <= 0) break;
      listener.heard(c.job, std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    ::close(c.fd);
    c.fd = -1;
    listener.ended(c.job, wait_status);
  }
}

void ProcessPool::poll_children(PoolListener& listener, int timeout_ms) {
  std::vector<pollfd> fds;
  for (const Child& c : children_) fds.push_back(pollfd{c.fd, POLLIN, 0});
  // The termination signals come through only here, while the parent waits.
  sigset_t open = before_;
  for (int sig : kTerminationSignals) sigdelset(&open, sig);
  const timespec timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  if (::ppoll(fds.data(), fds.size(), &timeout, &open) > 0)
    for (std::size_t k = 0; k < fds.size(); ++k)
      if (fds[k].revents != 0) (void)follow(children_[k], listener);
  reap_ended(listener);
  std::erase_if(children_, [](const Child& c) { return c.fd < 0; });
}

void ProcessPool::wait(PoolListener& listener, std::chrono::milliseconds timeout) {
  if (g_first_signal != 0) return;
  poll_children(listener, static_cast<int>(timeout.count()));
}

int ProcessPool::termination_signal() const { return g_first_signal; }

void ProcessPool::end_all(PoolListener& listener, std::chrono::milliseconds grace) {
  for (const Child& c : children_) ::kill(c.pid, SIGTERM);
  const int signals_before = g_signals;
  const auto deadline = std::chrono::steady_clock::now() + grace;
  bool killed = false;
  while (!children_.empty()) {
    const auto now = std::chrono::steady_clock::now();
    if (!killed && (now >= deadline || g_signals > signals_before)) {
      // A child that does not end (or a user who insists) is killed; what
      // it leaves the caller removes.
      for (const Child& c : children_) ::kill(c.pid, SIGKILL);
      killed = true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    poll_children(listener, killed ? 100 : static_cast<int>(std::clamp<long long>(left, 1, 100)));
  }
}

void ProcessPool::end_as_signalled() {
  const int sig = g_first_signal != 0 ? g_first_signal : SIGTERM;
  std::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(sig);
  std::_Exit(128 + sig);
}

}  // namespace vrk
