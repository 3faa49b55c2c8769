#include "engine/camera/VirtualCamera.h"

#include <cmath>

#include "engine/camera/CameraSystem.h"
#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/scene/Rotation.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

constexpr float kDefaultFieldOfView = 60.0f;
// Damping d closes 99% of a gap in d seconds: what is left after t is exp(-t * ln(100) / d).
constexpr float kLn100 = 4.6051702f;
constexpr float kMinAimDistance = 1e-5f;

bool IsValidDamping(float seconds) {
  return seconds >= 0.0f && std::isfinite(seconds);
}

/// The share of the gap to close in `deltaTime` seconds.
float DampShare(float seconds, float deltaTime) {
  if (!(seconds > 0.0f) || !std::isfinite(seconds)) return 1.0f;
  return 1.0f - std::exp(-kLn100 * deltaTime / seconds);
}

}  // namespace

bool VirtualCamera::isLive() const {
  const auto* system = world().FindService<CameraSystem>();
  return system != nullptr && system->IsLive(*this);
}

void VirtualCamera::OnEnable() {
  _hasState = false;
  world().Service<CameraSystem>().Add(*this);
}

void VirtualCamera::OnDisable() {
  if (auto* system = world().FindService<CameraSystem>()) system->Remove(*this);
}

glm::quat VirtualCamera::BindingFrame(const Transform& target) const {
  switch (bindingMode) {
    case BindingMode::WorldSpace:
      return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    case BindingMode::LockToTarget:
      return target.rotation();
    case BindingMode::LockToTargetWithWorldUp: {
      // Looking straight up or down the target has no heading; LookRotation then gives identity.
      const glm::vec3 forward = target.forward();
      return LookRotation({forward.x, 0.0f, forward.z}, kUp);
    }
  }
  return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

void VirtualCamera::ReportBadFields() {
  const bool badLens = !(fieldOfView > 0.0f && fieldOfView < 180.0f);
  const bool badDamping = !IsValidDamping(positionDamping.x) ||
                          !IsValidDamping(positionDamping.y) ||
                          !IsValidDamping(positionDamping.z) || !IsValidDamping(aimDamping);
  if (!badLens && !badDamping) {
    _reportedBadFields = false;  // report again if they go bad again
    return;
  }
  if (_reportedBadFields) return;
  _reportedBadFields = true;
  if (badLens) {
    Log::Error("VirtualCamera '" + name() + "': field of view " + NumberText(fieldOfView) +
               " is outside 0..180 degrees, using 60");
  }
  if (badDamping) {
    Log::Error("VirtualCamera '" + name() +
               "': damping must be 0 or more seconds; following rigidly where it is not");
  }
}

void VirtualCamera::UpdatePose(float deltaTime) {
  ReportBadFields();
  Transform& self = transform();
  const bool damp = _hasState;

  glm::vec3 position = self.position();
  if (const SceneObject* target = follow.Get()) {
    const Transform& t = target->transform();
    const glm::quat frame = BindingFrame(t);
    const glm::vec3 goal = t.position() + frame * followOffset;
    position = goal;
    if (damp) {
      // Damp per axis of the binding frame, so "lag behind but not sideways" can be said.
      const glm::vec3 gap = glm::inverse(frame) * (goal - _state.position);
      const glm::vec3 step(gap.x * DampShare(positionDamping.x, deltaTime),
                           gap.y * DampShare(positionDamping.y, deltaTime),
                           gap.z * DampShare(positionDamping.z, deltaTime));
      position = _state.position + frame * step;
    }
  }

  glm::quat rotation = self.rotation();
  if (const SceneObject* target = lookAt.Get()) {
    const glm::vec3 aim = target->transform().position() + trackedObjectOffset;
    const glm::vec3 direction = aim - position;
    if (glm::length(direction) > kMinAimDistance) {
      const glm::quat goal = LookRotation(direction, kUp);
      rotation = damp ? glm::slerp(_state.rotation, goal, DampShare(aimDamping, deltaTime)) : goal;
    } else if (damp) {
      rotation = _state.rotation;  // standing on the aim point: no direction to turn to
    }
  }

  _state.position = position;
  _state.rotation = glm::normalize(rotation);
  _state.fieldOfView =
      fieldOfView > 0.0f && fieldOfView < 180.0f ? fieldOfView : kDefaultFieldOfView;
  _hasState = true;

  // Write back only what changed: a still rig must not look moved to the physics.
  if (follow && self.position() != _state.position) self.SetPosition(_state.position);
  if (lookAt && self.rotation() != _state.rotation) self.SetRotation(_state.rotation);
}

}  // namespace engine
