#pragma once
// HollowBox: an open box of four walls, with an optional floor and ceiling, built from cube
// objects while a level is edited. The inside is width × depth × height, standing on the origin.
#include <vector>

#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class SceneObject;
}

namespace Tools {

class HollowBox : public engine::Component {
 public:
  float width = 1.0f;
  float depth = 1.0f;
  float height = 1.0f;
  float wallDepth = 0.2f;
  /// The generated parts (objects: a transform cannot be referred to on its own).
  std::vector<engine::Ref<engine::SceneObject>> walls;
  engine::Ref<engine::SceneObject> ground;
  engine::Ref<engine::SceneObject> ceil;
  bool createGround = false;
  bool createCeil = false;

  static void RegisterFields(engine::TypeBuilder<HollowBox>& t);

  /// After the designer edits the values: creates the wanted floor and ceiling, then updates
  /// the walls. Does nothing while the game is playing.
  void OnValidate();
  /// Four new wall cubes as children (the old ones, if any, are left alone).
  void CreateWalls();
  void CreateGroundObject();
  void CreateCeilObject();
  /// Recreates missing walls, then places walls, floor and ceiling for the current sizes.
  void UpdateWalls();

 private:
  engine::SceneObject& CreateCube(const char* name);
};

}  // namespace Tools
