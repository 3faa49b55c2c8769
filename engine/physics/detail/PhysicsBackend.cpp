#include "engine/physics/detail/PhysicsBackend.h"

// Sections: geometry · construction · colliders · bodies · step · contacts · queries.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <random>
#include <string>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine::detail {
namespace {

constexpr int kColliderObject = 0;  // btCollisionObject::getUserIndex2() of a collider object
constexpr int kSimObject = 1;       // ... of a sim body
// Shapes never shrink below this (a nail grows from scale 0).
constexpr float kMinExtent = 1.0e-4f;
// Solid pairs count as touching up to this gap, so a body resting on the ground (whose gap the
// solver keeps hovering around 0) does not flicker between enter and exit. Triggers need overlap.
constexpr float kSolidContactSlop = 0.01f;
// Manifolds exist only for sim body pairs: small pools suffice (Bullet falls back to the heap).
constexpr int kManifoldPool = 512;
constexpr btScalar kBroadphasePrediction = 2.0f;
constexpr int kAlgorithmPool = 512;

btDefaultCollisionConstructionInfo ConfigurationInfo() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = kManifoldPool;
  info.m_defaultMaxCollisionAlgorithmPoolSize = kAlgorithmPool;
  return info;
}

bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

const char* TypeName(const Collider& collider) {
  return collider.shape() == Collider::Shape::Box ? "BoxCollider" : "SphereCollider";
}

bool IsSim(const btCollisionObject* object) {
  return object->getUserIndex2() == kSimObject;
}

// Velocity damping per second that shrinks the velocity by 1 / (1 + drag * dt) each step.
btScalar DampingFor(float drag, float dt) {
  if (drag <= 0.0f || dt <= 0.0f) return 0.0f;
  const double perStep = 1.0 / (1.0 + double(drag) * dt);
  return static_cast<btScalar>(1.0 - std::pow(perStep, 1.0 / dt));
}

int Depth(const Transform& transform) {
  int depth = 0;
  for (const Transform* t = transform.parent(); t != nullptr; t = t->parent())
    ++depth;
  return depth;
}

// Exact overlap (touching counts) of two convex shapes, margins included.
bool Overlaps(const btConvexShape* a, const btTransform& ta, const btConvexShape* b,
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

}  // namespace

// Geometry ---------------------------------------------------------------------------------------

ColliderGeometry ComputeGeometry(const Collider& collider) {
  ColliderGeometry g;
  const Transform& t = collider.transform();
  const glm::vec3 scale = glm::abs(t.lossyScale());
  const glm::vec3 center = t.TransformPoint(collider.center);
  const glm::quat rotation = t.rotation();
  if (collider.shape() == Collider::Shape::Box) {
    const auto& box = static_cast<const BoxCollider&>(collider);
    g.extent = glm::max(glm::abs(box.size) * scale * 0.5f, glm::vec3(kMinExtent));
  } else {
    const auto& sphere = static_cast<const SphereCollider&>(collider);
    const float largest = std::max(scale.x, std::max(scale.y, scale.z));
    g.extent = glm::vec3(std::max(std::abs(sphere.radius) * largest, kMinExtent), 0.0f, 0.0f);
  }
  g.valid = Finite(center) && Finite(g.extent) && std::isfinite(rotation.w) &&
            Finite(glm::vec3(rotation.x, rotation.y, rotation.z));
  g.pose = g.valid ? btTransform(ToBt(rotation), ToBt(center)) : btTransform::getIdentity();
  return g;
}

// Construction -----------------------------------------------------------------------------------

Dispatcher::Dispatcher(btCollisionConfiguration* configuration, PhysicsBackend& owner)
    : btCollisionDispatcher(configuration), backend(owner) {
  setNearCallback(
      [](btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
        static_cast<Dispatcher&>(dispatcher).backend.OnPair(pair, dispatcher, info);
      });
}

void DynamicsWorld::performDiscreteCollisionDetection() {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    updateSingleAabb(m_nonStaticRigidBodies[i]);
  computeOverlappingPairs();
  m_dispatcher1->dispatchAllCollisionPairs(m_broadphasePairCache->getOverlappingPairCache(),
                                           getDispatchInfo(), m_dispatcher1);
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
  return _backend.CanPair(static_cast<const btCollisionObject*>(a->m_clientObject),
                          static_cast<const btCollisionObject*>(b->m_clientObject));
}

PhysicsBackend::PhysicsBackend(PhysicsWorld& owner)
    : _owner(owner),
      _configuration(ConfigurationInfo()),
      _dispatcher(&_configuration, *this),
      _filter(*this),
      _dynamics(&_dispatcher, &_broadphase, &_solver, &_configuration) {
  _broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&_filter);
  // Fatten moving boxes along their motion (by twice their half size): a nail then leaves its
  // broadphase box every few steps instead of every step, and tree updates dominate with many
  // moving colliders (see bench/PhysicsBench.cpp).
  _broadphase.setVelocityPrediction(kBroadphasePrediction);
  _dynamics.setForceUpdateAllAabbs(false);
  _appliedGravity = owner.gravity;
  _dynamics.setGravity(ToBt(owner.gravity));
  _layerCollides.fill(0xFFFFFFFFu);
  _colliders.reserve(256);
  _watched.reserve(256);
  _bodies.reserve(64);
  _current.reserve(256);
  _previous.reserve(256);
  _hooks.reserve(64);
  _enters.reserve(64);
  _receivers.reserve(32);
}

