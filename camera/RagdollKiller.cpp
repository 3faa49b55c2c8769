/*
 * Awake gathers the rigidbodies of the hierarchy, makes them kinematic and records their local
 * poses. Die and Revive then work through that same list, so bodies added later are not affected.
 */
#include "camera/RagdollKiller.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace Helpers {

void RagdollKiller::Awake() {
  _animator = GetComponent<engine::Animator>();
  std::vector<engine::Rigidbody*> bodies;
  sceneObject().GetComponentsInChildren<engine::Rigidbody>(bodies, false);
  _bones.clear();
  _bones.reserve(bodies.size());
  for (engine::Rigidbody* body : bodies) {
    body->isKinematic = true;
    const engine::Transform& bone = body->transform();
    _bones.push_back({body, bone.localPosition(), bone.localRotation()});
  }
}

void RagdollKiller::Die() {
  if (_animator) _animator->SetEnabled(false);
  for (const Bone& bone : _bones) {
    // A bone destroyed since creation is simply gone from the ragdoll.
    if (!bone.body) continue;
    // Kinematic bodies ignore forces, so the switch has to come before AddForce.
    bone.body->isKinematic = false;
    bone.body->AddForce(forcePerBone, engine::ForceMode::Force);
  }
}

void RagdollKiller::Revive() {
  for (const Bone& bone : _bones) {
    if (!bone.body) continue;
    // The leftover motion of the fall is cleared while the body is still dynamic, before the
    // recorded pose is restored.
    bone.body->SetVelocity(glm::vec3(0.0f));
    bone.body->SetAngularVelocity(glm::vec3(0.0f));
    bone.body->isKinematic = true;
    engine::Transform& t = bone.body->transform();
    t.SetLocalPosition(bone.localPosition);
    t.SetLocalRotation(bone.localRotation);
  }
  if (_animator) _animator->SetEnabled(true);
}

}  // namespace Helpers
