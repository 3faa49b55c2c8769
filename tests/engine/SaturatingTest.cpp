/*
 * Checks that integer addition and multiplication clamp to INT_MIN or INT_MAX when the true result
 * does not fit.
 */
#include "engine/core/Saturating.h"

#include <gtest/gtest.h>

#include <climits>

namespace engine {
namespace {

TEST(SaturatingTest, SumsAndProductsStopAtTheEndsOfInt) {
  struct Case {
    int a, b, sum, product;
  };
  const Case cases[] = {
      {2, 3, 5, 6},
      {INT_MAX, 1, INT_MAX, INT_MAX},
      {INT_MIN, -1, INT_MIN, INT_MAX},
      {INT_MAX, INT_MIN, -1, INT_MIN},
      {-5, 4, -1, -20},
      {3, INT_MAX / 2, INT_MAX / 2 + 3, INT_MAX},
  };
  for (const Case& c : cases) {
    // Names the operands in a failure, since every case shares these two checks.
    SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
    EXPECT_EQ(SaturatingAdd(c.a, c.b), c.sum);
    EXPECT_EQ(SaturatingMultiply(c.a, c.b), c.product);
  }
}

}  // namespace
}  // namespace engine
