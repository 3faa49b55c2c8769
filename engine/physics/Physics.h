#pragma once
// Scene-wide physics calls on the active world (World::Active()), for game code that has no
// world at hand. Without a live world they log an error and report nothing.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/PhysicsWorld.h"

namespace engine {

class Physics {
 public:
  /// PhysicsWorld::Raycast on the active world.
  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      std::uint32_t layerMask, RaycastHit& hit,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// PhysicsWorld::OverlapSphere on the active world.
  static int OverlapSphere(const glm::vec3& center, float radius, std::uint32_t layerMask,
                           std::vector<Collider*>& out,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// PhysicsWorld::IgnoreLayerCollision on the active world.
  static void IgnoreLayerCollision(int a, int b, bool ignore = true);
  static bool GetIgnoreLayerCollision(int a, int b);
};

}  // namespace engine
