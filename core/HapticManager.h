#pragma once
// HapticManager: the haptics gate. Every gameplay haptic goes through it; a request sooner than
// `minBreak` after the last one played is dropped, so bursts of hits don't become a buzz.
#include <limits>

#include "core/Singleton.h"
#include "engine/assets/Registry.h"

namespace Managers {

class HapticManager : public Core::Singleton<HapticManager> {
 public:
  /// Designer-set: the shortest time (scaled seconds) between two played haptics.
  float minBreak = 0.0f;

  /// Plays preset `presetType` unless the last play was less than minBreak ago (scaled clock).
  void Haptic(int presetType);

  static void RegisterFields(engine::TypeBuilder<HapticManager>& t) {
    t.Field("minBreak", &HapticManager::minBreak);
  }

 private:
  double _lastPlayed = -std::numeric_limits<double>::infinity();
};

}  // namespace Managers
