#pragma once
// RagdollKiller: switches a character between animation (kinematic bodies) and a limp physical
// body, and back to the pose recorded at creation.
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/assets/Registry.h"
#include "engine/fx/Animator.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace Helpers {

class RagdollKiller : public engine::Component {
 public:
  /// World-space force given to every body as it goes limp (over the next physics step).
  glm::vec3 forcePerBone{0.0f, 50.0f, 0.0f};

  static void RegisterFields(engine::TypeBuilder<RagdollKiller>& t) {
    t.Field("forcePerBone", &RagdollKiller::forcePerBone);
  }

  /// Stops the animation and lets every body fall with forcePerBone; twice adds the force twice.
  void Die();
  /// Stills every body, makes it kinematic again at its recorded local pose, then resumes the
  /// animation.
  void Revive();

  /// How many bodies were collected at creation.
  int boneCount() const { return static_cast<int>(_bones.size()); }

 protected:
  void Awake() override;

 private:
  struct Bone {
    engine::Ref<engine::Rigidbody> body;
    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  };

  engine::Ref<engine::Animator> _animator;
  std::vector<Bone> _bones;
};

}  // namespace Helpers
