#pragma once
// The child processes of vrkexport's run, each doing one piece of work and
// telling its parent about it through a pipe, and the run's answer to a
// termination signal.
//
// The run obeys a termination signal (TERM, INT, HUP) as one: from the
// pool's making to its end the parent holds the three back except while it
// waits for its children, so that a signal is noted and never cuts into
// what the parent does.  The caller then ends every child (end_all), tells
// what became of each, and ends as the signal would have ended it
// (end_as_signalled).  A child ends with its parent: should the parent be
// killed outright, the kernel sends the child SIGTERM, and a child that
// finds its parent gone already at its start ends at once.  Each child
// removes its unfinished files when a termination signal ends it
// (critical_error.h).

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string_view>
#include <vector>

#include <signal.h>

namespace vrk {

// The work of one child: run in the child process, its return value the
// child's exit status; `report_fd` the child's end of the pipe.
class ChildWork {
 public:
  virtual int run(int report_fd) = 0;

 protected:
  ~ChildWork() = default;
};

// What the pool hands on from its children, on the parent's side.
class PoolListener {
 public:
  // Bytes child `job` wrote.
  virtual void heard(std::size_t job, std::string_view bytes) = 0;
  // Child `job` has ended (its pipe closed and the process reaped), with
  // the wait status of waitpid.
  virtual void ended(std::size_t job, int wait_status) = 0;

 protected:
  ~PoolListener() = default;
};

class ProcessPool {
 public:
  ProcessPool();
  // The signals as they were before.
  ~ProcessPool();
  ProcessPool(const ProcessPool&) = delete;
  ProcessPool& operator=(const ProcessPool&) = delete;

  // Starts `work` as child `job` in a process of its own; false (errno set)
  // when no process or pipe can be had.
  [[nodiscard]] bool start(std::size_t job, ChildWork& work);
  std::size_t running() const { return children_.size(); }

  // Waits up to `timeout` for what the children write or for their ends,
  // handing each to `listener`; returns at once when a termination signal
  // has come.
  void wait(PoolListener& listener, std::chrono::milliseconds timeout);
  // The first termination signal that came, 0 while none has.
  int termination_signal() const;

  // Ends every running child with SIGTERM and follows each to its end;
  // a child still running after `grace`, or once a second termination
  // signal comes, is killed (SIGKILL).
  void end_all(PoolListener& listener, std::chrono::milliseconds grace);
  // Ends the program as the termination signal that came would have.
  [[noreturn]] void end_as_signalled();

 private:
  struct Child {
    std::size_t job;
    pid_t pid;
    int fd;
  };
  // Reads what the child wrote; at the end of its pipe reaps it and hands
  // its end to the listener (its fd then -1).  False once it has ended.
  bool follow(Child& child, PoolListener& listener);
  // A child that has ended while its pipe is still open elsewhere (a
  // process it started that holds the pipe) is reaped all the same: what
  // it wrote goes to the listener, then its end.
  void reap_ended(PoolListener& listener);
  void poll_children(PoolListener& listener, int timeout_ms);

  std::vector<Child> children_;
  pid_t parent_;
  sigset_t before_;  // the signal mask before the pool
  struct sigaction old_[3];
};

}  // namespace vrk
