/*
 * Polls the combination every frame and keeps no state between frames.
 */
#include "triggers/KeyEvent.h"

#include "engine/input/InputSystem.h"
#include "engine/scene/World.h"

namespace Helpers {

void KeyEvent::Update() {
  if (keys.empty()) return;
  const auto& input = world().Service<engine::InputSystem>();
  std::size_t pressed = 0;
  bool anyReleased = false;
  for (engine::KeyCode key : keys) {
    const bool released = input.GetKeyUp(key);
    // A key let go this frame may no longer read as held, so its release still counts as pressed.
    if (input.GetKey(key) || released) ++pressed;
    anyReleased = anyReleased || released;
  }
  if (pressed == keys.size() && anyReleased) keyPress.Invoke();
}

}  // namespace Helpers
