#pragma once
// The Bullet side of PhysicsWorld. Private to engine/physics: nothing outside includes it.
// One class, its sources split by concern: PhysicsBackend.cpp (construction, the step),
// PhysicsBackendSync.cpp (colliders, their bodies and sync), PhysicsBackendBodies.cpp,
// PhysicsBackendContacts.cpp (pair filter, exact tests, enter/exit), PhysicsBackendQueries.cpp.
//
// Design:
// - Every registered collider owns one btCollisionObject (its "collider object") with its own
//   shape in world space (lossy scale baked in, the collider's center in the pose). It is the unit
//   of contact reporting, queries and enabling, and it only moves when we sync it from its
//   transform (Transform::worldVersion() changed). Only enabled colliders on active objects are
//   watched for moves, so pooled (disabled) objects cost nothing per step; a collider scaled to a
//   point (a hidden pickup) is left where it shrank until it grows again. A watched transform
//   lists itself in the world when it changes (Transform::AddWatcher), so a step looks only at
//   the colliders that moved, never at every still one of a large level.
// - A collider's body (the nearest Rigidbody up its chain) is cached and looked up again only when
//   a parent changed somewhere up the chain (Transform::parentStamp()), or a body comes or goes.
// - A dynamic rigid body adds a btRigidBody (its "sim body") whose compound shape shares the
//   shapes of its solid colliders. Only sim bodies are integrated; they meet static and kinematic
//   solid colliders and each other, through Bullet's persistent manifolds and solver. Their own
//   colliders follow them through the transforms like any other collider and only report.
// - Pairs come from Bullet's broadphase, filtered by CanPair (static-static never, same body
//   never, layer matrix). Each collider's proxy carries its layer bit and the layers it meets as
//   Bullet's group and mask, so a pair of layers that do not meet is turned away before any slot
//   is read; they are refreshed when the collider moves or the matrix changes, so a layer changed
//   on a still collider counts from its next move. A layer that ignores itself (the nails) keeps
//   its proxies in a tree of its own that its members never search (LayeredBroadphase). For
//   collider pairs our near callback runs an exact test (GJK) each step and records the touching
//   ones, so no manifold exists for them; enter/exit hooks come from the difference of two sorted
//   lists of touching pairs, delivered after Bullet is done, by where the pairs' colliders are
//   (slot numbers are the world's history: a level placed again must hear its contacts alike).
// - A contact is keyed by both slots and their serials. A slot's serial changes when its contacts
//   must end silently (disable, deactivate, destroy, trigger change), so the old key just drops.
// - Disabling keeps the Bullet objects in the world: it clears `participating`, which CanPair and
//   the queries read; enabling again re-finds the pairs with one broadphase box test.
// - New collider objects enter the broadphase in batches, at the next sync, in a shuffled order:
//   a level's targets are laid out along the track, and inserting them one by one in that order
//   grows the box tree into a chain, which made loading quadratic in the number of colliders.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/LayeredBroadphase.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace engine {
class Collider;
class Rigidbody;
class Transform;
class World;
}  // namespace engine

