#pragma once
// HapticTrigger: plays a haptic preset through the haptics gate on a named global event.
#include "core/HapticManager.h"
#include "engine/scene/Ref.h"
#include "triggers/BaseTrigger.h"

namespace Core::ActionTriggers {

class HapticTrigger : public BaseTrigger {
 public:
  /// Designer-set: the preset number passed to HapticManager::Haptic.
  int presetType = 0;

  /// Asks the gate to play presetType (it drops requests that come too soon).
  void Trigger() override;

  static void RegisterFields(engine::TypeBuilder<HapticTrigger>& t) {
    t.Field("eventName", &HapticTrigger::eventName).Field("presetType", &HapticTrigger::presetType);
  }

 protected:
  void Start() override;

 private:
  engine::Ref<::Managers::HapticManager> _hapticManager;
};

}  // namespace Core::ActionTriggers
