/*
 * Compares names with letter case set aside, in Latin and in UTF-8 Cyrillic, and looks files up by
 * such names in an in-memory file system. Expected results stand in tables, one row a call. A
 * lookup answers in two ways at once: the status tells whether the directory could be listed, and
 * the found name tells whether a file matched.
 */
#include "base/file_name_case.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/faulty_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/status_printer.h"

namespace vrk::test {
namespace {

TEST(FileNameCase, LettersOfEitherCaseAndNothingElse) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"walker.mdl", "WALKER.MDL", true},
      {"Map1.Krg", "mAP1.kRG", true},
      {"карта.krg", "КАРТА.KRG", true},
      {"ёжик", "ЁЖИК", true},          // the letters after я: ѐ-џ and Ѐ-Џ
      {"Ўїє", "ўЇЄ", true},
      {"a_b-1.x", "A_B-1.X", true},
      {"a.b", "a.c", false},
      {"ab", "abc", false},
      {"[", "{", false},               // 0x5B and 0x7B differ by 0x20 too, but are no letters
      {"\xD0\xB0", "\xD0", false},
      {"\xD0", "\xD1", false},         // stray bytes are compared as they are
      {"\xD0" "a", "\xD0" "A", true},
  };
  for (const auto& c : cases) EXPECT_EQ(same_name_any_case(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(FileNameCase, ExactNameFirstThenTheFirstOrOnlyOtherCase) {
  MemoryFileSystem files;
  // Model.trd and model.TRD differ in case alone. 'M' (0x4D) sorts before 'm' (0x6D), so a wanted
  // model.trd, which neither of them is exactly, gives Model.trd under first.
  for (const char* n : {"Model.trd", "model.TRD", "MODEL.APR", "sub/x.mdl", "КАРТА.MDL"}) files.put(n, {1});
  const struct {
    const char* wanted;
    AnyCaseMatches matches;
    const char* found;
  } cases[] = {
      {"model.trd", AnyCaseMatches::first, "Model.trd"},  // first by name
      {"model.trd", AnyCaseMatches::only, ""},            // two candidates
      {"model.TRD", AnyCaseMatches::only, "model.TRD"},   // one of them exactly
      {"model.apr", AnyCaseMatches::only, "MODEL.APR"},
      {"sub/X.MDL", AnyCaseMatches::only, "sub/x.mdl"},   // in the directory named
      {"карта.mdl", AnyCaseMatches::only, "КАРТА.MDL"},
      {"model.vrg", AnyCaseMatches::first, ""},
      {"sub/", AnyCaseMatches::first, ""},
  };
  for (const auto& c : cases) {
    // The "?" shows a lookup that leaves the result untouched: a row without a match expects an
    // empty string.
    std::string found = "?";
    // No match, or two candidates under only, is still ok; a caller has to test the name for empty
    // as well as the status.
    EXPECT_EQ(find_file_any_case(files, c.wanted, found, c.matches), Status::ok) << c.wanted;
    EXPECT_EQ(found, c.found) << c.wanted;
  }
}

TEST(FileNameCase, DirectoryThatCannotBeListedIsAFailure) {
  MemoryFileSystem memory;
  memory.put("A.MDL", {1});
  std::string found = "?";
  EXPECT_EQ(find_file_any_case(memory, "none/A.MDL", found), Status::failed);
  FaultyFileSystem faulty(memory);
  // The directory exists and A.MDL would match, so the failure can come from nothing but the
  // listing.
  faulty.fail_call(FileOp::list, 1);
  EXPECT_EQ(find_file_any_case(faulty, "a.mdl", found), Status::failed);
  EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace vrk::test
