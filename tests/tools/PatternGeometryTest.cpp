#include "tools/PatternGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Tools;

namespace {

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

void ExpectPoints(const std::vector<glm::vec3>& actual, const std::vector<glm::vec3>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectNear(actual[i], expected[i]);
  }
}

const float kRoot3 = std::sqrt(3.0f);

}  // namespace

TEST(PatternGeometry, OpenArcsEndOnTheirEndsAndWholeTurnsSpaceCopiesEvenly) {
  struct Case {
    int count;
    float radius;
    float arc;
    std::vector<glm::vec3> expected;
  };
  const Case cases[] = {
      {4, 2, 180, {{0, 2, 0}, {-kRoot3, 1, 0}, {-kRoot3, -1, 0}, {0, -2, 0}}},
      {3, 1, 90, {{0, 1, 0}, {-std::sqrt(0.5f), std::sqrt(0.5f), 0}, {-1, 0, 0}}},
      // A whole turn steps 360 / count: no copy lands on the first.
      {4, 1, 360, {{0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}}},
      {4, 1, -360, {{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}}},
      {4, 1, 360.0005f, {{0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}}},
      {2, 1, 360, {{0, 1, 0}, {0, -1, 0}}},
      // Just short of a whole turn is an open arc again.
      {3,
       1,
       359,
       {{0, 1, 0},
        {-std::sin(glm::radians(179.5f)), std::cos(glm::radians(179.5f)), 0},
        {-std::sin(glm::radians(359.0f)), std::cos(glm::radians(359.0f)), 0}}},
      // One point has no step to divide by; none gives nothing.
      {1, 3, 360, {{0, 3, 0}}},
      {0, 3, 360, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ExpectPoints(CirclePositions(c.count, c.radius, c.arc), c.expected);
  }
}

TEST(PatternGeometry, DiscRingsShrinkEvenlyWithHalvesRoundedToEven) {
  struct Case {
    int outer;
    float radius;
    int circles;
    std::vector<std::pair<int, float>> rings;
  };
  const Case cases[] = {
      {10, 10, 4, {{10, 10}, {8, 7.5f}, {6, 5}, {4, 2.5f}}},   // 2.5 goes to 2
      {14, 10, 4, {{14, 10}, {10, 7.5f}, {6, 5}, {2, 2.5f}}},  // 3.5 goes to 4
      {10, 6, 1, {{10, 6}}},
      // c = 2 (1.5 goes to 2) runs out of points after eight rings: no empty ring is kept.
      {15, 10, 10, {{15, 10}, {13, 9}, {11, 8}, {9, 7}, {7, 6}, {5, 5}, {3, 4}, {1, 3}}},
      {10, 6, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outer * 100 + c.circles);
    const auto rings = DiscRings(c.outer, c.radius, c.circles);
    ASSERT_EQ(rings.size(), c.rings.size());
    for (std::size_t k = 0; k < rings.size(); ++k) {
      EXPECT_EQ(rings[k].count, c.rings[k].first);
      EXPECT_FLOAT_EQ(rings[k].radius, c.rings[k].second);
    }
  }
}

TEST(PatternGeometry, SpiralGrowsByAngleStepOrByEqualChords) {
  const auto plain = SpiralPositions(10, 0.5f, 0.1f, 0.2f, false);
  ASSERT_EQ(plain.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const float r = 0.5f + 0.1f * i;
    ExpectNear(plain[i], {r * std::cos(0.2f * i), r * std::sin(0.2f * i), 0});
  }
  ExpectNear(plain[0], {0.5f, 0, 0});

  // Without growth the chord between neighbours is delta, and the first point is already turned.
  const auto constant = SpiralPositions(6, 1.0f, 0.0f, 0.5f, true);
  EXPECT_NEAR(std::atan2(constant[0].y, constant[0].x), 2 * std::asin(0.25f), 1e-5f);
  for (std::size_t i = 1; i < constant.size(); ++i) {
    EXPECT_NEAR(glm::length(constant[i] - constant[i - 1]), 0.5f, 1e-5f);
  }
  // A chord wider than the circle has no arcsine: half turns rather than NaN.
  for (const glm::vec3& p : SpiralPositions(3, 0.1f, 0.0f, 1.0f, true)) {
    EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y));
  }
}

TEST(PatternGeometry, LinesRunFromTheOriginOverTheDistance) {
  ExpectPoints(LinePositions(3, {0, 0, 5}, 10), {{0, 0, 0}, {0, 0, 5}, {0, 0, 10}});
  ExpectPoints(LinePositions(2, {1e-6f, 0, 0}, 10), {{0, 0, 0}, {0, 0, 0}});
  ExpectPoints(LinePositions(1, {1, 0, 0}, 10), {{0, 0, 0}});
}

TEST(PatternGeometry, GridsAreCentredWithWidthIndexOutermost) {
  ExpectPoints(SquarePositions(4, 2, 2, 3),
               {{-2, -1, 0}, {-2, 0, 0}, {-2, 1, 0}, {2, -1, 0}, {2, 0, 0}, {2, 1, 0}});
  const auto cube = CubePositions({2, 4, 6}, {2, 2, 2});
  ExpectPoints(cube, {{-1, -2, -3},
                      {-1, -2, 3},
                      {-1, 2, -3},
                      {-1, 2, 3},
                      {1, -2, -3},
                      {1, -2, 3},
                      {1, 2, -3},
                      {1, 2, 3}});
  ExpectPoints(CubePositions({2, 2, 2}, {1, 1, 1}), {{0, 0, 0}});
  EXPECT_TRUE(CubePositions({2, 2, 2}, {3, 0, 3}).empty());
}

TEST(PatternGeometry, GroundPlaneTipsTheUprightPatternForward) {
  // Upright up becomes forward; depth (there is none in a flat pattern) would point down.
  ExpectNear(OnPlane({1, 2, 0}, PatternPlane::Ground), {1, 0, 2});
  ExpectNear(OnPlane({0, 0, 3}, PatternPlane::Ground), {0, -3, 0});
  ExpectNear(OnPlane({1, 2, 3}, PatternPlane::Upright), {1, 2, 3});
  // A circle on the ground keeps its radius and lies flat.
  for (const glm::vec3& p : CirclePositions(6, 2, 360)) {
    const glm::vec3 ground = OnPlane(p, PatternPlane::Ground);
    EXPECT_NEAR(ground.y, 0, 1e-6f);
    EXPECT_NEAR(glm::length(ground), 2, 1e-5f);
  }
}
