#pragma once
// Billboard: keeps its object's forward axis on the main camera, world up as the up hint.
#include "engine/assets/Registry.h"
#include "engine/camera/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace Helpers {

class Billboard : public engine::Component {
 public:
  /// The camera faced; taken from the main camera whenever empty or destroyed.
  engine::Ref<engine::Camera> main;

  static void RegisterFields(engine::TypeBuilder<Billboard>& t) {
    t.Field("main", &Billboard::main);
  }

 protected:
  void Update() override;
};

}  // namespace Helpers
