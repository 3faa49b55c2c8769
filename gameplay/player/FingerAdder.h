#pragma once
// FingerAdder: a level object that opens one more finger of the hand that runs into it, once.
#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"

namespace engine {
class Collider;
}

class FingerAdder : public engine::Component {
 public:
  /// Seconds the adder takes to shrink away once taken.
  static constexpr float kShrinkSeconds = 0.2f;

  static void RegisterFields(engine::TypeBuilder<FingerAdder>& t);

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
};
