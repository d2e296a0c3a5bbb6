// A termination signal that comes while a file is being made under a name
// only its making gives waits until the name is noted.
#include <gtest/gtest.h>

#include <signal.h>

#include <csignal>

#include "base/critical_error.h"

namespace vrk {
namespace {

volatile std::sig_atomic_t heard = 0;
void hear(int sig) { heard = sig; }

TEST(HeldTerminationSignals, ASignalMeanwhileComesAtTheEnd) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sig);
    struct sigaction sa {}, before {};
    sa.sa_handler = hear;
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(sigaction(sig, &sa, &before), 0);
    heard = 0;
    {
      HeldTerminationSignals held;
      raise(sig);
      EXPECT_EQ(heard, 0);
    }
    EXPECT_EQ(heard, sig);
    // The mask is what it was before: the next signal comes at once.
    heard = 0;
    raise(sig);
    EXPECT_EQ(heard, sig);
    sigaction(sig, &before, nullptr);
  }
}

}  // namespace
}  // namespace vrk
