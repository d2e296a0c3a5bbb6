// The pool of export processes: a child's end is heard even when its pipe
// outlives it.
#include "batch/process_pool.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vrk {
namespace {

// Tells "done" and ends with status 3, leaving behind a process of its own
// that holds the report pipe open until the pipe `hold` is closed.
class ChildLeavingItsPipeOpen : public ChildWork {
 public:
  explicit ChildLeavingItsPipeOpen(const int (&hold)[2]) : hold_{hold[0], hold[1]} {}
  int run(int report_fd) override {
    if (::fork() == 0) {
      ::close(hold_[1]);
      char byte;
      while (::read(hold_[0], &byte, 1) > 0) {
      }
      std::_Exit(0);
    }
    (void)!::write(report_fd, "done", 4);
    return 3;
  }

 private:
  int hold_[2];
};

struct Heard : PoolListener {
  void heard(std::size_t, std::string_view bytes) override { said += bytes; }
  void ended(std::size_t job, int wait_status) override { ends.push_back({job, wait_status}); }
  std::string said;
  std::vector<std::pair<std::size_t, int>> ends;
};

TEST(ProcessPool, AChildWhosePipeOutlivesItIsHeardToEnd) {
  int hold[2];
  ASSERT_EQ(::pipe(hold), 0);
  ChildLeavingItsPipeOpen work(hold);
  Heard heard;
  {
    ProcessPool pool;
    ASSERT_TRUE(pool.start(7, work));
    while (pool.running() > 0) pool.wait(heard, std::chrono::milliseconds(20));
  }
  ::close(hold[1]);  // the child's own process goes too
  ::close(hold[0]);
  EXPECT_EQ(heard.said, "done");
  ASSERT_EQ(heard.ends.size(), 1u);
  EXPECT_EQ(heard.ends[0].first, 7u);
  EXPECT_TRUE(WIFEXITED(heard.ends[0].second));
  EXPECT_EQ(WEXITSTATUS(heard.ends[0].second), 3);
}

}  // namespace
}  // namespace vrk
