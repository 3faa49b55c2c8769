/*
 * Compares glm vectors axis by axis, either as a result for the test to assert on or as checks
 * that record their own failures.
 */
#pragma once
// Vectors compared within a tolerance, for the tests of positions and directions.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

namespace testsupport {

// The tolerance is inclusive and bounds each axis, not the distance: with 1, a point off by (1, 1,
// 1) passes although it is about 1.73 away. A NaN fails.
inline ::testing::AssertionResult Near(const glm::vec3& actual, const glm::vec3& expected,
                                       float tolerance) {
  if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec3(tolerance)))) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within "
         << tolerance << " of (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

inline void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace testsupport
