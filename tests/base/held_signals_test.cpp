// A termination signal that comes while a file is being made under a name
// only its making gives waits until the name is noted; two removals of the
// noted files at once (a handler on each of two threads) both end with the
// files and their directory gone.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/critical_error.h"
#include "tests/support/scratch_dir.h"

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

// Whichever of two removals at once returns first, the noted files and the
// directory that holds them are gone by then: the second one never finds
// the directory still full because the first is at it.
TEST(RemoveUnfinishedFiles, TwoAtOnceEachReturnWithEverythingGone) {
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    test::ScratchDir dir;
    const std::filesystem::path scratch = dir.path() / "scratch";
    std::filesystem::create_directory(scratch);
    for (int place = 0; place < kUnfinishedFilePlaces; ++place) {
      const std::string name = (scratch / ("isol" + std::to_string(place) + ".tmp")).string();
      std::ofstream(name) << "x";
      note_unfinished_file(place, name.c_str());
    }
    note_unfinished_directory(scratch.c_str());
    std::atomic<int> ready{0};
    std::atomic<int> found_left{0};
    auto remove = [&] {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      remove_unfinished_files();
      if (std::filesystem::exists(scratch)) found_left.fetch_add(1);
    };
    std::thread a(remove), b(remove);
    a.join();
    b.join();
    EXPECT_EQ(found_left.load(), 0);
  }
}

}  // namespace
}  // namespace vrk
