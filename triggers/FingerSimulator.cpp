/*
 * While FollowKey is held, each Update moves the object a fraction of the way to the mouse and
 * sets its z to 0; Start must have cached the transform first.
 */
#include "triggers/FingerSimulator.h"

#include <algorithm>

#include "engine/input/InputSystem.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"

namespace Helpers {

void FingerSimulator::Start() {
  _rectTransform = &sceneObject().transform();
  _startScale = _rectTransform->localScale();
  fingerScaled = false;
}

void FingerSimulator::Update() {
  const auto& input = world().Service<engine::InputSystem>();
  if (_rectTransform == nullptr || !input.GetKey(FollowKey)) return;
  // At speed 10, a 0.02 s frame covers 0.2 of the gap; a 0.2 s frame gives 2, clamped to 1 so the
  // picture can't overshoot.
  const float t = std::clamp(world().time().deltaTime() * FollowSpeed, 0.0f, 1.0f);
  const glm::vec3 position = _rectTransform->position();
  const glm::vec2 target = input.mousePosition();
  const glm::vec2 moved = glm::vec2(position) + (target - glm::vec2(position)) * t;
  _rectTransform->SetPosition({moved.x, moved.y, 0.0f});
}

}  // namespace Helpers
