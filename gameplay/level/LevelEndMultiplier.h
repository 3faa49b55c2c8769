#pragma once
// LevelEndMultiplier: the value of an end-zone block. The hand touching the block during a game
// offers the value to the level reward, which keeps the highest one touched. Beside a
// LevelEndBlock it also writes the block's label, so the label always shows what is paid.
#include "engine/assets/Registry.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"

class LevelEndMultiplier : public engine::Component {
 public:
  /// What this level's money is multiplied by when this is the highest block touched. Not a
  /// positive finite number: refused with an error line and 1 is used.
  float multiplier = 1.0f;

  static void RegisterFields(engine::TypeBuilder<LevelEndMultiplier>& t);

 protected:
  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
};
