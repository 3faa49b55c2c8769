#pragma once
// What OnCollisionEnter/Exit hear about a contact between two solid colliders.
#include <glm/glm.hpp>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneObject.h"

namespace engine {

/// Seen from the receiving side; the pointers are valid during the hook only.
struct Collision {
  /// The receiving side's own collider.
  Collider* thisCollider = nullptr;
  /// The other collider.
  Collider* collider = nullptr;
  /// The other collider's rigid body, or nullptr when it is static.
  Rigidbody* rigidbody = nullptr;
  /// World point of the deepest contact (midway between the surfaces). Zero on exit.
  glm::vec3 point{0.0f};
  /// Unit normal at `point`, pointing from the other collider towards this one. Zero on exit.
  glm::vec3 normal{0.0f};
  /// The other body's velocity minus this one's, at the start of the step (m/s, world).
  glm::vec3 relativeVelocity{0.0f};
  /// 1 on enter, 0 on exit.
  int contactCount = 0;

  /// The other party: the other rigid body's object when it has one, else the collider's.
  SceneObject& sceneObject() const {
    return rigidbody != nullptr ? rigidbody->sceneObject() : collider->sceneObject();
  }
};

}  // namespace engine
