#include "camera/RotateAround.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "camera/GameHold.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace Helpers {

using Core::Enums::UpdateMethod;

void RotateAround::RegisterFields(engine::TypeBuilder<RotateAround>& t) {
  t.Field("_updateMethod", &RotateAround::_updateMethod);
  t.Field("speed", &RotateAround::speed);
  t.Field("axis", &RotateAround::axis);
  t.Field("pivot", &RotateAround::pivot);
  t.Field("space", &RotateAround::space);
  t.Field("useLimits", &RotateAround::useLimits);
  t.Field("limits", &RotateAround::limits);
}

void RotateAround::Start() {
  if (!pivot) pivot = &sceneObject();
  if (space == engine::Space::World) _realAxis = axis;
  limits.x = std::clamp(limits.x, 0.0f, 360.0f);
  if (limits.y < limits.x) limits.y = limits.x;
  if (useLimits) _angle = limits.x;
}

void RotateAround::Update() {
  if (_updateMethod == UpdateMethod::Update && !HoldsForGame(_released))
    UpdateRotation(time().deltaTime());
}

void RotateAround::LateUpdate() {
  if (_updateMethod == UpdateMethod::LateUpdate && !HoldsForGame(_released))
    UpdateRotation(time().deltaTime());
}

void RotateAround::FixedUpdate() {
  if (_updateMethod == UpdateMethod::FixedUpdate && !HoldsForGame(_released))
    UpdateRotation(time().deltaTime());
}

void RotateAround::UpdateRotation(float deltaTime) {
  if (speed == 0.0f) return;
  engine::Transform& self = transform();
  // Scaled to nothing (a pickup waiting in its balloon): no one sees it turn, and every turn would
  // move it in the physics too. It sleeps until it (or a parent) is scaled or moved, and takes up
  // again from where it stopped once it grows.
  if (self.localScale() == glm::vec3(0.0f) || self.lossyScale() == glm::vec3(0.0f)) {
    PauseUntilTransformChanges();
    return;
  }
  if (space == engine::Space::Self) _realAxis = self.TransformDirection(axis);

  if (useLimits) {
    if (_increasing) {
      _angle += speed * deltaTime;
      if (_angle > limits.y) {
        _angle = limits.y;
        _increasing = false;
      }
    } else {
      _angle -= speed * deltaTime;
      if (_angle < limits.x) {
        _angle = limits.x;
        _increasing = true;
      }
    }
    self.SetRotation(glm::angleAxis(glm::radians(_angle), glm::vec3(0.0f, 1.0f, 0.0f)));
    return;
  }

  // A zero axis has no direction to turn about; refuse rather than write NaNs into the pose.
  const float length = glm::length(_realAxis);
  if (length <= 1e-6f) {
    if (!_reportedZeroAxis) {
      engine::Log::Error("RotateAround on '" + name() + "' has a zero axis and does not turn");
      _reportedZeroAxis = true;
    }
    return;
  }
  // The pivot may have gone since the first frame: turn about the object itself then.
  const glm::vec3 centre = pivot ? pivot->transform().position() : self.position();
  const glm::quat turn = glm::angleAxis(glm::radians(speed * deltaTime), _realAxis / length);
  self.SetPositionAndRotation(centre + turn * (self.position() - centre), turn * self.rotation());
}

}  // namespace Helpers
