/*
 * Spawns copies of a template in geometric arrangements and can undo them one at a time.
 * CreatePattern picks a builder, which makes a parent object through SpawnParent, gets local
 * positions from the geometry functions and passes each to SpawnTemplate. SpawnParent also records
 * the parent in _patterns, a stack that RemoveLastPattern takes from the end. A disc is made of
 * circles, so its builder rewrites the end of that stack to leave a single entry.
 */
#include "tools/ObjectSpawnerEditorTool.h"

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "tools/PatternGeometry.h"

namespace Tools {

// Returns null for a value outside the enumeration, so a caller with an unchecked value must test
// the result before making a string of it.
const char* PatternName(Pattern pattern) {
  switch (pattern) {
    case Pattern::Line:
      return "Line";
    case Pattern::Square:
      return "Square";
    case Pattern::Circle:
      return "Circle";
    case Pattern::Disc:
      return "Disc";
    case Pattern::Spiral:
      return "Spiral";
    case Pattern::Cube:
      return "Cube";
  }
  return nullptr;
}

std::string GridPointName(int widthIndex, int heightIndex) {
  return "Point_" + std::to_string(widthIndex) + "_" + std::to_string(heightIndex);
}

void ObjectSpawnerEditorTool::RegisterFields(engine::TypeBuilder<ObjectSpawnerEditorTool>& t) {
  using T = ObjectSpawnerEditorTool;
  t.Field("builderPattern", &T::builderPattern)
      .Field("patternCenter", &T::patternCenter)
      .Field("spawnScaleFactor", &T::spawnScaleFactor)
      .Field("Template", &T::Template)
      .Field("numberOfBallsLine", &T::numberOfBallsLine)
      .Field("lineDirection", &T::lineDirection)
      .Field("lineDistance", &T::lineDistance)
      .Field("numberOfBallsCircle", &T::numberOfBallsCircle)
      .Field("radiusCircle", &T::radiusCircle)
      .Field("arcAngleCircle", &T::arcAngleCircle)
      .Field("numberOfBallsOfOuterCircle", &T::numberOfBallsOfOuterCircle)
      .Field("radiusDisc", &T::radiusDisc)
      .Field("arcAngleDisc", &T::arcAngleDisc)
      .Field("numberOfCircles", &T::numberOfCircles)
      .Field("widthSquare", &T::widthSquare)
      .Field("heightSquare", &T::heightSquare)
      .Field("numberOfWidthBallSquare", &T::numberOfWidthBallSquare)
      .Field("numberOfHeightBallSquare", &T::numberOfHeightBallSquare)
      .Field("numberOfBallsSpiral", &T::numberOfBallsSpiral)
      .Field("startRadius", &T::startRadius)
      .Field("growFactor", &T::growFactor)
      .Field("delta", &T::delta)
      .Field("constantDistanceBetweenNodes", &T::constantDistanceBetweenNodes)
      .Field("widthCube", &T::widthCube)
      .Field("heightCube", &T::heightCube)
      .Field("depthCube", &T::depthCube)
      .Field("numberOfWidthBallCube", &T::numberOfWidthBallCube)
      .Field("numberOfHeightBallCube", &T::numberOfHeightBallCube)
      .Field("numberOfDepthBallCube", &T::numberOfDepthBallCube);
}

void ObjectSpawnerEditorTool::CreatePattern() {
  switch (builderPattern) {
    case Pattern::Line:
      CreateLinePattern();
      return;
    case Pattern::Square:
      CreateBoxPatter();
      return;
    case Pattern::Circle:
      CreateCirclePattern(numberOfBallsCircle, radiusCircle, arcAngleCircle);
      return;
    case Pattern::Disc:
      CreateDiscPattern();
      return;
    case Pattern::Spiral:
      CreateSpiralPattern();
      return;
    case Pattern::Cube:
      CreateCubePattern();
      return;
  }
  // A value read from a file may lie outside the enumeration.
  engine::Log::Error("ObjectSpawnerEditorTool: unknown pattern " +
                     std::to_string(static_cast<int>(builderPattern)));
}

engine::SceneObject& ObjectSpawnerEditorTool::SpawnParent(const std::string& name) {
  engine::SceneObject& parent = world().CreateObject(name + kPatternParentSuffix, &transform());
  // patternCenter is in the spawner's local space and is converted to a world position here. The
  // parent also takes the spawner's rotation, so the pattern turns with it.
  parent.transform().SetPositionAndRotation(transform().TransformPoint(patternCenter),
                                            transform().rotation());
  // Recorded before any copy is made, so even a pattern that stays empty takes up one undo step.
  _patterns.emplace_back(&parent);
  return parent;
}

engine::SceneObject* ObjectSpawnerEditorTool::SpawnTemplate(const glm::vec3& localPos,
                                                            engine::Transform& parent) {
  // Checked for each copy: with no Template every point logs an error, and the parent stays
  // without copies.
  if (Template == nullptr) {
    engine::Log::Error("ObjectSpawnerEditorTool: no Template to copy");
    return nullptr;
  }
  engine::SceneObject* copy = Template->Instantiate(world(), &parent, localPos);
  if (copy != nullptr) {
    // Multiplies the scale the copy already has: a template scale of 2 with a factor of 0.5 gives
    // 1.
    copy->transform().SetLocalScale(copy->transform().localScale() * spawnScaleFactor);
  }
  return copy;
}

void ObjectSpawnerEditorTool::CreateLinePattern() {
  engine::SceneObject& parent = SpawnParent(PatternName(Pattern::Line));
  for (const glm::vec3& p : LinePositions(numberOfBallsLine, lineDirection, lineDistance)) {
    SpawnTemplate(p, parent.transform());
  }
}

void ObjectSpawnerEditorTool::CreateBoxPatter() {
  engine::SceneObject& parent = SpawnParent(PatternName(Pattern::Square));
  const auto points =
      SquarePositions(widthSquare, heightSquare, numberOfWidthBallSquare, numberOfHeightBallSquare);
  // `points` must hold width times height entries with the height index running fastest. In a 2 by
  // 3 grid, i = 1 and j = 0 takes points[3]. The index advances even if a copy fails, so later
  // names still match their points.
  std::size_t n = 0;
  for (int i = 0; i < numberOfWidthBallSquare; ++i) {
    for (int j = 0; j < numberOfHeightBallSquare; ++j) {
      if (engine::SceneObject* copy = SpawnTemplate(points[n++], parent.transform())) {
        copy->SetName(GridPointName(i, j));
      }
    }
  }
}

engine::Transform* ObjectSpawnerEditorTool::CreateCirclePattern() {
  return CreateCirclePattern(numberOfBallsCircle, radiusCircle, arcAngleCircle);
}

// The returned transform lets CreateDiscPattern collect the circles as rings. Each call also adds
// an entry to _patterns, which the disc has to remove again.
engine::Transform* ObjectSpawnerEditorTool::CreateCirclePattern(int ballCount, float r, float arc) {
  engine::SceneObject& parent = SpawnParent(PatternName(Pattern::Circle));
  for (const glm::vec3& p : CirclePositions(ballCount, r, arc)) {
    SpawnTemplate(p, parent.transform());
  }
  return &parent.transform();
}

void ObjectSpawnerEditorTool::CreateDiscPattern() {
  // No rings means a division by zero in the ring radius step: refuse rather than build NaNs.
  if (numberOfCircles < 1) {
    engine::Log::Error("ObjectSpawnerEditorTool: a disc needs numberOfCircles of 1 or more");
    return;
  }
  std::vector<engine::Transform*> rings;
  for (const DiscRing& ring : DiscRings(numberOfBallsOfOuterCircle, radiusDisc, numberOfCircles)) {
    rings.push_back(CreateCirclePattern(ring.count, ring.radius, arcAngleDisc));
  }
  // Spawned after the rings, so the last entries of _patterns are exactly the rings and this disc.
  // With 2 earlier patterns and 3 rings the stack holds 6; the resize cuts it to 2 and the disc is
  // added back as the third. Nothing else may be recorded in between.
  engine::SceneObject& disc = SpawnParent(PatternName(Pattern::Disc));
  for (engine::Transform* ring : rings)
    ring->SetParent(&disc.transform(), true);
  // The rings now belong to the disc: undoing removes the whole disc at once.
  _patterns.resize(_patterns.size() - rings.size() - 1);
  _patterns.emplace_back(&disc);
}

void ObjectSpawnerEditorTool::CreateSpiralPattern() {
  engine::SceneObject& parent = SpawnParent(PatternName(Pattern::Spiral));
  for (const glm::vec3& p : GetSpiralPositions())
    SpawnTemplate(p, parent.transform());
}

void ObjectSpawnerEditorTool::CreateCubePattern() {
  engine::SceneObject& parent = SpawnParent(PatternName(Pattern::Cube));
  const glm::ivec3 counts(numberOfWidthBallCube, numberOfHeightBallCube, numberOfDepthBallCube);
  const auto points = CubePositions({widthCube, heightCube, depthCube}, counts);
  // Depth runs fastest, then height, then width: with counts (2, 2, 3), the point i = 1, j = 0, k
  // = 2 is points[8].
  std::size_t n = 0;
  for (int i = 0; i < counts.x; ++i) {
    for (int j = 0; j < counts.y; ++j) {
      for (int k = 0; k < counts.z; ++k) {
        if (engine::SceneObject* copy = SpawnTemplate(points[n++], parent.transform())) {
          // The name leaves out the depth index, so copies that differ only in depth share one
          // name and cannot be told apart by it.
          copy->SetName(GridPointName(i, j));
        }
      }
    }
  }
}

std::vector<glm::vec3> ObjectSpawnerEditorTool::GetSpiralPositions() const {
  return SpiralPositions(numberOfBallsSpiral, startRadius, growFactor, delta,
                         constantDistanceBetweenNodes);
}

void ObjectSpawnerEditorTool::RemoveLastPattern() {
  while (!_patterns.empty()) {
    // Copied before the pop, which destroys the stored entry.
    engine::Ref<engine::SceneObject> last = _patterns.back();
    _patterns.pop_back();
    // Entries whose object is gone or already being destroyed are dropped and the loop goes on, so
    // one call removes one live pattern if there is one.
    if (last && !last->isDestroying()) {
      world().Destroy(*last);
      return;
    }
  }
}

}  // namespace Tools
