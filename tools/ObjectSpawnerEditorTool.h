#pragma once
// ObjectSpawnerEditorTool: lays copies of a template out in a pattern (line, square, circle arc,
// disc of rings, spiral, cube) under a new parent object; every call adds one more pattern.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace Tools {

enum class Pattern : std::int32_t {
  Line = 0,
  Square = 1,
  Circle = 2,
  Disc = 3,
  Spiral = 4,
  Cube = 5
};

/// What SpawnParent appends to a pattern's name: a circle's parent is "Circle Pattern".
inline constexpr const char* kPatternParentSuffix = " Pattern";
/// The name of a pattern's kind as its parent carries it ("Circle"); nullptr outside the kinds.
const char* PatternName(Pattern pattern);
/// A grid copy's name from its width and height indices: "Point_3_0".
std::string GridPointName(int widthIndex, int heightIndex);

class ObjectSpawnerEditorTool : public engine::Component {
 public:
  Pattern builderPattern = Pattern::Line;
  /// In the tool object's own coordinates.
  glm::vec3 patternCenter{0.0f};
  /// Multiplies each copy's scale.
  float spawnScaleFactor = 1.0f;
  const engine::ObjectTemplate* Template = nullptr;

  int numberOfBallsLine = 10;
  glm::vec3 lineDirection{1.0f, 0.0f, 0.0f};
  float lineDistance = 10.0f;

  int numberOfBallsCircle = 10;
  float radiusCircle = 10.0f;
  float arcAngleCircle = 360.0f;

  int numberOfBallsOfOuterCircle = 10;
  float radiusDisc = 10.0f;
  float arcAngleDisc = 360.0f;
  int numberOfCircles = 0;

  float widthSquare = 10.0f;
  float heightSquare = 10.0f;
  int numberOfWidthBallSquare = 10;
  int numberOfHeightBallSquare = 10;

  int numberOfBallsSpiral = 10;
  float startRadius = 0.5f;
  float growFactor = 0.1f;
  float delta = 0.2f;
  bool constantDistanceBetweenNodes = false;

  float widthCube = 10.0f;
  float heightCube = 10.0f;
  float depthCube = 10.0f;
  int numberOfWidthBallCube = 10;
  int numberOfHeightBallCube = 10;
  int numberOfDepthBallCube = 10;

  static void RegisterFields(engine::TypeBuilder<ObjectSpawnerEditorTool>& t);

  /// Builds one pattern of the kind `builderPattern`.
  void CreatePattern();
  void CreateLinePattern();
  void CreateBoxPatter();
  /// A circle from the three circle fields.
  engine::Transform* CreateCirclePattern();
  /// `ballCount` copies on an arc of `arc` degrees at radius `r`; the new parent's transform.
  engine::Transform* CreateCirclePattern(int ballCount, float r, float arc);
  void CreateDiscPattern();
  void CreateSpiralPattern();
  void CreateCubePattern();

  /// A new empty child named `name` + " Pattern", at `patternCenter` with the tool's rotation.
  engine::SceneObject& SpawnParent(const std::string& name);
  /// One copy of `Template` at `localPos` under `parent`, its scale times `spawnScaleFactor`;
  /// nullptr (with an error line) without a template.
  engine::SceneObject* SpawnTemplate(const glm::vec3& localPos, engine::Transform& parent);
  std::vector<glm::vec3> GetSpiralPositions() const;
  /// Destroys the most recent pattern still present (at the end of the frame); none: nothing.
  void RemoveLastPattern();

 private:
  std::vector<engine::Ref<engine::SceneObject>> _patterns;
};

}  // namespace Tools
