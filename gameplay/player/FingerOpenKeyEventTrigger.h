#pragma once
// FingerOpenKeyEventTrigger: lets an animation event of the hand count one more firing finger.
// Sits on a descendant of the player object (the animated hand).
#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class NailShooter;

class FingerOpenKeyEventTrigger : public engine::Component {
 public:
  static void RegisterFields(engine::TypeBuilder<FingerOpenKeyEventTrigger>& t);

  /// Raises the ancestor shooter's fingerCount by one (animation event
  /// "StartShootingFromOtherFinger").
  void StartShootingFromOtherFinger();

 protected:
  void Start() override;

 private:
  engine::Ref<NailShooter> _shooter;
};