PhysicsBackend::~PhysicsBackend() {
  // Components normally go before their world's services; any left behind lose their link here.
  for (BodySlot& b : _bodies) {
    if (b.sim && b.dynamic) _dynamics.removeRigidBody(b.sim.get());
    if (b.body != nullptr) {
      b.body->_slot = -1;
      b.body->_physics = nullptr;
    }
  }
  for (ColliderSlot& s : _colliders) {
    if (s.collider == nullptr) continue;
    if (s.inWorld) _dynamics.removeCollisionObject(s.object.get());
    s.collider->_slot = -1;
    s.collider->_physics = nullptr;
  }
}

// Colliders --------------------------------------------------------------------------------------

void PhysicsBackend::SanitizeFields(Collider& c) {
  if (!Finite(c.center)) {
    Log::Error(std::string(TypeName(c)) + " on '" + c.name() + "': center " + NumberText(c.center) +
               " is not finite; using (0, 0, 0)");
    c.center = glm::vec3(0.0f);
  }
  if (c.shape() == Collider::Shape::Box) {
    auto& box = static_cast<BoxCollider&>(c);
    if (!Finite(box.size) || glm::any(glm::lessThan(box.size, glm::vec3(0.0f)))) {
      Log::Error("BoxCollider on '" + c.name() + "': size " + NumberText(box.size) +
                 " must be finite and 0 or more; using (1, 1, 1)");
      box.size = glm::vec3(1.0f);
    }
  } else {
    auto& sphere = static_cast<SphereCollider&>(c);
    if (!std::isfinite(sphere.radius) || sphere.radius < 0.0f) {
      Log::Error("SphereCollider on '" + c.name() + "': radius " + NumberText(sphere.radius) +
                 " must be finite and 0 or more; using 0.5");
      sphere.radius = 0.5f;
    }
  }
}

void PhysicsBackend::RegisterCollider(Collider& c) {
  assert(c._slot < 0 && "Collider registered twice: only its own Awake registers it");
  std::uint32_t index;
  if (!_freeColliders.empty()) {
    index = _freeColliders.back();
    _freeColliders.pop_back();
  } else {
    index = static_cast<std::uint32_t>(_colliders.size());
    _colliders.emplace_back();
  }
  SanitizeFields(c);
  ColliderSlot& s = _colliders[index];
  s.collider = &c;
  s.isSphere = c.shape() == Collider::Shape::Sphere;
  s.isTrigger = c.isTrigger;
  s.appliedExtent = glm::vec3(-1.0f);
  s.participating = false;
  s.reportedBadPose = false;
  if (s.isSphere) {
    s.shape = std::make_unique<btSphereShape>(0.5f);
  } else {
    s.shape = std::make_unique<btBoxShape>(btVector3(1.0f, 1.0f, 1.0f));
  }
  s.object = std::make_unique<btCollisionObject>();
  s.object->setCollisionShape(s.shape.get());
  s.object->setUserIndex(static_cast<int>(index));
  s.object->setUserIndex2(kColliderObject);
  c._slot = static_cast<std::int32_t>(index);
  ApplyGeometry(s);  // not in the world yet: sets the pose and shape only

  s.body = ResolveBody(c, nullptr);
  if (s.body >= 0) {
    BodySlot& b = _bodies[s.body];
    b.colliders.push_back(index);
    if (b.dynamic) b.compoundDirty = true;
  }
  ApplyObjectFlags(s);
  s.inWorld = false;
  _pendingColliders.push_back(index);
}

void PhysicsBackend::UnregisterCollider(Collider& c) {
  if (c._slot < 0) return;
  const auto index = static_cast<std::uint32_t>(c._slot);
  SetColliderParticipating(c, false);
  DetachFromBody(index);
  ColliderSlot& s = _colliders[index];
  if (s.inWorld) _dynamics.removeCollisionObject(s.object.get());
  s.inWorld = false;  // a pending entry for this slot is skipped unless the slot is taken again
  s.object.reset();
  s.shape.reset();
  s.collider = nullptr;
  ++s.serial;
  _freeColliders.push_back(index);
  c._slot = -1;
}

void PhysicsBackend::SetColliderParticipating(Collider& c, bool participating) {
  if (c._slot < 0) return;
  const auto index = static_cast<std::uint32_t>(c._slot);
  ColliderSlot& s = _colliders[index];
  if (s.participating == participating) return;
  s.participating = participating;
  if (s.body >= 0 && _bodies[s.body].dynamic && !s.isTrigger) _bodies[s.body].compoundDirty = true;
  if (participating) {
    s.watch = static_cast<std::int32_t>(_watched.size());
    _watched.push_back({&c.transform(), c.transform().worldVersion(), index});
    SyncSlot(index);
    RefreshPairs(index);
  } else {
    ++s.serial;  // its contacts end here, without exit hooks
    const auto at = static_cast<std::size_t>(s.watch);
    _watched[at] = _watched.back();
    _colliders[_watched[at].slot].watch = static_cast<std::int32_t>(at);
    _watched.pop_back();
    s.watch = -1;
  }
}

void PhysicsBackend::RefreshCollider(Collider& c) {
  if (c._slot < 0) return;
  const auto index = static_cast<std::uint32_t>(c._slot);
  SanitizeFields(c);
  ColliderSlot& s = _colliders[index];
  if (s.isTrigger != c.isTrigger) {
    s.isTrigger = c.isTrigger;
    ++s.serial;
    ApplyObjectFlags(s);
    if (s.body >= 0 && _bodies[s.body].dynamic) _bodies[s.body].compoundDirty = true;
  }
  s.appliedExtent = glm::vec3(-1.0f);  // re-read size / radius
  Reattach(index);
  SyncSlot(index);
  if (s.participating) RefreshPairs(index);
}

