#pragma once
// Collider: the shape of a scene object for contacts and queries. Use BoxCollider or
// SphereCollider.
//
// The world shape follows the object's transform (position, rotation, lossy scale) at every
// physics step and before every query; a collider belongs to the Rigidbody on its object or its
// nearest ancestor (attachedRigidbody(), kept up to date as bodies come and go and objects move
// between parents), else it is static.
//
// Contacts (hooks delivered by PhysicsWorld after each physics step):
// - Only pairs where at least one collider belongs to a rigid body are examined; two colliders of
//   the same rigid body never meet.
// - A pair with a trigger reports OnTriggerEnter once when the shapes start to overlap and
//   OnTriggerExit once when they stop; a pair of solid colliders reports OnCollisionEnter/Exit.
// - Disabling a collider, deactivating its object or destroying it (Destroy() counts from the
//   call) ends its contacts silently: no exit hook. Hooks of that contact still pending in the
//   same step are dropped, on both sides. Enabled again while still overlapping, the contact
//   enters again at the next step. So a gate that disables its own collider inside
//   OnTriggerEnter hears nothing more from that contact.
// - Changing isTrigger (SetTrigger) ends the collider's contacts silently too; they re-enter as
//   the new kind.
//
// Disabled colliders keep their physics objects (pooled objects toggle cheaply); they only leave
// the pair work and the queries.
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Bounds.h"
#include "engine/scene/Component.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
namespace detail {
class PhysicsBackend;
}

class Collider : public Component {
 public:
  enum class Shape { Box, Sphere };

  /// Offset of the shape from the object's origin, in the object's local space (scaled with it).
  glm::vec3 center{0.0f};
  /// A trigger reports overlaps and pushes nothing.
  bool isTrigger = false;

  ~Collider() override;

  /// Sets `center`; a non-finite value is refused with an error line.
  void SetCenter(const glm::vec3& value);
  /// Sets `isTrigger` (ends this collider's contacts silently when it changes).
  void SetTrigger(bool value);
  /// Applies fields written directly (center, size, radius, isTrigger) and a new layer of the
  /// object at once; otherwise they wait for the object's next move.
  void Refresh();

  Shape shape() const { return _shape; }
  /// The Rigidbody on this object or its nearest ancestor, or nullptr (a static collider).
  Rigidbody* attachedRigidbody() const;
  /// The world-space box around the shape as the transform stands now.
  Bounds bounds() const;

 protected:
  explicit Collider(Shape shape) : _shape(shape) {}

  void Awake() final;
  void OnEnable() final;
  void OnDisable() final;
  void OnDestroy() final;

 private:
  friend class detail::PhysicsBackend;

  Shape _shape;
  PhysicsWorld* _physics = nullptr;
  std::int32_t _slot = -1;  // index in the backend's collider table while registered
};

}  // namespace engine
