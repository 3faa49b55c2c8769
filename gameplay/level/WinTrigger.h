#pragma once
// WinTrigger: the win zone. The player running into it turns the phase to LevelEnd; the shooting
// loop answers by winning the game. Every entry does this again.
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"

class WinTrigger : public engine::Component {
 protected:
  void OnTriggerEnter(engine::Collider& other) override;
};