Rigidbody* PhysicsBackend::AttachedBody(const Collider& c) const {
  if (c._slot < 0) return nullptr;
  const std::int32_t body = _colliders[c._slot].body;
  return body >= 0 ? _bodies[body].body : nullptr;
}

void PhysicsBackend::ApplyGeometry(ColliderSlot& s) {
  const ColliderGeometry g = ComputeGeometry(*s.collider);
  if (!g.valid) {
    if (!s.reportedBadPose) {
      Log::Error(std::string(TypeName(*s.collider)) + " on '" + s.collider->name() +
                 "': the transform is not finite; the collider keeps its last pose");
      s.reportedBadPose = true;
    }
    return;
  }
  s.reportedBadPose = false;
  if (g.extent != s.appliedExtent) {
    if (s.isSphere) {
      static_cast<btSphereShape*>(s.shape.get())->setUnscaledRadius(g.extent.x);
    } else {
      ResizeBox(*static_cast<btBoxShape*>(s.shape.get()), ToBt(g.extent));
    }
    s.appliedExtent = g.extent;
    if (s.compoundChild >= 0) _bodies[s.body].compoundDirty = true;
  }
  s.object->setWorldTransform(g.pose);
  if (s.object->getBroadphaseHandle() != nullptr) _dynamics.updateSingleAabb(s.object.get());
}

void PhysicsBackend::ApplyObjectFlags(ColliderSlot& s) {
  // The flags matter only to sim bodies: statics and kinematics push them, followers do not.
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  int activation = ISLAND_SLEEPING;
  if (s.body >= 0) {
    flags = btCollisionObject::CF_KINEMATIC_OBJECT;
    if (_bodies[s.body].dynamic) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    activation = DISABLE_DEACTIVATION;
  }
  if (s.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  s.object->setCollisionFlags(flags);
  s.object->forceActivationState(activation);
}

void PhysicsBackend::SyncSlot(std::uint32_t index) {
  // A move may come with a new parent anywhere up the chain, and so with another body. A body on
  // the collider's own object stays the nearest one whatever happens above.
  const ColliderSlot& s = _colliders[index];
  if (s.body < 0 || &_bodies[s.body].body->sceneObject() != &s.collider->sceneObject()) {
    Reattach(index);
  }
  ColliderSlot& slot = _colliders[index];
  ApplyGeometry(slot);
  if (slot.body >= 0 && _bodies[slot.body].dynamic) _bodies[slot.body].childPosesDirty = true;
}

void PhysicsBackend::RefreshPairs(std::uint32_t index) {
  RefreshPairs(_colliders[index].object.get());
}

void PhysicsBackend::RefreshPairs(btCollisionObject* object) {
  // The broadphase finds pairs only when boxes move; a collider that (re)joins where it stands
  // asks for its neighbours itself.
  struct Finder final : btBroadphaseAabbCallback {
    btOverlappingPairCache* cache = nullptr;
    btBroadphaseProxy* self = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
      if (proxy != self) cache->addOverlappingPair(self, const_cast<btBroadphaseProxy*>(proxy));
      return true;
    }
  };
  btBroadphaseProxy* proxy = object->getBroadphaseHandle();
  if (proxy == nullptr) return;
  Finder finder;
  finder.cache = _broadphase.getOverlappingPairCache();
  finder.self = proxy;
  _broadphase.aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, finder);
}

std::int32_t PhysicsBackend::ResolveBody(const Collider& c, const Rigidbody* leaving) const {
  for (const Transform* t = &c.transform(); t != nullptr; t = t->parent()) {
    for (const auto& component : t->sceneObject().components()) {
      const auto* body = dynamic_cast<const Rigidbody*>(component.get());
      if (body != nullptr && body != leaving && body->_slot >= 0) return body->_slot;
    }
  }
  return -1;
}

void PhysicsBackend::DetachFromBody(std::uint32_t index) {
  ColliderSlot& s = _colliders[index];
  if (s.body < 0) return;
  BodySlot& b = _bodies[s.body];
  b.colliders.erase(std::find(b.colliders.begin(), b.colliders.end(), index));
  if (s.compoundChild >= 0) {
    // The shape may be deleted right after: no compound may point at it.
    b.compound->removeChildShape(s.shape.get());
    s.compoundChild = -1;
    b.compoundDirty = true;
  }
  s.body = -1;
}

void PhysicsBackend::Reattach(std::uint32_t index, const Rigidbody* leaving) {
  const std::int32_t body = ResolveBody(*_colliders[index].collider, leaving);
  if (body == _colliders[index].body) return;
  DetachFromBody(index);
  ColliderSlot& s = _colliders[index];
  s.body = body;
  if (body >= 0) {
    BodySlot& b = _bodies[body];
    b.colliders.push_back(index);
    if (b.dynamic) b.compoundDirty = true;
  }
  ApplyObjectFlags(s);
  if (s.participating) RefreshPairs(index);
}

// Bodies -----------------------------------------------------------------------------------------

