#pragma once
// Rigidbody: makes its object (and the colliders on it and below it) a moving body.
//
// Dynamic (isKinematic false): moved by the physics step under gravity, forces and collisions;
// the step writes its pose back to the transform. A transform write to the body (or to an
// ancestor) teleports it, keeping its velocity. It turns about its object's origin.
// Kinematic: follows its transform (written by code, tweens, or MovePosition); its velocity is
// measured from its moves between steps. A disabled Rigidbody, or one on an inactive object,
// does not simulate and counts as kinematic.
//
// The fields below take effect at the next physics step, so RagdollKiller-style code may set
// isKinematic = false and AddForce in the same breath.
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Component.h"

namespace engine {

class PhysicsWorld;
namespace detail {
class PhysicsBackend;
}

/// How AddForce reads its vector (all world space).
enum class ForceMode {
  Force,          ///< newtons, acting over the next physics step
  Acceleration,   ///< m/s², acting over the next physics step, mass ignored
  Impulse,        ///< N·s, at once
  VelocityChange  ///< m/s, at once, mass ignored
};

/// Bits for Rigidbody::constraints: world axes the body may not move along or turn about.
struct RigidbodyConstraints {
  enum : std::uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
  };
};

class Rigidbody final : public Component {
 public:
  bool isKinematic = false;
  bool useGravity = true;
  /// Kilograms, above 0.
  float mass = 1.0f;
  /// 1/s: the velocity shrinks by 1 / (1 + drag · dt) each step.
  float drag = 0.0f;
  /// 1/s, the same for the angular velocity.
  float angularDrag = 0.05f;
  /// RigidbodyConstraints bits.
  std::uint32_t constraints = RigidbodyConstraints::None;

  ~Rigidbody() override;

  /// World space, m/s. Kinematic: measured over the last physics step.
  glm::vec3 velocity() const { return _velocity; }
  /// Dynamic bodies only (a kinematic body keeps moving as its transform says).
  void SetVelocity(const glm::vec3& value);
  /// World space, rad/s.
  glm::vec3 angularVelocity() const { return _angularVelocity; }
  void SetAngularVelocity(const glm::vec3& value);

  /// Adds a world-space force at the centre, applied in the next physics step. Ignored there if
  /// the body is then kinematic. Non-finite values are refused with an error line.
  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  /// Moves the body to `position` (world) at the start of the next physics step.
  void MovePosition(const glm::vec3& position);
  /// Turns the body to `rotation` (world) at the start of the next physics step.
  void MoveRotation(const glm::quat& rotation);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class detail::PhysicsBackend;

  PhysicsWorld* _physics = nullptr;
  std::int32_t _slot = -1;
  glm::vec3 _velocity{0.0f};
  glm::vec3 _angularVelocity{0.0f};
  // Forces for the next step, by mode (mass is read when they are applied).
  glm::vec3 _pendingForce{0.0f};
  glm::vec3 _pendingAcceleration{0.0f};
  glm::vec3 _pendingImpulse{0.0f};
  glm::vec3 _pendingVelocityChange{0.0f};
  glm::vec3 _pendingPosition{0.0f};
  glm::quat _pendingRotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool _velocityWritten = false;
  bool _hasPendingPosition = false;
  bool _hasPendingRotation = false;
};

}  // namespace engine
