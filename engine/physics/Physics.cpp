/*
 * Forwards static calls to the PhysicsWorld service of the active world. The world is looked up
 * afresh on each call, so no pointer outlives a change of world. With no live world, the error
 * line names the operation and the caller gets a neutral result: false, 0 or no action.
 */
#include "engine/physics/Physics.h"

#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {
PhysicsWorld* ActivePhysics(const char* operation) {
  World* world = World::Active();
  if (world == nullptr) {
    Log::Error(std::string("Physics::") + operation + ": there is no live world");
    return nullptr;
  }
  return &world->Service<PhysicsWorld>();
}
}  // namespace

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      std::uint32_t layerMask, RaycastHit& hit, QueryTriggerInteraction triggers) {
  PhysicsWorld* physics = ActivePhysics("Raycast");
  return physics != nullptr &&
         physics->Raycast(origin, direction, maxDistance, layerMask, hit, triggers);
}

int Physics::OverlapSphere(const glm::vec3& center, float radius, std::uint32_t layerMask,
                           std::vector<Collider*>& out, QueryTriggerInteraction triggers) {
  // Cleared before the lookup, so that without a live world the caller gets an empty list and not
  // the results of an earlier query.
  out.clear();
  PhysicsWorld* physics = ActivePhysics("OverlapSphere");
  return physics != nullptr ? physics->OverlapSphere(center, radius, layerMask, out, triggers) : 0;
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (PhysicsWorld* physics = ActivePhysics("IgnoreLayerCollision")) {
    physics->IgnoreLayerCollision(a, b, ignore);
  }
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
  PhysicsWorld* physics = ActivePhysics("GetIgnoreLayerCollision");
  return physics != nullptr && physics->GetIgnoreLayerCollision(a, b);
}

}  // namespace engine
