/*
 * Plays a haptic only after minBreak; dropped requests leave _lastPlayed alone, so they don't
 * prolong the wait.
 */
#include "core/HapticManager.h"

#include "engine/services/HapticsPlayer.h"

namespace Managers {

void HapticManager::Haptic(int presetType) {
  const double now = time().timeAsDouble();
  if (now - _lastPlayed < static_cast<double>(minBreak)) return;
  world().Service<engine::HapticsPlayer>().Play(presetType);
  _lastPlayed = now;
}

}  // namespace Managers
