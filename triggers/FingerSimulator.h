#pragma once
// FingerSimulator: moves an on-screen finger picture after the mouse pointer while FollowKey is
// held, for recording play videos on a desktop. The picture lives on a screen-space overlay
// whose world units are pixels.
#include <glm/glm.hpp>

#include "engine/assets/Registry.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Component.h"

namespace engine {
class Transform;
}

namespace Helpers {

class FingerSimulator : public engine::Component {
 public:
  float FollowSpeed = 10.0f;
  engine::KeyCode FollowKey = engine::KeyCode::LeftShift;
  // Carried as designer data; nothing scales the picture yet.
  float ActiveScale = 0.5f;
  float ScaleDuration = 0.1f;
  engine::KeyCode ScaleKey = engine::KeyCode::LeftControl;

  static void RegisterFields(engine::TypeBuilder<FingerSimulator>& t) {
    t.Field("FollowSpeed", &FingerSimulator::FollowSpeed)
        .Field("FollowKey", &FingerSimulator::FollowKey)
        .Field("ActiveScale", &FingerSimulator::ActiveScale)
        .Field("ScaleDuration", &FingerSimulator::ScaleDuration)
        .Field("ScaleKey", &FingerSimulator::ScaleKey);
  }

 protected:
  void Start() override;
  void Update() override;

 private:
  bool fingerScaled = false;
  glm::vec3 _startScale{1.0f};
  engine::Transform* _rectTransform = nullptr;
};

}  // namespace Helpers
