/*
 * Checks that NumberText writes floats, doubles and vectors in the fewest digits that still read
 * back as the same value.
 */
#include "engine/core/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace engine {
namespace {

TEST(NumberTextTest, WritesTheShortestTextThatReadsBackTheSame) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, "0"},
      {2.5f, "2.5"},
      {0.1f, "0.1"},
      {-3.0f, "-3"},
      {1.0166667f, "1.0166667"},
      {100000.0f, "100000"},
      {16777216.0f, "16777216"},
      {0.0001f, "0.0001"},
      {0.00001f, "1e-05"},
      {1e20f, "1e+20"},
      {NAN, "nan"},
      {INFINITY, "inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text);
    // NaN never equals itself, so the round trip is checked for finite values only.
    if (std::isfinite(c.value)) {
      EXPECT_EQ(std::stof(NumberText(c.value)), c.value) << c.text;
    }
  }
  // A double keeps its own precision: 0.1f widened to double would need many more digits.
  EXPECT_EQ(NumberText(0.1), "0.1");
  EXPECT_EQ(NumberText(-std::numeric_limits<double>::denorm_min()), "-5e-324");
  EXPECT_EQ(NumberText(glm::vec3(1, -0.5f, 0)), "(1, -0.5, 0)");
}

}  // namespace
}  // namespace engine
