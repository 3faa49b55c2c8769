#pragma once
// NailStylerController: a showcase for nail styles. PlayAnimation reveals objects, plays an
// effect and slides to localMovePos over moveTime; then it snaps back and hides them again.
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Registry.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

class NailStylerController : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> _particleSystem;
  std::vector<engine::Ref<engine::SceneObject>> _objects;
  glm::vec3 localMovePos{0.0f};
  /// Seconds of the slide and of the show.
  float moveTime = 1.0f;
  glm::vec3 startLocalPos{0.0f};
  bool isPLaying = false;

  /// Starts one show unless one is running.
  void PlayAnimation();
  /// Activates or deactivates every object of _objects.
  void OpenCloseObjects(bool open);

  static void RegisterFields(engine::TypeBuilder<NailStylerController>& t);

 protected:
  void Start() override;

 private:
  engine::Routine Show();
};
