#pragma once
// TargetFollower: copies chosen world axes of a target's position, and its rotation, directly or
// smoothed, in the engine step that updateMethod names.
#include <glm/glm.hpp>

#include "camera/UpdateMethod.h"
#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace Helpers {

class TargetFollower : public engine::Component {
 public:
  // Designer-set fields.
  engine::Ref<engine::SceneObject> target;
  bool followPosition = false;
  /// Keep the world offset to the target taken at creation, per followed axis.
  bool preserveOffset = false;
  bool followPositionWithLerp = false;
  bool followPosX = true;
  bool followPosY = true;
  bool followPosZ = true;
  /// Share of the remaining distance closed per second (times the step, clamped to 0..1).
  float followPositionLerpSpeed = 0.0f;
  bool followRotation = false;
  bool followRotationWithLerp = false;
  float followRotationLerpSpeed = 0.0f;
  Core::Enums::UpdateMethod updateMethod = Core::Enums::UpdateMethod::Update;

  /// Own world position minus the target's, taken at creation (zero without a target then).
  glm::vec3 followPositionOffset{0.0f};

  static void RegisterFields(engine::TypeBuilder<TargetFollower>& t);

  engine::SceneObject* Aim() const { return target.Get(); }
  /// One follow step of `deltaTime` seconds; nothing while the target is missing.
  void Follow(float deltaTime);

 protected:
  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;
};

}  // namespace Helpers
