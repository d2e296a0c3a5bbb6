// A help file through init_help and show_help: every topic the index names
// (and a few it does not) paged through with the paging keys.  The viewer
// reads only within the file and gives the screen back as it found it.

#include <cstddef>
#include <cstdint>
#include <set>

#include "fuzz/fuzz_support.h"
#include "screen/help_viewer.h"
#include "screen/scripted_console.h"
#include "tests/support/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vrk::test::MemoryFileSystem files;
  files.add_directory("/prog");
  files.put("/prog/vrkacad.hlp", data, size);
  vrk::ScriptedConsole console;
  vrk::Screen screen(console);
  vrk::HelpState help;
  vrk::init_help(screen, help, files, "/prog", "vrkacad");

  std::set<int> topics{0, 1, 2, 9, 160, -1, 32767};
  for (const vrk::HelpIndexEntry& e : help.index) topics.insert(e.topic);
  if (topics.size() > 40) topics.erase(std::next(topics.begin(), 40), topics.end());
  for (int topic : topics) {
    vrk::set_help_topic(screen, topic);
    const vrk::CellArray before = screen.cells;
    console.keys = {vrk::kKeyPgDn, vrk::kKeyPgDn, vrk::kKeyDown, vrk::kKeyPgUp, vrk::kKeyUp,
                    vrk::kKeyEnter, vrk::kKeyDown, vrk::kKeyEsc};
    console.fallback_reads = 0;
    vrk::show_help(screen, help);
    VRK_FUZZ_CHECK(screen.cells == before);
    VRK_FUZZ_CHECK(screen.help_topic == topic);
  }
  vrk::close_help(help);
  VRK_FUZZ_CHECK(files.open_handles() == 0);
  return 0;
}
