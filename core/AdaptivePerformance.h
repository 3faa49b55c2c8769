#pragma once
// AdaptivePerformance: keeps the game playable on slow phones. When the frame rate stays below a
// threshold for a while it steps the tier down (High -> Mid -> Low), lowering the engine's
// quality level; in Low it finally halves the target frame rate. The tier is stored, so a phone
// that was stepped down starts its next run in the lower tier. It never steps up again.
#include <optional>
#include <string>

#include "core/IStats.h"
#include "core/Singleton.h"
#include "engine/scene/Ref.h"

namespace Core::Managers {
class CoreManager;
}

/// The number is also the index of the engine quality level the tier selects.
enum class PerformanceTiers { Low = 0, Mid = 1, High = 2 };

class AdaptivePerformance : public Core::Singleton<AdaptivePerformance>,
                            public Core::Interfaces::IStats {
 public:
  // Designer-set fields.
  /// The target frame rate set at start.
  int aimFPS = 60;
  /// The target frame rate of the Low tier once a drop has been detected there.
  int lowFPS = 30;
  /// Frames per second below this count as too slow.
  int fpsDropDetectionThreshold = 50;
  /// Seconds the rate must stay too slow before a step down.
  float fpsDropDetectionDuration = 5.0f;

  static constexpr const char* kTierKey = "performance_tier";

  PerformanceTiers ActivePerformanceTier() const { return _tier; }
  std::optional<std::string> GetStats() override;

  static const char* TierName(PerformanceTiers tier);

 protected:
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void StepDown();

  PerformanceTiers _tier = PerformanceTiers::High;
  float _dropTimer = 0.0f;
  bool _tierLoaded = false;  // only a tier read from the store may be written back
  engine::Ref<Core::Managers::CoreManager> _coreManager;
};
