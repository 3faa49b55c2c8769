/*
 * Checks in one table that ResolveFontPath maps known names to the regular or bold face, and that
 * unknown names, even bold-sounding or wrongly cased ones, fall back to the regular face and are
 * flagged as unknown.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "engine/ui/TextLayout.h"

namespace engine {
namespace {

TEST(FontNames, BoldNamesGiveTheBoldFaceAndOthersTheRegularOne) {
  struct Case {
    std::string_view name;
    std::string_view path;
    bool known;
  };
  const Case cases[] = {
      {"", kDefaultFontPath, true},
      {"Arial.ttf", kDefaultFontPath, true},
      {"DejaVuSans.ttf", kDefaultFontPath, true},
      {"DejaVuSans-Bold.ttf", kBoldFontPath, true},
      {"DejaVu Sans Bold", kBoldFontPath, true},
      {"Arial Bold", kBoldFontPath, true},
      {"Arial-Bold.ttf", kBoldFontPath, true},
      {kBoldFontPath, kBoldFontPath, true},
      {"dejavusans-bold.ttf", kDefaultFontPath, false},
      {"Comic-Bold.ttf", kDefaultFontPath, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so a call that never writes the flag fails.
    bool known = !c.known;
    EXPECT_EQ(ResolveFontPath(c.name, &known), c.path) << c.name;
    EXPECT_EQ(known, c.known) << c.name;
  }
}

}  // namespace
}  // namespace engine
