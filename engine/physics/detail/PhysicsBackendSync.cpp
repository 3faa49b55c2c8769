/*
 * Keeps Bullet's collision objects in step with the engine's colliders. RegisterCollider fills a
 * slot and queues it, and the next Sync puts the queued objects into the collision world, then
 * updates the slots whose transforms moved. Only participating colliders are watched: each has an
 * entry in _watched and a place in a list threaded through the slots from its transform's watcher
 * tag. SyncSlot is the common path for a change; it settles the owning body, the layer filter and
 * the geometry in that order. Changes that affect a dynamic body's compound are only flagged here,
 * through compoundDirty and childPosesDirty.
 */
#include "engine/physics/detail/PhysicsBackend.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <random>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/detail/PhysicsBackendHelpers.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"

namespace engine::detail {

// Geometry ---------------------------------------------------------------------------------------

ColliderGeometry ComputeGeometry(const Collider& collider) {
  // Works in world space and drops the sign of scale and size: a box of size (2, 1, 1) under scale
  // (-3, 1, 1) gets half extents (3, 0.5, 0.5). A sphere stays round by taking the largest axis,
  // so radius 0.5 under (1, 4, 2) becomes 2, stored in extent.x.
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
  // The identity pose is only a filler that keeps non-finite numbers out of Bullet; callers must
  // check valid before using the pose.
  g.pose = g.valid ? btTransform(ToBt(rotation), ToBt(center)) : btTransform::getIdentity();
  return g;
}

// Colliders --------------------------------------------------------------------------------------

void PhysicsBackend::SanitizeFields(Collider& c) {
  // Corrections are written back into the component, so the game reads the replaced values too and
  // the same bad value is not reported again on the next refresh.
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
  // Freed slots are reused before the array grows. A reused slot still holds its old values, so
  // the fields needed below are reset by hand; serial is deliberately left to run on.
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
  // No computed extent is negative, so this forces ApplyGeometry to size the new shape, whose
  // dimensions below are placeholders.
  s.appliedExtent = glm::vec3(-1.0f);
  s.participating = false;
  s.reportedBadPose = false;
  s.filteredLayer = -1;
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

  s.hidden = false;
  // ResolveBody walks the whole parent chain right after this, so ChainChanged only has to look
  // for parent changes made later than this stamp.
  s.chainCheckedAt = Transform::latestParentStamp();
  s.body = ResolveBody(c, nullptr);
  if (s.body >= 0) {
    BodySlot& b = _bodies[s.body];
    b.colliders.push_back(index);
    if (b.dynamic) b.compoundDirty = true;
  }
  // Has to follow ResolveBody, because the flags depend on whether the slot has a body and whether
  // that body is dynamic.
  ApplyObjectFlags(s);
  s.inWorld = false;
  // Entering the world waits for the next Sync, so a level's worth of colliders goes in as one
  // batch.
  _pendingColliders.push_back(index);
}

void PhysicsBackend::UnregisterCollider(Collider& c) {
  if (c._slot < 0) return;
  const auto index = static_cast<std::uint32_t>(c._slot);
  // The order matters: leaving play needs the collider's transform, detaching needs the live shape
  // to take it out of the compound, and the object must leave the Bullet world before it is freed.
  SetColliderParticipating(c, false);
  DetachFromBody(index);
  ColliderSlot& s = _colliders[index];
  if (s.inWorld) _dynamics.removeCollisionObject(s.object.get());
  s.inWorld = false;  // a pending entry for this slot is skipped unless the slot is taken again
  s.object.reset();
  s.shape.reset();
  s.collider = nullptr;
  // The index will be handed out again, so the raised serial is what tells the slot's next
  // collider from this one.
  ++s.serial;
  _freeColliders.push_back(index);
  c._slot = -1;
}

void PhysicsBackend::SetColliderParticipating(Collider& c, bool participating) {
  if (c._slot < 0) return;
  const auto index = static_cast<std::uint32_t>(c._slot);
  ColliderSlot& s = _colliders[index];
  // Repeated calls stop here, which keeps AddWatcher and RemoveWatcher balanced and leaves one
  // _watched entry per participating collider.
  if (s.participating == participating) return;
  s.participating = participating;
  if (s.body >= 0 && _bodies[s.body].dynamic && !s.isTrigger) _bodies[s.body].compoundDirty = true;
  if (participating) {
    s.watch = static_cast<std::int32_t>(_watched.size());
    // The current version is stored because SyncSlot below already applies this pose; Sync then
    // acts only on later moves.
    _watched.push_back({&c.transform(), c.transform().worldVersion(), index});
    c.transform().AddWatcher();
    LinkToTransform(index);
    s.hidden = false;  // it may have moved while out of play
    SyncSlot(index);
    RefreshPairs(index);
  } else {
    ++s.serial;  // its contacts end here, without exit hooks
    c.transform().RemoveWatcher();
    UnlinkFromTransform(index);
    const auto at = static_cast<std::size_t>(s.watch);
    // Swap with the last entry and pop: removing entry 1 of 4 moves entry 3 into its place, and
    // the moved entry's slot learns its new position. If the entry is itself the last, it is
    // copied onto itself and its watch is cleared below.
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
    // A trigger and a solid collider have different contacts, so the change counts as a new
    // occupant of the slot.
    ++s.serial;
    ApplyObjectFlags(s);
    if (s.body >= 0 && _bodies[s.body].dynamic) _bodies[s.body].compoundDirty = true;
  }
  s.appliedExtent = glm::vec3(-1.0f);  // re-read size / radius
  // Looks the body up again whether or not a parent changed, unlike SyncSlot, which asks
  // ChainChanged first.
  Reattach(index);
  SyncSlot(index);
  if (s.participating) RefreshPairs(index);
}

// Returns the body settled at the last attach, without a fresh walk up the parents; null when the
// collider is unregistered or has no body.
Rigidbody* PhysicsBackend::AttachedBody(const Collider& c) const {
  if (c._slot < 0) return nullptr;
  const std::int32_t body = _colliders[c._slot].body;
  return body >= 0 ? _bodies[body].body : nullptr;
}

void PhysicsBackend::ApplyGeometry(ColliderSlot& s) {
  const ColliderGeometry g = ComputeGeometry(*s.collider);
  if (!g.valid) {
    // Logged once per bad spell: the flag is cleared by the next valid pose, so a transform that
    // stays broken does not repeat the error at every move.
    if (!s.reportedBadPose) {
      Log::Error(std::string(TypeName(*s.collider)) + " on '" + s.collider->name() +
                 "': the transform is not finite; the collider keeps its last pose");
      s.reportedBadPose = true;
    }
    return;
  }
  s.reportedBadPose = false;
  // Most moves leave the size alone, so the shape is touched only when the extent differs. A
  // resized compound child also makes its body's compound out of date.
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
  // Without a broadphase handle the object is still pending, and its box is computed when it is
  // added.
  if (s.object->getBroadphaseHandle() != nullptr) _dynamics.updateSingleAabb(s.object.get());
}

void PhysicsBackend::ApplyObjectFlags(ColliderSlot& s) {
  // The flags matter only to sim bodies: statics and kinematics push them, followers do not.
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  // Bodiless colliders are left asleep, while those under a Rigidbody are kept from ever falling
  // asleep, as the body may carry them at any time.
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
  // A move may come with a new parent anywhere up the chain, and so with another body.
  if (ChainChanged(_colliders[index])) Reattach(index);
  // Taken after Reattach, so the body read below is the one the collider belongs to now.
  ColliderSlot& slot = _colliders[index];
  ApplyLayerFilter(slot);
  // A collider shrunk to a point (a hidden pickup) stays where it was hidden until it grows again:
  // spinning or carrying it around meanwhile costs nothing here.
  const bool hidden = IsPoint(slot.collider->transform().lossyScale());
  // The move that shrinks it to a point is still applied, since slot.hidden is false at that time;
  // only later moves in the hidden state are skipped.
  if (hidden && slot.hidden) return;
  slot.hidden = hidden;
  ApplyGeometry(slot);
  if (slot.body >= 0 && _bodies[slot.body].dynamic) _bodies[slot.body].childPosesDirty = true;
}

PhysicsBackend::LayerFilter PhysicsBackend::FilterFor(const Collider& c) const {
  const int layer = c.sceneObject().layer();
  // The group is a single bit and the mask is the layer's row of the collision matrix: layer 3
  // gives group 8 and mask _layerCollides[3]. The layer must be below 32 for the shift.
  return {static_cast<int>(1u << layer), static_cast<int>(_layerCollides[layer])};
}

void PhysicsBackend::ApplyLayerFilter(ColliderSlot& s) {
  // Every move asks: answer from the slot while the layer is the one last applied (a change of
  // the matrix forgets it), without a look at the proxy.
  const int layer = s.collider->sceneObject().layer();
  if (layer == s.filteredLayer) return;
  btBroadphaseProxy* proxy = s.object->getBroadphaseHandle();
  // Returns before filteredLayer is set, so a pending collider is asked again once it has a proxy.
  if (proxy == nullptr) return;
  s.filteredLayer = layer;
  const LayerFilter filter = FilterFor(*s.collider);
  if (proxy->m_collisionFilterGroup == filter.group && proxy->m_collisionFilterMask == filter.mask)
    return;
  proxy->m_collisionFilterGroup = filter.group;
  proxy->m_collisionFilterMask = filter.mask;
  // The proxy's filter has changed behind the broadphase's back, so it must be told to file the
  // proxy anew.
  _broadphase.Refile(proxy);
}

// Pushes the slot onto the front of its transform's list. With slot 4 linked first and slot 7
// second, the tag is 7, slot 7 points to 4, and 4 holds whatever the tag was before; a negative
// value ends the list.
void PhysicsBackend::LinkToTransform(std::uint32_t index) {
  ColliderSlot& s = _colliders[index];
  Transform& t = s.collider->transform();
  s.nextOnTransform = t.watcherTag();
  t.SetWatcherTag(static_cast<std::int32_t>(index));
}

void PhysicsBackend::UnlinkFromTransform(std::uint32_t index) {
  ColliderSlot& s = _colliders[index];
  Transform& t = s.collider->transform();
  const auto self = static_cast<std::int32_t>(index);
  // The head is held by the transform itself, so removing it means changing the tag; any other
  // slot is cut out by redirecting the one before it.
  if (t.watcherTag() == self) {
    t.SetWatcherTag(s.nextOnTransform);
  } else {
    for (std::int32_t at = t.watcherTag(); at >= 0; at = _colliders[at].nextOnTransform) {
      if (_colliders[at].nextOnTransform != self) continue;
      _colliders[at].nextOnTransform = s.nextOnTransform;
      break;
    }
  }
  s.nextOnTransform = -1;
}

bool PhysicsBackend::ChainChanged(ColliderSlot& s) {
  const std::uint64_t latest = Transform::latestParentStamp();
  // The latest stamp is shared by all transforms, so one comparison spares the walk while nothing
  // was reparented. With a slot checked at 10 and a latest stamp of 12, an ancestor stamped 11 or
  // 12 means a change.
  if (latest == s.chainCheckedAt) return false;  // no parent changed anywhere since
  bool changed = false;
  for (const Transform* t = &s.collider->transform(); t != nullptr && !changed; t = t->parent())
    changed = t->parentStamp() > s.chainCheckedAt;
  s.chainCheckedAt = latest;
  return changed;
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
  // A pending object has no proxy yet; AddPendingColliders finds its pairs when it enters the
  // tree.
  if (proxy == nullptr) return;
  Finder finder;
  finder.cache = _broadphase.getOverlappingPairCache();
  finder.self = proxy;
  _broadphase.aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, finder);
}

