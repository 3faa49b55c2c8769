#pragma once
// MoneyObject: a money pickup. The hand running through it pays `moneyEarnAmount` into the saved
// money at once and the pickup is gone.
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Registry.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"
#include "gameplay/level/LevelEffects.h"

class MoneyObject : public engine::Component {
 public:
  /// Money paid on pickup.
  int moneyEarnAmount = 10;
  /// Optional effect copied and played where the pickup was taken.
  const engine::ObjectTemplate* particleSystem = nullptr;
  /// Optional rising "+N" copied above the pickup (a template with a FloatingText).
  const engine::ObjectTemplate* floatingText = nullptr;
  /// Coin icons sent flying to the money counter through the scene's MoneyFlowController.
  int flowIcons = 0;

  static void RegisterFields(engine::TypeBuilder<MoneyObject>& t);

 protected:
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  EffectCopies _effect;
  EffectCopies _label;
};
