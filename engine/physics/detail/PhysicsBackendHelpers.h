#pragma once
// Small helpers shared by the PhysicsBackend sources. Private to engine/physics/detail.
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletCollisionCommon.h>
#include <glm/glm.hpp>

#include "engine/physics/Collider.h"

namespace engine::detail {

constexpr int kColliderObject = 0;  // btCollisionObject::getUserIndex2() of a collider object
constexpr int kSimObject = 1;       // ... of a sim body
// Shapes never shrink below this (a nail grows from scale 0).
constexpr float kMinExtent = 1.0e-4f;

inline bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// A scale that shrinks every shape to a point: nothing of the collider is left to touch.
inline bool IsPoint(const glm::vec3& lossyScale) {
  return lossyScale == glm::vec3(0.0f);
}

inline const char* TypeName(const Collider& collider) {
  return collider.shape() == Collider::Shape::Box ? "BoxCollider" : "SphereCollider";
}

inline bool IsSim(const btCollisionObject* object) {
  return object->getUserIndex2() == kSimObject;
}

// Exact overlap (touching counts) of two convex shapes, margins included.
inline bool Overlaps(const btConvexShape* a, const btTransform& ta, const btConvexShape* b,
                     const btTransform& tb) {
  if (a->getShapeType() == SPHERE_SHAPE_PROXYTYPE && b->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    const btScalar reach = a->getMargin() + b->getMargin();
    return (tb.getOrigin() - ta.getOrigin()).length2() <= reach * reach;
  }
  btVector3 guess = tb.getOrigin() - ta.getOrigin();
  if (guess.fuzzyZero()) guess.setValue(1.0f, 0.0f, 0.0f);
  btGjkEpaSolver2::sResults results;
  // False: the cores (shapes without margins) overlap, or GJK gave up on shapes that touch.
  if (!btGjkEpaSolver2::Distance(a, ta, b, tb, guess, results)) return true;
  return results.distance <= a->getMargin() + b->getMargin();
}

}  // namespace engine::detail
