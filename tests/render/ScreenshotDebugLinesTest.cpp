// The debug shapes as the lines the app hands the renderer.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "app/DebugLines.h"

namespace {

using Line = engine::render::GlesRenderer::Line;
using Shape = Tools::DebugDraw::Shape;

TEST(DebugLinesTest, ABoxIsItsTwelveEdgesTurnedAboutItsCentre) {
  Shape box;
  box.kind = Tools::DebugDraw::Kind::Box;
  box.a = {1.0f, 2.0f, 3.0f};
  box.b = {2.0f, 4.0f, 6.0f};
  box.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  box.color = {1, 0, 0, 1};
  std::vector<Line> lines;
  app::AppendDebugLines({&box, 1}, lines);
  ASSERT_EQ(lines.size(), 12u);

  // Four edges along each of the box's sizes, each corner in three edges.
  std::vector<float> lengths;
  for (const Line& l : lines) {
    lengths.push_back(glm::length(l.b - l.a));
    EXPECT_EQ(l.color, box.color);
  }
  std::sort(lengths.begin(), lengths.end());
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(lengths[i], 2.0f, 1e-4f);
    EXPECT_NEAR(lengths[4 + i], 4.0f, 1e-4f);
    EXPECT_NEAR(lengths[8 + i], 6.0f, 1e-4f);
  }
  // Turned a quarter about y: the 6-long edges now run along x, and every corner stays within
  // the turned extents around the centre.
  for (const Line& l : lines) {
    for (const glm::vec3& p : {l.a, l.b}) {
      const glm::vec3 d = glm::abs(p - box.a);
      EXPECT_NEAR(d.x, 3.0f, 1e-4f);
      EXPECT_NEAR(d.y, 2.0f, 1e-4f);
      EXPECT_NEAR(d.z, 1.0f, 1e-4f);
    }
  }
}

TEST(DebugLinesTest, ASphereIsThreeClosedCirclesOnItsSurface) {
  Shape sphere;
  sphere.kind = Tools::DebugDraw::Kind::Sphere;
  sphere.a = {0.0f, 1.0f, 0.0f};
  sphere.b = {2.5f, 0.0f, 0.0f};
  Shape line;
  line.a = {0, 0, 0};
  line.b = {0, 0, 1};
  const Shape shapes[] = {line, sphere};
  std::vector<Line> lines;
  app::AppendDebugLines(shapes, lines);
  ASSERT_EQ(lines.size(), 1u + 3u * app::kDebugSphereSegments);
  EXPECT_EQ(lines[0].a, line.a);
  EXPECT_EQ(lines[0].b, line.b);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_NEAR(glm::length(lines[i].a - sphere.a), 2.5f, 1e-4f);
    EXPECT_NEAR(glm::length(lines[i].b - sphere.a), 2.5f, 1e-4f);
  }
  // Each circle ends where it began.
  for (int c = 0; c < 3; ++c) {
    const Line& first = lines[1 + c * app::kDebugSphereSegments];
    const Line& last = lines[(c + 1) * app::kDebugSphereSegments];
    EXPECT_LT(glm::length(first.a - last.b), 1e-4f);
  }
}

}  // namespace
