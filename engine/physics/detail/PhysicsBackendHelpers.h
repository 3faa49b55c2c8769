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

// Whether two boxes (half extents ea, eb) stand apart along some separating axis: the three face
// normals of each and the nine edge crossings. `r` turns b's frame into a's, `t` is b's centre
// in a's frame. Touching counts as not apart; the small bias keeps the edge crossings of nearly
// parallel edges (almost zero axes) from ever separating.
inline bool BoxesApart(const btMatrix3x3& r, const btVector3& t, const btVector3& ea,
                       const btVector3& eb) {
  constexpr btScalar kParallelBias = 1.0e-6f;
  btMatrix3x3 ar;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      ar[i][j] = btFabs(r[i][j]) + kParallelBias;
  for (int i = 0; i < 3; ++i) {
    if (btFabs(t[i]) > ea[i] + eb[0] * ar[i][0] + eb[1] * ar[i][1] + eb[2] * ar[i][2]) return true;
  }
  for (int j = 0; j < 3; ++j) {
    const btScalar reach = ea[0] * ar[0][j] + ea[1] * ar[1][j] + ea[2] * ar[2][j] + eb[j];
    if (btFabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > reach) return true;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3;
    const int i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3;
      const int j2 = (j + 2) % 3;
      const btScalar ra = ea[i1] * ar[i2][j] + ea[i2] * ar[i1][j];
      const btScalar rb = eb[j1] * ar[i][j2] + eb[j2] * ar[i][j1];
      if (btFabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return true;
    }
  }
  return false;
}

// Whether every axis of one frame lies along an axis of the other (`r` turns one into the other),
// as a nail flying straight through a gate does.
inline bool AxesLineUp(const btMatrix3x3& r) {
  constexpr btScalar kSlack = 1.0e-5f;
  for (int i = 0; i < 3; ++i) {
    const btVector3 row = r[i].absolute();
    const int along = row.maxAxis();
    for (int j = 0; j < 3; ++j)
      if (j != along && row[j] > kSlack) return false;
  }
  return true;
}

// Exact overlap (touching counts) of two convex shapes, margins included: Bullet's shapes are
// their cores (a box less its margin, a sphere's centre) grown by the margin, so a box's edges
// and corners are slightly rounded.
inline bool Overlaps(const btConvexShape* a, const btTransform& ta, const btConvexShape* b,
                     const btTransform& tb) {
  const int typeA = a->getShapeType();
  const int typeB = b->getShapeType();
  if (typeA == SPHERE_SHAPE_PROXYTYPE && typeB == SPHERE_SHAPE_PROXYTYPE) {
    const btScalar reach = a->getMargin() + b->getMargin();
    return (tb.getOrigin() - ta.getOrigin()).length2() <= reach * reach;
  }
  if (typeA == BOX_SHAPE_PROXYTYPE && typeB == SPHERE_SHAPE_PROXYTYPE)
    return Overlaps(b, tb, a, ta);
  if (typeA == SPHERE_SHAPE_PROXYTYPE && typeB == BOX_SHAPE_PROXYTYPE) {
    // The sphere's centre against the box's core, in the box's frame.
    const auto* box = static_cast<const btBoxShape*>(b);
    const btVector3 core = box->getHalfExtentsWithoutMargin();
    const btVector3 at = tb.invXform(ta.getOrigin());
    btVector3 nearest = at;
    nearest.setMax(-core);
    nearest.setMin(core);
    const btScalar reach = a->getMargin() + b->getMargin();
    return (at - nearest).length2() <= reach * reach;
  }
  if (typeA == BOX_SHAPE_PROXYTYPE && typeB == BOX_SHAPE_PROXYTYPE) {
    const auto* boxA = static_cast<const btBoxShape*>(a);
    const auto* boxB = static_cast<const btBoxShape*>(b);
    const btMatrix3x3 r = ta.getBasis().transposeTimes(tb.getBasis());
    const btVector3 t = ta.invXform(tb.getOrigin());
    if (AxesLineUp(r)) {
      // Two boxes in one frame: the distance of their cores is exact axis by axis.
      btVector3 coreB(0.0f, 0.0f, 0.0f);
      for (int i = 0; i < 3; ++i)
        coreB[i] = r[i].absolute().dot(boxB->getHalfExtentsWithoutMargin());
      btVector3 gap = t.absolute() - boxA->getHalfExtentsWithoutMargin() - coreB;
      gap.setMax(btVector3(0.0f, 0.0f, 0.0f));
      const btScalar reach = a->getMargin() + b->getMargin();
      return gap.length2() <= reach * reach;
    }
    // Apart as sharp boxes: apart. Overlapping by their cores: touching. Only the thin band
    // between, where the rounding decides, needs the exact distance below.
    if (BoxesApart(r, t, boxA->getHalfExtentsWithMargin(), boxB->getHalfExtentsWithMargin()))
      return false;
    if (!BoxesApart(r, t, boxA->getHalfExtentsWithoutMargin(), boxB->getHalfExtentsWithoutMargin()))
      return true;
  }
  btVector3 guess = tb.getOrigin() - ta.getOrigin();
  if (guess.fuzzyZero()) guess.setValue(1.0f, 0.0f, 0.0f);
  btGjkEpaSolver2::sResults results;
  // False: the cores (shapes without margins) overlap, or GJK gave up on shapes that touch.
  if (!btGjkEpaSolver2::Distance(a, ta, b, tb, guess, results)) return true;
  return results.distance <= a->getMargin() + b->getMargin();
}

}  // namespace engine::detail