void PhysicsBackend::RegisterBody(Rigidbody& rb) {
  assert(rb._slot < 0 && "Rigidbody registered twice: only its own Awake registers it");
  std::uint32_t index;
  if (!_freeBodies.empty()) {
    index = _freeBodies.back();
    _freeBodies.pop_back();
  } else {
    index = static_cast<std::uint32_t>(_bodies.size());
    _bodies.emplace_back();
  }
  BodySlot& b = _bodies[index];
  b = BodySlot{};
  b.body = &rb;
  b.lastPosition = rb.transform().position();
  b.lastVersion = rb.transform().worldVersion();
  rb._slot = static_cast<std::int32_t>(index);
  // Colliders already awake below this object may now belong to it.
  _scratchColliders.clear();
  rb.sceneObject().GetComponentsInChildren<Collider>(_scratchColliders, true);
  for (Collider* c : _scratchColliders) {
    if (c->_slot >= 0) Reattach(static_cast<std::uint32_t>(c->_slot));
  }
}

void PhysicsBackend::UnregisterBody(Rigidbody& rb) {
  if (rb._slot < 0) return;
  const auto index = static_cast<std::uint32_t>(rb._slot);
  if (_bodies[index].dynamic) SetDynamic(index, false);
  _scratchSlots = _bodies[index].colliders;
  for (std::uint32_t slot : _scratchSlots)
    Reattach(slot, &rb);
  BodySlot& b = _bodies[index];
  b.sim.reset();
  b.compound.reset();
  b.colliders.clear();
  b.body = nullptr;
  _freeBodies.push_back(index);
  rb._slot = -1;
}

void PhysicsBackend::SetBodyParticipating(Rigidbody& rb, bool participating) {
  if (rb._slot < 0) return;
  _bodies[rb._slot].participating = participating;  // takes effect at the next step
}

void PhysicsBackend::SanitizeBody(Rigidbody& rb) {
  if (!std::isfinite(rb.mass) || rb.mass <= 0.0f) {
    Log::Error("Rigidbody on '" + rb.name() + "': mass " + NumberText(rb.mass) +
               " must be above 0; using 1");
    rb.mass = 1.0f;
  }
  if (!std::isfinite(rb.drag) || rb.drag < 0.0f) {
    Log::Error("Rigidbody on '" + rb.name() + "': drag " + NumberText(rb.drag) +
               " must be 0 or more; using 0");
    rb.drag = 0.0f;
  }
  if (!std::isfinite(rb.angularDrag) || rb.angularDrag < 0.0f) {
    Log::Error("Rigidbody on '" + rb.name() + "': angularDrag " + NumberText(rb.angularDrag) +
               " must be 0 or more; using 0.05");
    rb.angularDrag = 0.05f;
  }
}

void PhysicsBackend::SetDynamic(std::uint32_t index, bool dynamic) {
  BodySlot& b = _bodies[index];
  Rigidbody& rb = *b.body;
  Transform& t = rb.transform();
  b.dynamic = dynamic;
  if (dynamic) {
    if (!b.sim) {
      b.compound = std::make_unique<btCompoundShape>(false);
      btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, b.compound.get());
      b.sim = std::make_unique<btRigidBody>(info);
      b.sim->setUserIndex(static_cast<int>(index));
      b.sim->setUserIndex2(kSimObject);
    }
    const btTransform pose(ToBt(t.rotation()), ToBt(t.position()));
    b.sim->setWorldTransform(pose);
    b.sim->setInterpolationWorldTransform(pose);
    b.sim->setLinearVelocity(ToBt(rb._velocity));
    b.sim->setAngularVelocity(ToBt(rb._angularVelocity));
    b.versionAfterWrite = t.worldVersion();
    b.compoundDirty = true;
    b.settingsDirty = true;
    _dynamics.addRigidBody(b.sim.get());
    b.dynamicIndex = static_cast<std::int32_t>(_dynamicBodies.size());
    _dynamicBodies.push_back(index);
  } else {
    _dynamics.removeRigidBody(b.sim.get());
    const auto at = static_cast<std::size_t>(b.dynamicIndex);
    _dynamicBodies[at] = _dynamicBodies.back();
    _bodies[_dynamicBodies[at]].dynamicIndex = static_cast<std::int32_t>(at);
    _dynamicBodies.pop_back();
    b.dynamicIndex = -1;
    b.lastPosition = t.position();
    b.lastVersion = t.worldVersion();
    // Leave the compound empty so that no shape of a collider stays referenced by it.
    while (b.compound->getNumChildShapes() > 0)
      b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    for (std::uint32_t slot : b.colliders)
      _colliders[slot].compoundChild = -1;
    b.solidChildren = 0;
  }
  for (std::uint32_t slot : b.colliders)
    ApplyObjectFlags(_colliders[slot]);
}

void PhysicsBackend::ApplyBodySettings(float dt) {
  for (std::uint32_t index = 0; index < _bodies.size(); ++index) {
    BodySlot& b = _bodies[index];
    if (b.body == nullptr) continue;
    Rigidbody& rb = *b.body;
    SanitizeBody(rb);
    const bool dynamic = b.participating && !rb.isKinematic;
    if (dynamic != b.dynamic) SetDynamic(index, dynamic);
    Transform& t = rb.transform();
    if (rb._hasPendingPosition) t.SetPosition(rb._pendingPosition);
    if (rb._hasPendingRotation) t.SetRotation(rb._pendingRotation);
    rb._hasPendingPosition = rb._hasPendingRotation = false;
    if (b.dynamic) continue;  // PrepareSims takes it from here
    // Kinematic: velocity from the move since the last step; forces are ignored.
    const std::uint32_t version = t.worldVersion();
    if (version != b.lastVersion) {
      const glm::vec3 position = t.position();
      rb._velocity = (position - b.lastPosition) / dt;
      b.lastPosition = position;
      b.lastVersion = version;
    } else {
      rb._velocity = glm::vec3(0.0f);
    }
    rb._angularVelocity = glm::vec3(0.0f);
    rb._velocityWritten = false;
    rb._pendingForce = rb._pendingAcceleration = glm::vec3(0.0f);
    rb._pendingImpulse = rb._pendingVelocityChange = glm::vec3(0.0f);
    b.velocityAtStep = rb._velocity;
  }
}

