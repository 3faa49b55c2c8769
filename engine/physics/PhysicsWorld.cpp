/*
 * Stands in front of the physics backend: it checks layer numbers, settles whether a query meets
 * triggers and passes the work on. The world drives it through RunStage, which runs one step at
 * the physics stage, while colliders and rigid bodies, as friends, reach the same backend
 * directly.
 */
#include "engine/physics/PhysicsWorld.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/detail/PhysicsBackend.h"

namespace engine {
namespace {
bool ValidLayers(const char* operation, int a, int b) {
  if (a >= 0 && a < LayerMask::kLayerCount && b >= 0 && b < LayerMask::kLayerCount) return true;
  Log::Error(std::string(operation) + ": layers " + std::to_string(a) + " and " +
             std::to_string(b) + " must lie in 0..31");
  return false;
}
}  // namespace

Rigidbody* RaycastHit::rigidbody() const {
  // Looked up when asked, not stored with the hit, so the answer is the collider's body at the
  // time of the call.
  return collider != nullptr ? collider->attachedRigidbody() : nullptr;
}

Transform* RaycastHit::transform() const {
  return collider != nullptr ? &collider->transform() : nullptr;
}

PhysicsWorld::PhysicsWorld(World& world)
    : _backend(std::make_unique<detail::PhysicsBackend>(*this, world)) {}

// Defaulted here because destroying the unique_ptr needs the complete PhysicsBackend type, which
// the header only forward-declares.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (!ValidLayers("IgnoreLayerCollision", a, b)) return;
  _backend->IgnoreLayerCollision(a, b, ignore);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  // An invalid pair answers false, just like a pair that does meet; only the error line tells them
  // apart.
  if (!ValidLayers("GetIgnoreLayerCollision", a, b)) return false;
  return !_backend->LayersCollide(a, b);
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           std::uint32_t layerMask, RaycastHit& hit,
                           QueryTriggerInteraction triggers) {
  // UseGlobal reads queriesHitTriggers on every call, so a change to it counts from the next
  // query. Ignore matches neither test and ends up false.
  const bool hitTriggers = triggers == QueryTriggerInteraction::UseGlobal
                               ? queriesHitTriggers
                               : triggers == QueryTriggerInteraction::Collide;
  return _backend->Raycast(origin, direction, maxDistance, layerMask, hit, hitTriggers);
}

int PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::uint32_t layerMask,
                                std::vector<Collider*>& out, QueryTriggerInteraction triggers) {
  const bool hitTriggers = triggers == QueryTriggerInteraction::UseGlobal
                               ? queriesHitTriggers
                               : triggers == QueryTriggerInteraction::Collide;
  return _backend->OverlapSphere(center, radius, layerMask, out, hitTriggers);
}

void PhysicsWorld::SyncTransforms() {
  _backend->Sync();
}

void PhysicsWorld::Simulate(float dt) {
  _backend->Simulate(dt);
}

int PhysicsWorld::activeColliderCount() const {
  return _backend->activeColliderCount();
}

int PhysicsWorld::contactCount() const {
  return _backend->contactCount();
}

bool PhysicsWorld::AreTouching(const Collider& a, const Collider& b) const {
  return _backend->AreTouching(a, b);
}

void PhysicsWorld::RunStage(World& world, FrameStage stage) {
  // Steps by the fixed delta, not the frame's, and lets the other stages pass.
  if (stage == FrameStage::Physics) Simulate(world.time().fixedDeltaTime);
}

}  // namespace engine