// The nearest registered body wins, starting with the collider's own object and going up. A body
// on its way out is passed as leaving and skipped, so the search continues to the next one above.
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
  // Relies on the index being listed: wherever s.body is set to a body, the index is also pushed
  // onto that body's list.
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
  _colliders[index].chainCheckedAt = Transform::latestParentStamp();
  const std::int32_t body = ResolveBody(*_colliders[index].collider, leaving);
  // An unchanged body ends the call before any list, compound or pair is touched.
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
  // The new flags and body can change which pairs matter, and the broadphase would not look again
  // until the collider moves.
  if (s.participating) RefreshPairs(index);
}

// Sync -------------------------------------------------------------------------------------------

void PhysicsBackend::AddPendingColliders() {
  if (_pendingColliders.empty()) return;
  // Fixed seed: the same build gives the same tree, so the same pair order, on every run.
  std::minstd_rand order(_pendingColliders.size());
  std::shuffle(_pendingColliders.begin(), _pendingColliders.end(), order);
  for (const std::uint32_t index : _pendingColliders) {
    ColliderSlot& s = _colliders[index];
    if (s.collider == nullptr || s.inWorld) continue;  // unregistered, or listed twice
    // Its pairs are found here, against everything already in the tree.
    const LayerFilter filter = FilterFor(*s.collider);
    // The filter is read now rather than at registration, so a layer changed in between is
    // respected.
    _dynamics.addCollisionObject(s.object.get(), filter.group, filter.mask);
    s.inWorld = true;
  }
  // No rebuild after a large batch: a tree grown in random order is balanced enough, Bullet
  // refines it a little every step, and a full rebuild cost a third of a large level's load.
  _pendingColliders.clear();
}

// Pending colliders go in first, so that those which also moved already have a proxy when their
// box and layer filter are updated.
void PhysicsBackend::Sync() {
  AddPendingColliders();
  // Only colliders in play watch their transforms, and each moved one leads to its own.
  _world.TakeMovedTransforms([&](Transform& moved) {
    for (std::int32_t at = moved.watcherTag(); at >= 0; at = _colliders[at].nextOnTransform) {
      Watch& w = _watched[static_cast<std::size_t>(_colliders[at].watch)];
      const std::uint32_t version = w.transform->worldVersion();
      // A transform reported as moved may still be at the version already applied, for instance
      // when its collider joined play after the move; such entries cost only this comparison.
      if (version == w.version) continue;
      w.version = version;
      SyncSlot(w.slot);
    }
  });
}

}  // namespace engine::detail
