/*
 * Waking enrols this component with its world's InputSystem service.
 */
#include "engine/input/TouchInput.h"

#include "engine/input/InputSystem.h"

namespace engine {

void TouchInput::Awake() {
  world().Service<InputSystem>().AddTouchInput(*this);
}

}  // namespace engine
