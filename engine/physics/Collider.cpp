/*
 * Ties a collider to the world's physics backend: waking looks up the service and registers,
 * enabling and disabling only switch participation, and destruction unregisters. Until Awake has
 * set _physics, the other hooks and Refresh do nothing, so the setters can be called on an object
 * that has not woken yet.
 */
#include "engine/physics/Collider.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/PhysicsBackend.h"
#include "engine/scene/World.h"

namespace engine {

Collider::~Collider() {
  // Normally OnDestroy has unregistered already; this covers deletion without destroy hooks.
  if (_physics != nullptr) _physics->_backend->UnregisterCollider(*this);
}

void Collider::Awake() {
  _physics = &world().Service<PhysicsWorld>();
  _physics->_backend->RegisterCollider(*this);
}

void Collider::OnEnable() {
  if (_physics != nullptr) _physics->_backend->SetColliderParticipating(*this, true);
}

void Collider::OnDisable() {
  if (_physics != nullptr) _physics->_backend->SetColliderParticipating(*this, false);
}

void Collider::OnDestroy() {
  if (_physics != nullptr) _physics->_backend->UnregisterCollider(*this);
}

void Collider::SetCenter(const glm::vec3& value) {
  if (!std::isfinite(value.x) || !std::isfinite(value.y) || !std::isfinite(value.z)) {
    Log::Error("Collider on '" + name() + "': SetCenter refused a non-finite center");
    return;
  }
  center = value;
  Refresh();
}

void Collider::SetTrigger(bool value) {
  if (isTrigger == value) return;
  isTrigger = value;
  Refresh();
}

void Collider::Refresh() {
  if (_physics != nullptr) _physics->_backend->RefreshCollider(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  // A slot is held only while registered, so _physics is set here and needs no null test.
  if (_slot >= 0) return _physics->_backend->AttachedBody(*this);
  // Not awake yet (an inactive object): look it up the way registration will.
  return sceneObject().GetComponentInParent<Rigidbody>();
}

Bounds Collider::bounds() const {
  const detail::ColliderGeometry g = detail::ComputeGeometry(*this);
  const glm::vec3 center = detail::ToGlm(g.pose.getOrigin());
  // A sphere has the same reach on every axis, so extent.x serves all three and the rotation drops
  // out.
  if (shape() == Shape::Sphere) return {center, glm::vec3(g.extent.x)};
  // The box's world extents: each local half axis, turned, contributes its absolute size.
  const btMatrix3x3& basis = g.pose.getBasis();
  glm::vec3 extents(0.0f);
  for (int row = 0; row < 3; ++row) {
    // Half sizes (2, 1, 1) turned 90 degrees about z give x = |-1| * 1 = 1 and y = |1| * 2 = 2;
    // without abs, x would come out as -1.
    for (int col = 0; col < 3; ++col)
      extents[row] += std::abs(basis[row][col]) * g.extent[col];
  }
  return {center, extents};
}

}  // namespace engine
