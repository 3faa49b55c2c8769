#pragma once
// PhysicsWorld: the world's physics service (World::Service<PhysicsWorld>(), made by the first
// collider or rigid body). Once per fixed step, at FrameStage::Physics, it
//   1. applies rigid body settings and pending MovePosition/MoveRotation,
//   2. syncs the colliders whose Transform::worldVersion() changed since the last sync,
//   3. steps the dynamic bodies and writes their poses back to their transforms,
//   4. finds the contacts of this step and delivers the enter/exit hooks (see Collider.h),
//      after the step and never from inside Bullet.
// Queries sync moved colliders first, so they see this frame's transform writes.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/LayerMask.h"
#include "engine/scene/World.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;
namespace detail {
class PhysicsBackend;
}

/// Whether a query meets triggers.
enum class QueryTriggerInteraction {
  UseGlobal,  ///< as PhysicsWorld::queriesHitTriggers says
  Ignore,
  Collide
};

struct RaycastHit {
  /// World point where the ray meets the surface.
  glm::vec3 point{0.0f};
  /// Unit surface normal at `point`.
  glm::vec3 normal{0.0f};
  /// From the ray's origin to `point`.
  float distance = 0.0f;
  /// The collider hit; valid until it is destroyed (do not keep it across frames).
  Collider* collider = nullptr;

  /// The rigid body of the collider hit, or nullptr.
  Rigidbody* rigidbody() const;
  Transform* transform() const;
};

class PhysicsWorld final : public WorldService, public WorldSystem {
 public:
  /// Queries cap longer (or infinite) distances to this many world units.
  static constexpr float kMaxQueryDistance = 1.0e5f;

  /// m/s², applied from the next step.
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};
  /// What QueryTriggerInteraction::UseGlobal means.
  bool queriesHitTriggers = true;

  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;

  /// Makes colliders on layers a and b pass through each other (or meet again). Default: every
  /// pair of layers meets. Layers outside 0..31 are refused with an error line.
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  bool GetIgnoreLayerCollision(int a, int b) const;

  /// The nearest enabled collider on an active object, on a layer in `layerMask`, that the ray
  /// from `origin` along `direction` meets within `maxDistance`. A ray starting inside a shape
  /// does not hit that shape. Fills `hit` and returns true on a hit.
  bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
               std::uint32_t layerMask, RaycastHit& hit,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// Replaces `out` with the enabled colliders on active objects, on a layer in `layerMask`,
  /// that overlap the sphere (touching counts). Returns their number.
  int OverlapSphere(const glm::vec3& center, float radius, std::uint32_t layerMask,
                    std::vector<Collider*>& out,
                    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  /// Brings every moved collider up to date now (queries and steps do it themselves).
  void SyncTransforms();
  /// One physics step of `dt` seconds (the world calls it once per fixed step).
  void Simulate(float dt);

  /// Colliders that take part in contacts now (enabled, on active objects).
  int activeColliderCount() const;
  /// Pairs touching after the last step.
  int contactCount() const;
  /// Whether `a` and `b` touched after the last step (a trigger overlap or a solid contact) and
  /// both still take part: a contact ended silently since (a collider disabled, destroyed) is
  /// over. Lets a contact hook see what else the same step touched.
  bool AreTouching(const Collider& a, const Collider& b) const;

  void RunStage(World& world, FrameStage stage) override;

 private:
  friend class Collider;
  friend class Rigidbody;

  std::unique_ptr<detail::PhysicsBackend> _backend;
};

}  // namespace engine
