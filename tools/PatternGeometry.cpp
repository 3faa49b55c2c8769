#include "tools/PatternGeometry.h"

#include <algorithm>
#include <cmath>

namespace Tools {
namespace {

// Evenly from -size/2 to size/2; a single point sits in the middle.
float Spread(int index, int count, float size) {
  if (count <= 1) return 0.0f;
  return -size * 0.5f + size * static_cast<float>(index) / static_cast<float>(count - 1);
}

}  // namespace

std::vector<glm::vec3> LinePositions(int count, glm::vec3 direction, float distance) {
  std::vector<glm::vec3> points;
  const float length = glm::length(direction);
  const glm::vec3 unit = length > 1e-5f ? direction / length : glm::vec3(0.0f);
  for (int i = 0; i < count; ++i) {
    const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
    points.push_back(unit * (distance * t));
  }
  return points;
}

std::vector<glm::vec3> SquarePositions(float width, float height, int widthCount, int heightCount) {
  std::vector<glm::vec3> points;
  for (int i = 0; i < widthCount; ++i) {
    for (int j = 0; j < heightCount; ++j) {
      points.emplace_back(Spread(i, widthCount, width), Spread(j, heightCount, height), 0.0f);
    }
  }
  return points;
}

std::vector<glm::vec3> CirclePositions(int count, float radius, float arcDegrees) {
  std::vector<glm::vec3> points;
  const bool wholeTurn = std::abs(std::abs(arcDegrees) - 360.0f) <= kFullTurnEpsilonDegrees;
  for (int i = 0; i < count; ++i) {
    // One point has no step to divide an open arc by; it sits on the up axis.
    float step = count > 1 ? arcDegrees / static_cast<float>(count - 1) : 0.0f;
    if (wholeTurn) step = arcDegrees / static_cast<float>(count);
    const float angle = glm::radians(step * static_cast<float>(i));
    points.emplace_back(-std::sin(angle) * radius, std::cos(angle) * radius, 0.0f);
  }
  return points;
}

std::vector<DiscRing> DiscRings(int outerCount, float radius, int circles) {
  std::vector<DiscRing> rings;
  if (circles < 1) return rings;
  const float a = radius / static_cast<float>(circles);
  // nearbyint under the default rounding mode sends halves to the even neighbour.
  const int c = radius != 0.0f ? static_cast<int>(std::nearbyint(a / radius * outerCount))
                               : static_cast<int>(std::nearbyint(float(outerCount) / circles));
  for (int k = 0; k < circles && outerCount - k * c > 0; ++k) {
    rings.push_back({outerCount - k * c, radius - a * static_cast<float>(k)});
  }
  return rings;
}

std::vector<glm::vec3> SpiralPositions(int count, float startRadius, float growFactor, float delta,
                                       bool constantDistance) {
  std::vector<glm::vec3> points;
  float r = startRadius;
  float accumulated = 0.0f;
  for (int i = 0; i < count; ++i) {
    float angle = delta * static_cast<float>(i);
    if (constantDistance) {
      // A chord longer than the diameter (or a radius of 0) has no arcsine: take half a turn.
      const float ratio = r > 0.0f ? delta / (2.0f * r) : 1.0f;
      accumulated += 2.0f * std::asin(std::clamp(ratio, -1.0f, 1.0f));
      angle = accumulated;
    }
    points.emplace_back(r * std::cos(angle), r * std::sin(angle), 0.0f);
    r += growFactor;
  }
  return points;
}

std::vector<glm::vec3> CubePositions(glm::vec3 size, glm::ivec3 counts) {
  std::vector<glm::vec3> points;
  for (int i = 0; i < counts.x; ++i) {
    for (int j = 0; j < counts.y; ++j) {
      for (int k = 0; k < counts.z; ++k) {
        points.emplace_back(Spread(i, counts.x, size.x), Spread(j, counts.y, size.y),
                            Spread(k, counts.z, size.z));
      }
    }
  }
  return points;
}

glm::vec3 OnPlane(glm::vec3 point, PatternPlane plane) {
  if (plane == PatternPlane::Upright) return point;
  // A quarter turn about +x: up becomes forward, forward becomes down.
  return {point.x, -point.z, point.y};
}

}  // namespace Tools
