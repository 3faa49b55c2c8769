#pragma once
// The point layouts of the object spawner, as plain functions so command-line tools can reuse
// them. Every point is a local position under the pattern's parent.
#include <vector>

#include <glm/glm.hpp>

namespace Tools {

/// `count` points from the origin along `direction` (normalised; 1e-5 or shorter counts as zero),
/// evenly spaced with the first at 0 and the last at `distance`.
std::vector<glm::vec3> LinePositions(int count, glm::vec3 direction, float distance);

/// A widthCount × heightCount grid on the x-y plane, centred, spanning width by height, ends
/// included; width index outer, height index inner.
std::vector<glm::vec3> SquarePositions(float width, float height, int widthCount, int heightCount);

/// An arc within this many degrees of a whole turn counts as a whole turn.
inline constexpr float kFullTurnEpsilonDegrees = 1e-3f;

/// Point i at distance `radius`, the up axis turned about the forward axis by i × arc / (count − 1)
/// degrees, so the first and last points sit on the arc's ends; a whole turn (±360°) steps
/// arc / count instead, so the last point does not land on the first.
std::vector<glm::vec3> CirclePositions(int count, float radius, float arcDegrees);

struct DiscRing {
  int count = 0;
  float radius = 0.0f;
};
/// The rings of a disc from the outside in; empty when `circles` is below 1. Inner rings that
/// would hold no point are left out.
std::vector<DiscRing> DiscRings(int outerCount, float radius, int circles);

/// The spiral of `count` points growing from `startRadius` by `growFactor` per point.
std::vector<glm::vec3> SpiralPositions(int count, float startRadius, float growFactor, float delta,
                                       bool constantDistance);

/// A w × h × d grid, centred, spanning width, height and depth, ends included; width index
/// outermost, then height, then depth.
std::vector<glm::vec3> CubePositions(glm::vec3 size, glm::ivec3 counts);

/// The plane a flat pattern (square, circle, disc, spiral) stands in.
enum class PatternPlane {
  Upright,  // the x-y plane, facing the track
  Ground    // the x-z plane: the upright pattern tipped over, its up axis now forward
};
/// `point`, laid out on the upright plane, moved onto `plane`.
glm::vec3 OnPlane(glm::vec3 point, PatternPlane plane);

}  // namespace Tools
