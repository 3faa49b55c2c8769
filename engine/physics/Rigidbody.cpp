/*
 * Holds what game code asks of a body until the physics step picks it up. The setters, AddForce
 * and the Move methods check their input and store it in members that the backend, a friend class,
 * can read. The lifecycle hooks register the body with that backend, switch its participation and
 * unregister it.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/PhysicsBackend.h"
#include "engine/scene/World.h"

namespace engine {
namespace {
bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

Rigidbody::~Rigidbody() {
  if (_physics != nullptr) _physics->_backend->UnregisterBody(*this);
}

void Rigidbody::Awake() {
  _physics = &world().Service<PhysicsWorld>();
  _physics->_backend->RegisterBody(*this);
}

void Rigidbody::OnEnable() {
  if (_physics != nullptr) _physics->_backend->SetBodyParticipating(*this, true);
}

void Rigidbody::OnDisable() {
  if (_physics != nullptr) _physics->_backend->SetBodyParticipating(*this, false);
}

void Rigidbody::OnDestroy() {
  if (_physics != nullptr) _physics->_backend->UnregisterBody(*this);
}

void Rigidbody::SetVelocity(const glm::vec3& value) {
  if (!Finite(value)) {
    Log::Error("Rigidbody on '" + name() + "': SetVelocity refused a non-finite velocity");
    return;
  }
  _velocity = value;
  // Linear and angular writes share this flag, so it tells that a velocity was written, not which
  // one.
  _velocityWritten = true;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& value) {
  if (!Finite(value)) {
    Log::Error("Rigidbody on '" + name() +
               "': SetAngularVelocity refused a non-finite angular velocity");
    return;
  }
  _angularVelocity = value;
  _velocityWritten = true;
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
  if (!Finite(force)) {
    Log::Error("Rigidbody on '" + name() + "': AddForce refused a non-finite force");
    return;
  }
  // Forces add up within their mode: two Force calls with (0, 5, 0) before a step leave (0, 10, 0)
  // pending.
  switch (mode) {
    case ForceMode::Force:
      _pendingForce += force;
      break;
    case ForceMode::Acceleration:
      _pendingAcceleration += force;
      break;
    case ForceMode::Impulse:
      _pendingImpulse += force;
      break;
    case ForceMode::VelocityChange:
      _pendingVelocityChange += force;
      break;
  }
}

void Rigidbody::MovePosition(const glm::vec3& position) {
  if (!Finite(position)) {
    Log::Error("Rigidbody on '" + name() + "': MovePosition refused a non-finite position");
    return;
  }
  // Replaces any earlier request, so the last call before a step wins. Position and rotation have
  // separate flags, so either can be requested alone.
  _pendingPosition = position;
  _hasPendingPosition = true;
}

void Rigidbody::MoveRotation(const glm::quat& rotation) {
  // A quaternion of almost zero length has no usable direction and would divide by nearly zero in
  // normalize. Other lengths are accepted: w = 2 with x, y, z = 0 is stored as w = 1.
  if (!std::isfinite(rotation.w) || !Finite(glm::vec3(rotation.x, rotation.y, rotation.z)) ||
      glm::length(rotation) < 1e-6f) {
    Log::Error("Rigidbody on '" + name() + "': MoveRotation refused an invalid rotation");
    return;
  }
  _pendingRotation = glm::normalize(rotation);
  _hasPendingRotation = true;
}

}  // namespace engine
