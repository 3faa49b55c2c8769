/*
 * Moves an object after a target, with position and rotation handled independently. Awake records
 * the starting offset, and the three engine callbacks all lead to Follow, but only the one
 * matching updateMethod runs it. Follow works in world space and either jumps to the goal or
 * closes a share of the gap.
 */
#include "camera/TargetFollower.h"

#include <algorithm>

#include "camera/MotionMath.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"

namespace Helpers {

using Core::Enums::UpdateMethod;

void TargetFollower::RegisterFields(engine::TypeBuilder<TargetFollower>& t) {
  t.Field("target", &TargetFollower::target);
  t.Field("followPosition", &TargetFollower::followPosition);
  t.Field("preserveOffset", &TargetFollower::preserveOffset);
  t.Field("followPositionWithLerp", &TargetFollower::followPositionWithLerp);
  t.Field("followPosX", &TargetFollower::followPosX);
  t.Field("followPosY", &TargetFollower::followPosY);
  t.Field("followPosZ", &TargetFollower::followPosZ);
  t.Field("followPositionLerpSpeed", &TargetFollower::followPositionLerpSpeed);
  t.Field("followRotation", &TargetFollower::followRotation);
  t.Field("followRotationWithLerp", &TargetFollower::followRotationWithLerp);
  t.Field("followRotationLerpSpeed", &TargetFollower::followRotationLerpSpeed);
  t.Field("updateMethod", &TargetFollower::updateMethod);
}

void TargetFollower::Awake() {
  // The offset is taken once, even when preserveOffset is off, so that flag can be switched on
  // later. Changing the target does not refresh it.
  followPositionOffset =
      target ? transform().position() - target->transform().position() : glm::vec3(0.0f);
}

void TargetFollower::Update() {
  if (updateMethod == UpdateMethod::Update) Follow(time().deltaTime());
}

void TargetFollower::LateUpdate() {
  if (updateMethod == UpdateMethod::LateUpdate) Follow(time().deltaTime());
}

void TargetFollower::FixedUpdate() {
  if (updateMethod == UpdateMethod::FixedUpdate) Follow(time().deltaTime());
}

void TargetFollower::Follow(float deltaTime) {
  if (!target || target->isDestroying()) return;
  const engine::Transform& goal = target->transform();
  engine::Transform& self = transform();

  if (followPosition) {
    const glm::vec3 current = self.position();
    const glm::vec3 targetPosition = goal.position();
    // Starting from the current position leaves the axes that are not followed unchanged, with or
    // without smoothing.
    glm::vec3 desired = current;
    const bool axes[3] = {followPosX, followPosY, followPosZ};
    for (int i = 0; i < 3; ++i) {
      if (!axes[i]) continue;
      desired[i] = targetPosition[i] + (preserveOffset ? followPositionOffset[i] : 0.0f);
    }
    if (followPositionWithLerp) {
      // A speed of 5 and a step of 0.02 s give 0.1, so a gap of 10 units shrinks by 1. The upper
      // clamp stops a long step from overshooting the target; a speed of 0 gives no movement at
      // all.
      const float c = std::clamp(followPositionLerpSpeed * deltaTime, 0.0f, 1.0f);
      self.SetPosition(current + (desired - current) * c);
    } else {
      self.SetPosition(desired);
    }
  }

  if (followRotation) {
    if (followRotationWithLerp) {
      const float c = std::clamp(followRotationLerpSpeed * deltaTime, 0.0f, 1.0f);
      // The blend starts from the present rotation each step, so the turn slows down as it nears
      // the goal.
      self.SetRotation(NlerpShortest(self.rotation(), goal.rotation(), c));
    } else {
      self.SetRotation(goal.rotation());
    }
  }
}

}  // namespace Helpers