void PhysicsBackend::RebuildCompound(BodySlot& b) {
  btCompoundShape& compound = *b.compound;
  while (compound.getNumChildShapes() > 0)
    compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
  const btTransform toBody = b.sim->getWorldTransform().inverse();
  int children = 0;
  for (std::uint32_t slot : b.colliders) {
    ColliderSlot& s = _colliders[slot];
    s.compoundChild = -1;
    if (!s.participating || s.isTrigger) continue;
    compound.addChildShape(toBody * s.object->getWorldTransform(), s.shape.get());
    s.compoundChild = children++;
  }
  b.solidChildren = children;
  b.compoundDirty = false;
  b.childPosesDirty = false;
  b.settingsDirty = true;  // the inertia follows the shape
  _dynamics.updateSingleAabb(b.sim.get());
  RefreshPairs(b.sim.get());  // pairs refused while the compound was empty
}

void PhysicsBackend::UpdateChildPoses(BodySlot& b) {
  const btTransform toBody = b.sim->getWorldTransform().inverse();
  bool changed = false;
  for (std::uint32_t slot : b.colliders) {
    const ColliderSlot& s = _colliders[slot];
    if (s.compoundChild < 0) continue;
    const btTransform local = toBody * s.object->getWorldTransform();
    const btTransform& old = b.compound->getChildTransform(s.compoundChild);
    // Followers are synced from the pose we wrote: only a real move of a child counts.
    if (local.getOrigin().distance2(old.getOrigin()) > 1e-8f ||
        std::abs(local.getRotation().dot(old.getRotation())) < 1.0f - 1e-6f) {
      b.compound->updateChildTransform(s.compoundChild, local, false);
      changed = true;
    }
  }
  if (changed) {
    b.compound->recalculateLocalAabb();
    b.settingsDirty = true;
  }
  b.childPosesDirty = false;
}

