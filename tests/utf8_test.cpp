// The window's legacy name: its title in Latin-1.
#include <gtest/gtest.h>

#include <string>

#include "utf8.h"

namespace {

TEST(Utf8, ATitleInLatin1KeepsWhatLatin1HasAndMarksTheRest) {
  struct Case {
    const char* utf8;
    const char* latin1;
  };
  const Case cases[] = {
      {"Cardiolux", "Cardiolux"},
      {"ning\xc3\xban \xc2\xbfSeguro?", "ning\xfan \xbfSeguro?"},
      {"\xe2\x82\xac 5", "? 5"},             // the euro sign is not in Latin-1
      {"\xf0\x9f\x98\x80", "?"},              // nor is anything past the first plane
      {"a\xff" "b", "a\xff" "b"},             // a malformed byte comes through as itself
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8::to_latin1(c.utf8), c.latin1) << c.utf8;
}

}  // namespace
