#pragma once
// Obstacle: a hazard; the hand touching it loses the game.
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"

class Obstacle : public engine::Component {
 protected:
  void OnTriggerEnter(engine::Collider& other) override;
};