void PhysicsBackend::ApplySimSettings(BodySlot& b, float dt) {
  Rigidbody& rb = *b.body;
  btRigidBody& sim = *b.sim;
  btVector3 inertia(0.0f, 0.0f, 0.0f);
  if (b.solidChildren > 0) b.compound->calculateLocalInertia(rb.mass, inertia);
  sim.setMassProps(rb.mass, inertia);
  sim.updateInertiaTensor();
  sim.setDamping(DampingFor(rb.drag, dt), DampingFor(rb.angularDrag, dt));
  if (rb.useGravity) {
    sim.setFlags(sim.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    sim.setGravity(ToBt(_owner.gravity));
  } else {
    sim.setFlags(sim.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    sim.setGravity(btVector3(0.0f, 0.0f, 0.0f));
  }
  const std::uint32_t c = rb.constraints;
  sim.setLinearFactor(btVector3((c & RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
                                (c & RigidbodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
                                (c & RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f));
  sim.setAngularFactor(btVector3((c & RigidbodyConstraints::FreezeRotationX) ? 0.0f : 1.0f,
                                 (c & RigidbodyConstraints::FreezeRotationY) ? 0.0f : 1.0f,
                                 (c & RigidbodyConstraints::FreezeRotationZ) ? 0.0f : 1.0f));
  sim.activate();
  b.appliedMass = rb.mass;
  b.appliedDrag = rb.drag;
  b.appliedAngularDrag = rb.angularDrag;
  b.appliedGravity = rb.useGravity;
  b.appliedConstraints = rb.constraints;
  b.appliedDt = dt;
  b.settingsDirty = false;
}

void PhysicsBackend::PrepareSims(float dt) {
  const bool gravityChanged = _owner.gravity != _appliedGravity;
  if (gravityChanged) {
    _appliedGravity = _owner.gravity;
    _dynamics.setGravity(ToBt(_owner.gravity));
  }
  for (std::uint32_t index : _dynamicBodies) {
    BodySlot& b = _bodies[index];
    Rigidbody& rb = *b.body;
    btRigidBody& sim = *b.sim;
    Transform& t = rb.transform();
    if (t.worldVersion() != b.versionAfterWrite) {
      // Moved by a transform write (its own or an ancestor's): teleport, keep the velocity.
      const btTransform pose(ToBt(t.rotation()), ToBt(t.position()));
      sim.setWorldTransform(pose);
      sim.setInterpolationWorldTransform(pose);
      sim.activate();
      b.versionAfterWrite = t.worldVersion();
      b.childPosesDirty = true;
    }
    if (b.compoundDirty) {
      RebuildCompound(b);
    } else if (b.childPosesDirty) {
      UpdateChildPoses(b);
    }
    if (b.settingsDirty || gravityChanged || b.appliedMass != rb.mass || b.appliedDrag != rb.drag ||
        b.appliedAngularDrag != rb.angularDrag || b.appliedGravity != rb.useGravity ||
        b.appliedConstraints != rb.constraints || b.appliedDt != dt) {
      ApplySimSettings(b, dt);
    }
    if (rb._velocityWritten) {
      sim.setLinearVelocity(ToBt(rb._velocity));
      sim.setAngularVelocity(ToBt(rb._angularVelocity));
      sim.activate();
      rb._velocityWritten = false;
    }
    const glm::vec3 change = (rb._pendingForce / rb.mass + rb._pendingAcceleration) * dt +
                             rb._pendingImpulse / rb.mass + rb._pendingVelocityChange;
    if (change != glm::vec3(0.0f)) {
      sim.setLinearVelocity(sim.getLinearVelocity() + ToBt(change) * sim.getLinearFactor());
      sim.activate();
    }
    rb._pendingForce = rb._pendingAcceleration = glm::vec3(0.0f);
    rb._pendingImpulse = rb._pendingVelocityChange = glm::vec3(0.0f);
    b.velocityAtStep = ToGlm(sim.getLinearVelocity());
  }
}

void PhysicsBackend::WriteBack() {
  if (_dynamicBodies.empty()) return;
  // Parents first: writing a parent moves its children, whose own poses come after.
  _writeOrder = _dynamicBodies;
  for (std::uint32_t index : _writeOrder)
    _bodies[index].depth = Depth(_bodies[index].body->transform());
  std::sort(_writeOrder.begin(), _writeOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
    return _bodies[a].depth != _bodies[b].depth ? _bodies[a].depth < _bodies[b].depth : a < b;
  });
  for (std::uint32_t index : _writeOrder) {
    BodySlot& b = _bodies[index];
    Rigidbody& rb = *b.body;
    const btRigidBody& sim = *b.sim;
    rb._velocity = ToGlm(sim.getLinearVelocity());
    rb._angularVelocity = ToGlm(sim.getAngularVelocity());
    if (!sim.isActive()) continue;  // asleep: leave the transform (and its version) alone
    Transform& t = rb.transform();
    const btTransform& pose = sim.getWorldTransform();
    t.SetPositionAndRotation(ToGlm(pose.getOrigin()), ToGlm(pose.getRotation()));
    b.versionAfterWrite = t.worldVersion();
  }
}

// Step -------------------------------------------------------------------------------------------

void PhysicsBackend::AddPendingColliders() {
  if (_pendingColliders.empty()) return;
  // Fixed seed: the same build gives the same tree, so the same pair order, on every run.
  std::minstd_rand order(_pendingColliders.size());
  std::shuffle(_pendingColliders.begin(), _pendingColliders.end(), order);
  for (const std::uint32_t index : _pendingColliders) {
    ColliderSlot& s = _colliders[index];
    if (s.collider == nullptr || s.inWorld) continue;  // unregistered, or listed twice
    // Its pairs are found here, against everything already in the tree.
    _dynamics.addCollisionObject(s.object.get());
    s.inWorld = true;
  }
  // No rebuild after a large batch: a tree grown in random order is balanced enough, Bullet
  // refines it a little every step, and a full rebuild cost a third of a large level's load.
  _pendingColliders.clear();
}

void PhysicsBackend::Sync() {
  AddPendingColliders();
  for (std::size_t i = 0; i < _watched.size(); ++i) {
    Watch& w = _watched[i];
    const std::uint32_t version = w.transform->worldVersion();
    if (version == w.version) continue;
    w.version = version;
    SyncSlot(w.slot);
  }
}

void PhysicsBackend::Simulate(float dt) {
  assert(!_stepping && "PhysicsWorld::Simulate called from inside a contact hook");
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  _stepping = true;
  ApplyBodySettings(dt);
  Sync();
  PrepareSims(dt);
  _current.clear();
  if (_dynamicBodies.empty()) {
    _dynamics.DetectOnly();
  } else {
    _dynamics.stepSimulation(dt, 0, dt);
  }
  WriteBack();
  Diff();
  for (std::size_t i = 0; i < _hooks.size(); ++i)
    Deliver(_hooks[i]);
  _hooks.clear();
  _stepping = false;
}

// Contacts ---------------------------------------------------------------------------------------

bool PhysicsBackend::CanPair(const btCollisionObject* a, const btCollisionObject* b) const {
  const bool simA = IsSim(a);
  const bool simB = IsSim(b);
  if (simA && simB) {
    const BodySlot& ba = _bodies[a->getUserIndex()];
    const BodySlot& bb = _bodies[b->getUserIndex()];
    return ba.solidChildren > 0 && bb.solidChildren > 0 &&
           ObjectsCollide(ba.body->sceneObject(), bb.body->sceneObject());
  }
  if (simA || simB) {
    const std::int32_t simIndex = simA ? a->getUserIndex() : b->getUserIndex();
    const BodySlot& sim = _bodies[simIndex];
    const ColliderSlot& c = _colliders[simA ? b->getUserIndex() : a->getUserIndex()];
    if (!c.participating || c.isTrigger || sim.solidChildren == 0) return false;
    // A dynamic body's own colliders only follow it; other dynamic bodies meet as sims.
    if (c.body >= 0 && (c.body == simIndex || _bodies[c.body].dynamic)) return false;
    return ObjectsCollide(sim.body->sceneObject(), c.collider->sceneObject());
  }
  const ColliderSlot& ca = _colliders[a->getUserIndex()];
  const ColliderSlot& cb = _colliders[b->getUserIndex()];
  if (!ca.participating || !cb.participating) return false;
  if (ca.body < 0 && cb.body < 0) return false;  // static-static: never examined
  if (ca.body == cb.body) return false;
  return ObjectsCollide(ca.collider->sceneObject(), cb.collider->sceneObject());
}

void PhysicsBackend::OnPair(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                            const btDispatcherInfo& info) {
  const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (IsSim(a) || IsSim(b)) {
    if (CanPair(a, b)) {
      btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    } else if (pair.m_algorithm != nullptr) {
      // A manifold left from before (a collider disabled since) must not push the body.
      _broadphase.getOverlappingPairCache()->cleanOverlappingPair(pair, &dispatcher);
    }
    return;
  }
  // Broadphase pairs come from fattened boxes; most do not even touch by their exact boxes.
  if (!TestAabbAgainstAabb2(pair.m_pProxy0->m_aabbMin, pair.m_pProxy0->m_aabbMax,
                            pair.m_pProxy1->m_aabbMin, pair.m_pProxy1->m_aabbMax)) {
    return;
  }
  if (CanPair(a, b)) {
    TestColliders(static_cast<std::uint32_t>(a->getUserIndex()),
                  static_cast<std::uint32_t>(b->getUserIndex()));
  }
}

void PhysicsBackend::TestColliders(std::uint32_t a, std::uint32_t b) {
  ContactEntry e;
  e.lo = std::min(a, b);
  e.hi = std::max(a, b);
  const ColliderSlot& lo = _colliders[e.lo];
  const ColliderSlot& hi = _colliders[e.hi];
  const btTransform& tl = lo.object->getWorldTransform();
  const btTransform& th = hi.object->getWorldTransform();
  e.trigger = lo.isTrigger || hi.isTrigger;
  if (e.trigger) {
    if (!Overlaps(lo.shape.get(), tl, hi.shape.get(), th)) return;
  } else if (lo.isSphere && hi.isSphere) {
    const btVector3 offset = tl.getOrigin() - th.getOrigin();
    const btScalar length = offset.length();
    const btScalar gap = length - lo.shape->getMargin() - hi.shape->getMargin();
    if (gap > kSolidContactSlop) return;
    const btVector3 n = length > 1e-6f ? offset / length : btVector3(0.0f, 1.0f, 0.0f);
    e.normal = ToGlm(n);
    e.point = ToGlm(th.getOrigin() + n * (hi.shape->getMargin() + gap * 0.5f));
  } else {
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver penetration;
    btGjkPairDetector gjk(lo.shape.get(), hi.shape.get(), &simplex, &penetration);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = tl;
    input.m_transformB = th;
    btPointCollector result;
    gjk.getClosestPoints(input, result, nullptr);
    if (result.m_hasResult) {
      if (result.m_distance > kSolidContactSlop) return;
      e.normal = ToGlm(result.m_normalOnBInWorld);
      e.point = ToGlm(result.m_pointInWorld + result.m_normalOnBInWorld * result.m_distance * 0.5f);
    } else {
      // GJK found nothing usable (degenerate): fall back on the plain overlap test.
      if (!Overlaps(lo.shape.get(), tl, hi.shape.get(), th)) return;
      const btVector3 offset = tl.getOrigin() - th.getOrigin();
      e.normal = offset.fuzzyZero() ? glm::vec3(0, 1, 0) : ToGlm(offset.normalized());
      e.point = ToGlm((tl.getOrigin() + th.getOrigin()) * 0.5f);
    }
  }
  // A collider destroyed this frame is already out of contacts.
  if (lo.collider->isDestroying() || hi.collider->isDestroying()) return;
  e.loSerial = lo.serial;
  e.hiSerial = hi.serial;
  _current.push_back(e);
}

glm::vec3 PhysicsBackend::VelocityOf(const ColliderSlot& s) const {
  return s.body >= 0 ? _bodies[s.body].velocityAtStep : glm::vec3(0.0f);
}

void PhysicsBackend::Diff() {
  std::sort(_current.begin(), _current.end());
  _hooks.clear();
  _enters.clear();
  auto make = [&](HookKind kind, const ContactEntry& e) {
    const ColliderSlot& lo = _colliders[e.lo];
    const ColliderSlot& hi = _colliders[e.hi];
    PendingHook h;
    h.kind = kind;
    h.lo = Ref<Collider>(lo.collider);
    h.hi = Ref<Collider>(hi.collider);
    h.point = e.point;
    h.normal = e.normal;
    h.loVelocity = VelocityOf(lo);
    h.hiVelocity = VelocityOf(hi);
    return h;
  };
  auto stillLive = [&](std::uint32_t slot, std::uint32_t serial) {
    const ColliderSlot& s = _colliders[slot];
    return s.collider != nullptr && s.serial == serial && s.participating &&
           !s.collider->isDestroying();
  };
  auto ended = [&](const ContactEntry& e) {
    // Both still in play: a real exit. Otherwise the contact ended silently already.
    if (stillLive(e.lo, e.loSerial) && stillLive(e.hi, e.hiSerial)) {
      _hooks.push_back(make(e.trigger ? HookKind::TriggerExit : HookKind::CollisionExit, e));
    }
  };
  auto began = [&](const ContactEntry& e) {
    _enters.push_back(make(e.trigger ? HookKind::TriggerEnter : HookKind::CollisionEnter, e));
  };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < _previous.size() || j < _current.size()) {
    if (j == _current.size() || (i < _previous.size() && _previous[i] < _current[j])) {
      ended(_previous[i++]);
    } else if (i == _previous.size() || _current[j] < _previous[i]) {
      began(_current[j++]);
    } else {
      ++i;
      ++j;
    }
  }
  // Exits first: a collider that moved from one volume into another leaves before it enters.
  _hooks.insert(_hooks.end(), _enters.begin(), _enters.end());
  _enters.clear();
  std::swap(_previous, _current);
}

bool PhysicsBackend::AreTouching(const Collider& a, const Collider& b) const {
  if (a._slot < 0 || b._slot < 0 || a._slot == b._slot) return false;
  const ColliderSlot& sa = _colliders[static_cast<std::uint32_t>(a._slot)];
  const ColliderSlot& sb = _colliders[static_cast<std::uint32_t>(b._slot)];
  // A contact that ended silently since the step (a collider disabled or destroying) is over.
  if (!sa.participating || !sb.participating || a.isDestroying() || b.isDestroying()) return false;
  ContactEntry key;
  key.lo = static_cast<std::uint32_t>(std::min(a._slot, b._slot));
  key.hi = static_cast<std::uint32_t>(std::max(a._slot, b._slot));
  key.loSerial = _colliders[key.lo].serial;
  key.hiSerial = _colliders[key.hi].serial;
  return std::binary_search(_previous.begin(), _previous.end(), key);
}

void PhysicsBackend::Deliver(const PendingHook& hook) {
  Component::HookBit bit = Component::kHookTriggerEnter;
  switch (hook.kind) {
    case HookKind::TriggerEnter:
      bit = Component::kHookTriggerEnter;
      break;
    case HookKind::TriggerExit:
      bit = Component::kHookTriggerExit;
      break;
    case HookKind::CollisionEnter:
      bit = Component::kHookCollisionEnter;
      break;
    case HookKind::CollisionExit:
      bit = Component::kHookCollisionExit;
      break;
  }
  auto inPlay = [](const Collider* c) {
    return c != nullptr && c->isActiveAndEnabled() && !c->isDestroying();
  };
  auto collect = [&](const SceneObject& object) {
    for (const auto& component : object.components()) {
      if (!component->lacksHook(bit)) _receivers.emplace_back(component.get());
    }
  };
  for (int side = 0; side < 2; ++side) {
    const Ref<Collider>& selfRef = side == 0 ? hook.lo : hook.hi;
    const Ref<Collider>& otherRef = side == 0 ? hook.hi : hook.lo;
    Collider* self = selfRef.Get();
    if (!inPlay(self) || !inPlay(otherRef.Get())) return;
    _receivers.clear();
    collect(self->sceneObject());
    const Rigidbody* body = self->attachedRigidbody();
    if (body != nullptr && &body->sceneObject() != &self->sceneObject()) {
      collect(body->sceneObject());
    }
    for (std::size_t i = 0; i < _receivers.size(); ++i) {
      // Any earlier hook may have ended the contact (disabled, deactivated, destroyed).
      self = selfRef.Get();
      Collider* other = otherRef.Get();
      if (!inPlay(self) || !inPlay(other)) return;
      Component* receiver = _receivers[i].Get();
      if (receiver == nullptr || receiver->lacksHook(bit) || !receiver->isActiveAndEnabled()) {
        continue;
      }
      if (hook.kind == HookKind::TriggerEnter) {
        ComponentHooks::TriggerEnter(*receiver, *other);
      } else if (hook.kind == HookKind::TriggerExit) {
        ComponentHooks::TriggerExit(*receiver, *other);
      } else {
        Collision collision;
        collision.thisCollider = self;
        collision.collider = other;
        collision.rigidbody = other->attachedRigidbody();
        const bool enter = hook.kind == HookKind::CollisionEnter;
        collision.contactCount = enter ? 1 : 0;
        if (enter) {
          collision.point = hook.point;
          collision.normal = side == 0 ? hook.normal : -hook.normal;
        }
        collision.relativeVelocity =
            side == 0 ? hook.hiVelocity - hook.loVelocity : hook.loVelocity - hook.hiVelocity;
        if (enter) {
          ComponentHooks::CollisionEnter(*receiver, collision);
        } else {
          ComponentHooks::CollisionExit(*receiver, collision);
        }
      }
    }
  }
}

void PhysicsBackend::IgnoreLayerCollision(int a, int b, bool ignore) {
  const bool wasIgnored = !LayersCollide(a, b);
  if (ignore) {
    _layerCollides[a] &= ~(1u << b);
    _layerCollides[b] &= ~(1u << a);
  } else {
    _layerCollides[a] |= 1u << b;
    _layerCollides[b] |= 1u << a;
  }
  _anyLayerIgnored = std::any_of(_layerCollides.begin(), _layerCollides.end(),
                                 [](std::uint32_t row) { return row != 0xFFFFFFFFu; });
  if (wasIgnored && !ignore) {
    // Pairs refused so far must be found again.
    for (const Watch& w : _watched) {
      const int layer = _colliders[w.slot].collider->sceneObject().layer();
      if (layer == a || layer == b) RefreshPairs(w.slot);
    }
  }
}

// Queries ----------------------------------------------------------------------------------------

bool PhysicsBackend::QueryAccepts(const btCollisionObject* object, std::uint32_t layerMask,
                                  bool hitTriggers) const {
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
  if (!(maxDistance > 0.0f)) return false;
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
  hit.distance = fraction * distance;
  hit.collider = _colliders[nearest.m_collisionObject->getUserIndex()].collider;
  return true;
}

int PhysicsBackend::OverlapSphere(const glm::vec3& center, float radius, std::uint32_t layerMask,
                                  std::vector<Collider*>& out, bool hitTriggers) {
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
      if (!backend->QueryAccepts(object, mask, triggers)) return true;
      const ColliderSlot& s = backend->_colliders[object->getUserIndex()];
      if (Overlaps(sphere, pose, s.shape.get(), object->getWorldTransform())) {
        out->push_back(s.collider);
      }
      return true;
    }
  };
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