namespace engine::detail {

inline btVector3 ToBt(const glm::vec3& v) {
  return {v.x, v.y, v.z};
}
inline glm::vec3 ToGlm(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const glm::quat& q) {
  return {q.x, q.y, q.z, q.w};
}
inline glm::quat ToGlm(const btQuaternion& q) {
  return {q.w(), q.x(), q.y(), q.z()};
}

/// Resizes a box made as btBoxShape(1, 1, 1) in place (shapes are shared with compounds and
/// pairs, so they are never replaced). The unscaled outer size stays 1, so the local scaling is
/// the half extents; the margin shrinks first for thin boxes, as btBoxShape's constructor does.
inline void ResizeBox(btBoxShape& box, const btVector3& halfExtents) {
  const btScalar smallest = halfExtents[halfExtents.minAxis()];
  box.setMargin(std::min<btScalar>(CONVEX_DISTANCE_MARGIN, smallest * 0.1f));
  box.setLocalScaling(halfExtents);
}

/// The world shape of a collider as its transform stands now.
struct ColliderGeometry {
  btTransform pose;
  /// Box: half extents. Sphere: the radius in x.
  glm::vec3 extent{0.0f};
  bool valid = true;  // false when the transform holds non-finite numbers
};
ColliderGeometry ComputeGeometry(const Collider& collider);

struct ColliderSlot {
  Collider* collider = nullptr;  // nullptr: a free slot
  std::unique_ptr<btCollisionObject> object;
  std::unique_ptr<btConvexInternalShape> shape;
  glm::vec3 appliedExtent{-1.0f};
  std::uint32_t serial = 0;
  std::int32_t body = -1;   // body slot, -1: static
  std::int32_t watch = -1;  // index in the watch list while participating
  // The next collider in play on the same transform (Transform::watcherTag() holds the first).
  std::int32_t nextOnTransform = -1;
  int filteredLayer = -1;  // the layer whose filter the proxy carries, -1: none known
  std::int32_t compoundChild = -1;
  bool isSphere = false;
  bool isTrigger = false;
  bool participating = false;  // enabled, on an active object
  bool reportedBadPose = false;
  bool inWorld = false;  // false until the next sync adds it to the broadphase
  bool hidden = false;   // shrunk to a point when last synced: its pose is left as it was
  // Transform::latestParentStamp() when the body was last resolved or the chain last checked.
  std::uint64_t chainCheckedAt = 0;
};

struct BodySlot {
  Rigidbody* body = nullptr;  // nullptr: a free slot
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> sim;
  std::vector<std::uint32_t> colliders;  // attached collider slots
  glm::vec3 lastPosition{0.0f};          // kinematic velocity is measured from it
  glm::vec3 velocityAtStep{0.0f};        // before the step: what contacts report
  std::uint32_t lastVersion = 0;
  std::uint32_t versionAfterWrite = 0;  // a different version later means a teleport
  std::int32_t dynamicIndex = -1;
  int depth = 0;
  int solidChildren = 0;
  // What the sim body was last given.
  float appliedMass = -1.0f;
  float appliedDrag = -1.0f;
  float appliedAngularDrag = -1.0f;
  float appliedDt = -1.0f;
  std::uint32_t appliedConstraints = 0;
  bool appliedGravity = true;
  bool participating = false;
  bool dynamic = false;
  bool compoundDirty = false;
  bool childPosesDirty = false;
  bool settingsDirty = true;
};

/// One touching pair of one step (lo < hi are collider slots).
struct ContactEntry {
  std::uint32_t lo = 0;
  std::uint32_t loSerial = 0;
  std::uint32_t hi = 0;
  std::uint32_t hiSerial = 0;
  bool trigger = false;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};  // from hi towards lo

  bool operator<(const ContactEntry& o) const {
    if (lo != o.lo) return lo < o.lo;
    if (hi != o.hi) return hi < o.hi;
    if (loSerial != o.loSerial) return loSerial < o.loSerial;
    return hiSerial < o.hiSerial;
  }
};

enum class HookKind : std::uint8_t { TriggerEnter, TriggerExit, CollisionEnter, CollisionExit };

/// Where a collider is, as hooks are ordered: its centre (z, x, y), then its extent, each as a
/// key that sorts as the float does (see PlaceKey), so the order is strict even for NaN.
using ColliderPlace = std::array<std::uint32_t, 6>;

struct PendingHook {
  HookKind kind = HookKind::TriggerEnter;
  Ref<Collider> lo;
  Ref<Collider> hi;
  // Where the pair's colliders are, the lesser place first: the order hooks are delivered in.
  ColliderPlace firstPlace{};
  ColliderPlace secondPlace{};
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};  // from hi towards lo
  glm::vec3 loVelocity{0.0f};
  glm::vec3 hiVelocity{0.0f};
  std::uint32_t sequence = 0;  // made in slot order: equal places keep it
};

class PhysicsBackend;

class Dispatcher final : public btCollisionDispatcher {
 public:
  Dispatcher(btCollisionConfiguration* configuration, PhysicsBackend& backend);
  PhysicsBackend& backend;
};

class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  /// Pairs and narrow phase without a solver step (no dynamic body needs one).
  void DetectOnly() { performDiscreteCollisionDetection(); }
  /// Bullet's version updates every object's box; ours syncs collider objects itself, so only the
  /// sim bodies (which Bullet moves) need it here.
  void performDiscreteCollisionDetection() override;
};

class PairFilter final : public btOverlapFilterCallback {
 public:
  explicit PairFilter(const PhysicsBackend& backend) : _backend(backend) {}
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;

 private:
  const PhysicsBackend& _backend;
};

class PhysicsBackend {
 public:
  PhysicsBackend(PhysicsWorld& owner, World& world);
  ~PhysicsBackend();
  PhysicsBackend(const PhysicsBackend&) = delete;
  PhysicsBackend& operator=(const PhysicsBackend&) = delete;

  // Colliders (called from Collider's hooks).
  void RegisterCollider(Collider& collider);
  void UnregisterCollider(Collider& collider);
  void SetColliderParticipating(Collider& collider, bool participating);
  void RefreshCollider(Collider& collider);
  Rigidbody* AttachedBody(const Collider& collider) const;

  // Rigid bodies (called from Rigidbody's hooks).
  void RegisterBody(Rigidbody& body);
  void UnregisterBody(Rigidbody& body);
  void SetBodyParticipating(Rigidbody& body, bool participating);

  void Sync();
  void Simulate(float dt);

  bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
               std::uint32_t layerMask, RaycastHit& hit, bool hitTriggers);
  int OverlapSphere(const glm::vec3& center, float radius, std::uint32_t layerMask,
                    std::vector<Collider*>& out, bool hitTriggers);

  void IgnoreLayerCollision(int a, int b, bool ignore);
  bool LayersCollide(int a, int b) const { return ((_layerCollides[a] >> b) & 1u) != 0; }
  /// The layer matrix test for two objects; free while no pair of layers is ignored.
  bool ObjectsCollide(const SceneObject& a, const SceneObject& b) const {
    return !_anyLayerIgnored || LayersCollide(a.layer(), b.layer());
  }

  int activeColliderCount() const { return static_cast<int>(_watched.size()); }
  int contactCount() const { return static_cast<int>(_previous.size()); }
  bool AreTouching(const Collider& a, const Collider& b) const;

  // Bullet callbacks.
  bool CanPair(const btCollisionObject* a, const btCollisionObject* b) const;
  void OnPair(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
              const btDispatcherInfo& info);
  /// Whether a query may report this object.
  bool QueryAccepts(const btCollisionObject* object, std::uint32_t layerMask,
                    bool hitTriggers) const;

 private:
  struct Watch {
    const Transform* transform;
    std::uint32_t version;
    std::uint32_t slot;
  };

  void AddPendingColliders();
  void SyncSlot(std::uint32_t index);
  struct LayerFilter {
    int group;  // the collider's layer bit
    int mask;   // the layers it meets
  };
  LayerFilter FilterFor(const Collider& collider) const;
  /// Writes the layer filter into the collider's broadphase proxy (moves and matrix changes).
  void ApplyLayerFilter(ColliderSlot& slot);
  /// Takes the collider in or out of its transform's list of colliders in play.
  void LinkToTransform(std::uint32_t index);
  void UnlinkFromTransform(std::uint32_t index);
  /// Whether a parent changed anywhere up the collider's chain since its body was resolved.
  static bool ChainChanged(ColliderSlot& slot);
  void ApplyGeometry(ColliderSlot& slot);
  void ApplyObjectFlags(ColliderSlot& slot);
  void RefreshPairs(std::uint32_t index);
  void RefreshPairs(btCollisionObject* object);
  void Reattach(std::uint32_t index, const Rigidbody* leaving = nullptr);
  std::int32_t ResolveBody(const Collider& collider, const Rigidbody* leaving) const;
  void DetachFromBody(std::uint32_t index);
  static void SanitizeFields(Collider& collider);

  void ApplyBodySettings(float dt);
  void SetDynamic(std::uint32_t index, bool dynamic);
  void PrepareSims(float dt);
  void RebuildCompound(BodySlot& body);
  void UpdateChildPoses(BodySlot& body);
  void ApplySimSettings(BodySlot& body, float dt);
  void WriteBack();
  static void SanitizeBody(Rigidbody& body);

  void TestColliders(std::uint32_t a, std::uint32_t b);
  /// Sorts this step's contacts as ContactEntry's order says.
  void SortCurrent();
  void Diff();
  ColliderPlace PlaceOf(std::uint32_t slot) const;
  void Deliver(const PendingHook& hook);
  glm::vec3 VelocityOf(const ColliderSlot& slot) const;

  PhysicsWorld& _owner;
  World& _world;
  // Bullet, in construction order (destroyed in reverse).
  btDefaultCollisionConfiguration _configuration;
  Dispatcher _dispatcher;
  PairFilter _filter;
  LayeredBroadphase _broadphase;
  btSequentialImpulseConstraintSolver _solver;
  DynamicsWorld _dynamics;
  btSphereShape _querySphere{1.0f};

  std::vector<ColliderSlot> _colliders;
  std::vector<std::uint32_t> _freeColliders;
  std::vector<std::uint32_t> _pendingColliders;  // registered, not yet in the broadphase
  std::vector<Watch> _watched;
  std::vector<BodySlot> _bodies;
  std::vector<std::uint32_t> _freeBodies;
  std::vector<std::uint32_t> _dynamicBodies;
  std::vector<std::uint32_t> _writeOrder;
  std::array<std::uint32_t, 32> _layerCollides{};

  std::vector<ContactEntry> _current;
  std::vector<ContactEntry> _previous;
  struct SortKey {
    std::uint64_t pair;  // lo, hi
    std::uint32_t index;
  };
  std::vector<SortKey> _sortKeys;
  std::vector<ContactEntry> _sorted;
  std::vector<PendingHook> _hooks;
  std::vector<PendingHook> _enters;
  std::vector<Ref<Component>> _receivers;
  std::vector<Collider*> _scratchColliders;
  std::vector<std::uint32_t> _scratchSlots;
  glm::vec3 _appliedGravity{0.0f};
  bool _anyLayerIgnored = false;
  bool _stepping = false;
};

}  // namespace engine::detail
