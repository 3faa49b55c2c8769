#pragma once
// Obstacle: a hazard; the hand touching it while a game runs loses the game.
#include <string>

#include "engine/assets/Registry.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"

class Obstacle : public engine::Component {
 public:
  /// What a loss to it is called ("obstacle" stands still, "hazard" moves).
  std::string cause = "obstacle";

  static void RegisterFields(engine::TypeBuilder<Obstacle>& t);

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
};
