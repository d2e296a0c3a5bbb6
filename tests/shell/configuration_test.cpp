#include "shell/configuration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/faulty_file_system.h"
#include "tests/support/open_mode_recorder.h"
#include "tests/support/scratch_dir.h"

namespace vrk::test {
namespace {

// Pads with zeros and cuts at 24: the 30-byte file of sevens is expected as 24 sevens, and {0, 5,
// 6} as those three and 21 zeros.
std::array<std::uint8_t, 24> bytes_of(std::vector<unsigned char> v) {
  std::array<std::uint8_t, 24> out{};
  for (std::size_t i = 0; i < v.size() && i < out.size(); ++i) out[i] = v[i];
  return out;
}

TEST(Configuration, ReadsUpToTwentyFourBytesAndLeavesTheRestZero) {
  struct Case {
    const char* what;
    bool present;
    std::vector<unsigned char> content;
    bool sound;
  };
  std::vector<unsigned char> long_file(30, 7);
  const Case cases[] = {
      {"no file", false, {}, false},
      {"empty file", true, {}, false},
      {"sound on", true, {1}, true},
      {"sound byte 0, other bytes kept", true, {0, 5, 6}, false},
      {"any nonzero first byte", true, {0x80, 0, 9}, true},
      {"longer file", true, long_file, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    if (c.present) dir.write("config.vrk", c.content);
    PosixFileSystem files;
    Configuration config;
    // The nines expose bytes that the reader fails to clear: with no file, all 24 must come back
    // as 0.
    config.bytes.fill(9);  // what an earlier reading left
    read_configuration(files, dir.path().string(), config);
    EXPECT_EQ(config.sound_on(), c.sound);
    EXPECT_EQ(config.bytes, bytes_of(c.content));
  }
}

TEST(Configuration, OpenedForReadingOnlyAndClosed) {
  ScratchDir dir;
  dir.write("config.vrk", {1, 2});
  PosixFileSystem posix;
  FaultyFileSystem faulty(posix);
  OpenModeRecorder files(faulty);
  Configuration config;
  // The directory ends in a slash here and in no other call; the name opened must still equal
  // dir.file's.
  read_configuration(files, dir.path().string() + "/", config);
  ASSERT_EQ(files.opens.size(), 1u);
  EXPECT_EQ(files.opens[0].first, dir.file("config.vrk"));
  EXPECT_EQ(files.opens[0].second, OpenMode::read);
  EXPECT_EQ(faulty.open_handles(), 0u);
  EXPECT_TRUE(config.sound_on());
}

TEST(Configuration, FileThatCannotBeReadLeavesTheProgramSilent) {
  ScratchDir dir;
  dir.write("config.vrk", {1, 2, 3});
  PosixFileSystem posix;
  FaultyFileSystem faulty(posix);
  // The open succeeds and the first read fails, so the handle must still be closed and none of 1,
  // 2, 3 may remain.
  faulty.fail_call(FileOp::read, 1);
  Configuration config;
  read_configuration(faulty, dir.path().string(), config);
  EXPECT_EQ(config.bytes, bytes_of({}));
  EXPECT_EQ(faulty.open_handles(), 0u);

  // A directory of that name is no configuration file either.
  ScratchDir other;
  std::filesystem::create_directory(other.path() / "config.vrk");
  read_configuration(posix, other.path().string(), config);
  EXPECT_FALSE(config.sound_on());
}

// The configuration shipped beside the program keeps the sound off; the
// README says how to turn it on.
TEST(Configuration, ShippedFileKeepsTheSoundOff) {
  const char* bin = std::getenv("VRK_BIN_DIR");
  const char* source = std::getenv("VRK_SOURCE_DIR");
  ASSERT_NE(bin, nullptr);
  ASSERT_NE(source, nullptr);
  PosixFileSystem files;
  for (const std::string& directory : {std::string(bin), std::string(source) + "/shell"}) {
    ASSERT_TRUE(std::filesystem::exists(directory + "/config.vrk")) << directory;
    Configuration c;
    c.bytes[0] = 1;
    read_configuration(files, directory, c);
    EXPECT_FALSE(c.sound_on()) << directory;
    EXPECT_EQ(std::filesystem::file_size(directory + "/config.vrk"), Configuration::kSize) << directory;
  }
}

}  // namespace
}  // namespace vrk::test
