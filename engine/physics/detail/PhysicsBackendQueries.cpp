/*
 * Answers ray and sphere queries against the colliders held in _colliders. Both queries check
 * their input, call Sync so that pending colliders and moved transforms reach the broadphase, then
 * hand Bullet a local callback that filters candidates through QueryAccepts. Raycast keeps the
 * nearest hit, while OverlapSphere walks the broadphase boxes and confirms each candidate with
 * Overlaps. A Bullet object leads back to its Collider through getUserIndex, its index in
 * _colliders.
 */
#include "engine/physics/detail/PhysicsBackend.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/physics/detail/PhysicsBackendHelpers.h"

namespace engine::detail {

// Queries ----------------------------------------------------------------------------------------

bool PhysicsBackend::QueryAccepts(const btCollisionObject* object, std::uint32_t layerMask,
                                  bool hitTriggers) const {
  // Must come first: the user index is read as an index into _colliders only for objects marked as
  // colliders.
  if (IsSim(object)) return false;
  const ColliderSlot& s = _colliders[object->getUserIndex()];
  return s.participating && (hitTriggers || !s.isTrigger) &&
         LayerMask::Contains(layerMask, s.collider->sceneObject().layer()) &&
         !s.collider->isDestroying();
}

bool PhysicsBackend::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                             std::uint32_t layerMask, RaycastHit& hit, bool hitTriggers) {
  if (!Finite(origin) || !Finite(direction)) {
    Log::Error("Raycast: origin " + NumberText(origin) + " and direction " + NumberText(direction) +
               " must be finite");
    return false;
  }
  const float length = glm::length(direction);
  if (length < 1e-12f) {
    Log::Error("Raycast: the direction is zero");
    return false;
  }
  // Written as a negation so that NaN is turned away along with zero and negative lengths. None of
  // these is logged.
  if (!(maxDistance > 0.0f)) return false;
  // An infinite maxDistance is cut here, so the end point computed below stays finite.
  const float distance = std::min(maxDistance, PhysicsWorld::kMaxQueryDistance);
  Sync();

  struct Nearest final : btCollisionWorld::RayResultCallback {
    const PhysicsBackend* backend = nullptr;
    std::uint32_t mask = 0;
    bool triggers = true;
    btVector3 normal{0.0f, 0.0f, 0.0f};
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return backend->QueryAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject),
                                   mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                             bool normalInWorldSpace) override {
      // Results need not arrive nearest first, so a farther one is dropped. One at an equal
      // fraction replaces the earlier hit.
      if (result.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
      m_closestHitFraction = result.m_hitFraction;
      m_collisionObject = result.m_collisionObject;
      normal = normalInWorldSpace
                   ? result.m_hitNormalLocal
                   : m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
      return result.m_hitFraction;
    }
  };
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + direction / length * distance);
  Nearest nearest;
  nearest.backend = this;
  nearest.mask = layerMask;
  nearest.triggers = hitTriggers;
  _dynamics.rayTest(from, to, nearest);
  if (!nearest.hasHit()) return false;
  const btScalar fraction = nearest.m_closestHitFraction;
  hit.point = ToGlm(from.lerp(to, fraction));
  hit.normal = nearest.normal.fuzzyZero() ? glm::vec3(0.0f) : ToGlm(nearest.normal.normalized());
  // The fraction runs over the clamped length, not the length of the given direction: direction
  // (0, 0, 2) with maxDistance 10 and fraction 0.25 gives distance 2.5.
  hit.distance = fraction * distance;
  hit.collider = _colliders[nearest.m_collisionObject->getUserIndex()].collider;
  return true;
}

int PhysicsBackend::OverlapSphere(const glm::vec3& center, float radius, std::uint32_t layerMask,
                                  std::vector<Collider*>& out, bool hitTriggers) {
  // Cleared before the checks, so a refused query leaves an empty list rather than old results.
  out.clear();
  if (!Finite(center) || !std::isfinite(radius) || radius < 0.0f) {
    Log::Error("OverlapSphere: center " + NumberText(center) + " must be finite and radius " +
               NumberText(radius) + " finite and 0 or more");
    return 0;
  }
  Sync();
  struct Gather final : btBroadphaseAabbCallback {
    PhysicsBackend* backend = nullptr;
    std::vector<Collider*>* out = nullptr;
    const btConvexShape* sphere = nullptr;
    btTransform pose;
    std::uint32_t mask = 0;
    bool triggers = true;
    bool process(const btBroadphaseProxy* proxy) override {
      const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      // True means carry on: a rejected collider must not end the walk over the remaining ones.
      if (!backend->QueryAccepts(object, mask, triggers)) return true;
      const ColliderSlot& s = backend->_colliders[object->getUserIndex()];
      if (Overlaps(sphere, pose, s.shape.get(), object->getWorldTransform())) {
        out->push_back(s.collider);
      }
      return true;
    }
  };
  // Radius 0 is a valid request and is tested as a sphere of radius kMinExtent.
  _querySphere.setUnscaledRadius(std::max(radius, kMinExtent));
  Gather gather;
  gather.backend = this;
  gather.out = &out;
  gather.sphere = &_querySphere;
  gather.pose = btTransform(btQuaternion::getIdentity(), ToBt(center));
  gather.mask = layerMask;
  gather.triggers = hitTriggers;
  const btVector3 reach(radius, radius, radius);
  _broadphase.aabbTest(ToBt(center) - reach, ToBt(center) + reach, gather);
  return static_cast<int>(out.size());
}

}  // namespace engine::detail
