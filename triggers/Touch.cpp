/*
 * Ties the pure virtual OnFingerDown to the input system from Start until OnDestroy, and gives
 * subclasses two tests, finger count and screen half, both read from the input system's current
 * finger list.
 */
#include "triggers/Touch.h"

#include "core/RemoteConfig.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/World.h"

namespace Helpers {

void Touch::Start() {
  // No remote settings component: Request warns, and the tools stay on as with a missing key.
  const auto* remote = ::RemoteConfig::Request();
  const bool enabled = remote == nullptr || remote->GetBool("touchToolsEnabled", true);
  if (!enabled) {
    world().Destroy(*this);
    return;
  }
  world().Service<engine::InputSystem>().OnFingerDown.Add<&Touch::OnFingerDown>(this);
  _inputListenerAssigned = true;
}

// When Start found the tools switched off, the flag is still false, so there is no listener to
// take out.
void Touch::OnDestroy() {
  if (!_inputListenerAssigned) return;
  if (auto* input = world().FindService<engine::InputSystem>())
    input->OnFingerDown.Remove<&Touch::OnFingerDown>(this);
  _inputListenerAssigned = false;
}

std::size_t Touch::FingerCount() const {
  return world().Service<engine::InputSystem>().GetFingers().size();
}

bool Touch::IsFingersInArea(ScreenAreas area) const {
  if (area != ScreenAreas::Right && area != ScreenAreas::Left) return true;
  // On a 1080 wide screen the middle is 540: x = 540 passes both comparisons, while x = 541 fails
  // Left.
  const float middle = 0.5f * static_cast<float>(world().settings().screenWidth);
  for (const engine::Finger& finger : world().Service<engine::InputSystem>().GetFingers()) {
    const float x = finger.screenPosition.x;
    if (area == ScreenAreas::Right && x < middle) return false;
    if (area == ScreenAreas::Left && x > middle) return false;
  }
  return true;
}

}  // namespace Helpers
