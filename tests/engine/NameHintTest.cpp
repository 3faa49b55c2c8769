#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/NameHint.h"

namespace {

TEST(NameHint, SuggestsTheNameAKeyboardSlipCameFrom) {
  const std::vector<std::string> fields = {"health",      "speed",         "popped",
                                           "label",       "balloonHealth", "balloonBase",
                                           "upgradeType", "upgradeAmount"};
  struct Case {
    const char* typed;
    const char* meant;  // "" for no suggestion
  };
  const Case cases[] = {
      {"helth", "health"},                // a letter left out
      {"heatlh", "health"},               // two letters swapped
      {"Health", "health"},               // case alone
      {"ballonHealth", "balloonHealth"},  // long names allow more slips
      {"baloonBse", "balloonBase"},
      {"upgradeAmmount", "upgradeAmount"},
      {"hp", ""},      // short names: nothing is one slip away
      {"colour", ""},  // a different word
      {"speed", ""},   // the name itself is not a suggestion
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(engine::ClosestName(c.typed, fields), c.meant);
  }
  EXPECT_EQ(engine::DidYouMean("sped", fields), "; did you mean 'speed'?");
  EXPECT_EQ(engine::DidYouMean("sped", {}), "");
}

TEST(NameHint, DistanceCountsEachEditOnce) {
  EXPECT_EQ(engine::NameDistance("", "abc"), 3u);
  EXPECT_EQ(engine::NameDistance("kitten", "sitting"), 3u);
  EXPECT_EQ(engine::NameDistance("ab", "ba"), 1u);
  EXPECT_EQ(engine::NameDistance("DoorScript", "doorscript"), 0u);
}

}  // namespace
