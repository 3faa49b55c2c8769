#pragma once
// AnalyticManagerNew: forwards the game's progression events from the hub to the analytics
// service (level started with the stored level number, gameplay started, level failed, level
// completed).
#include "core/Singleton.h"

namespace Managers {

class AnalyticManagerNew : public engine::Component {
 public:
  static constexpr const char* kLevelStarted = "level_started";
  static constexpr const char* kGameplayStarted = "gameplay_started";
  static constexpr const char* kLevelFailed = "level_failed";
  static constexpr const char* kLevelCompleted = "level_completed";

 protected:
  void Start() override;

 private:
  void LevelStarted();
  void GameplayStarted();
  void LevelFailed();
  void LevelCompleted();
};

}  // namespace Managers
