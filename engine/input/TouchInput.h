#pragma once
// TouchInput: the scene's switch for touch input. Once a world has one, finger events and finger
// reports reach the game only while one is enabled on an active object (the game controller
// toggles it); a world without any lets touch flow (see InputSystem).
//
// It joins the world's input system when it wakes, so one on an object that has never been
// active does not count yet.
#include "engine/scene/Component.h"

namespace engine {

class TouchInput : public Component {
 protected:
  void Awake() override;
};

}  // namespace engine
