#pragma once
// RotateAround: spins its object about a line through a pivot, or (useLimits) swings its yaw
// back and forth between limits.x and limits.y degrees. In a level it waits for the game to start
// (GameHold.h).
#include <glm/glm.hpp>

#include "camera/UpdateMethod.h"
#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace Helpers {

class RotateAround : public engine::Component {
 public:
  // Designer-set fields.
  Core::Enums::UpdateMethod _updateMethod = Core::Enums::UpdateMethod::Update;
  /// Degrees per second.
  float speed = 100.0f;
  glm::vec3 axis{0.0f, 0.0f, 1.0f};
  /// Empty at the first frame: the object itself.
  engine::Ref<engine::SceneObject> pivot;
  /// Whether `axis` is in world axes or the object's own.
  engine::Space space = engine::Space::Self;
  bool useLimits = false;
  /// Lower and upper yaw in degrees (swing mode).
  glm::vec2 limits{30.0f, 180.0f};

  static void RegisterFields(engine::TypeBuilder<RotateAround>& t);

  /// One rotation step of `deltaTime` seconds; nothing at speed 0 or while scaled to nothing (it
  /// then pauses until its transform changes).
  void UpdateRotation(float deltaTime);

  /// The current yaw of the swing, degrees.
  float angle() const { return _angle; }
  bool increasing() const { return _increasing; }

 protected:
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;

 private:
  float _angle = 0.0f;
  bool _increasing = true;
  glm::vec3 _realAxis{0.0f, 0.0f, 1.0f};
  bool _reportedZeroAxis = false;
  bool _released = false;
};

}  // namespace Helpers
