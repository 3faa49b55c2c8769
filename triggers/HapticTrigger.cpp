#include "triggers/HapticTrigger.h"

namespace Core::ActionTriggers {

void HapticTrigger::Start() {
  BaseTrigger::Start();
  _hapticManager = ::Managers::HapticManager::Request();
}

void HapticTrigger::Trigger() {
  // Without a gate Request has already warned; nothing to play through.
  if (_hapticManager) _hapticManager->Haptic(presetType);
}

}  // namespace Core::ActionTriggers
