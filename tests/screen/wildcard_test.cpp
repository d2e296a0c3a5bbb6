#include "screen/wildcard.h"

#include <gtest/gtest.h>

namespace vrk {
namespace {

TEST(WildcardMatch, DosRulesWithoutRegardToCase) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.kr*", "MAP1.KRG", true},
      {"*.kr*", "map1.krg", true},
      {"*.kr*", "Map1.KrP", true},
      {"*.kr*", "A.KR", true},      // "*" may stand for nothing
      {"*.kr*", "MAP1.DXF", false},
      {"*.kr*", "KRG", false},      // no extension at all
      {"*.kr*", "MAP.X.KRG", true},  // the extension follows the last "."
      {"*.kr*", "MAP.KRG.BAK", false},
      {"*.*", "README", true},
      {"*.*", "A.B", true},
      {"*", "README", true},
      {"*", "A.B", false},  // a mask without "." finds names without extension
      {"A?.K??", "AB.KRG", true},
      {"A?.K??", "A.KR", true},  // trailing "?" may match nothing
      {"A?.K??", "ABC.KRG", false},
      {"?B.TXT", "B.TXT", false},  // a leading "?" needs a character
      {"M*1.KRG", "MAP1.KRG", true},
      {"M*1.KRG", "MAP2.KRG", false},
      {"MAP1.KRG", "map1.krg", true},
      {"MAP1.KRG", "MAP1.KRGX", false},
      {"*.", "README", true},
      {"*.", "A.B", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wildcard_match(c.mask, c.name), c.match) << c.mask << " against " << c.name;
  }
}

}  // namespace
}  // namespace vrk
