/*
 * Turns hub events into analytics reports. Start initializes the service and subscribes once; from
 * then on the hub's raises drive the handlers, which keep no state and fetch the service anew for
 * each report.
 */
#include "core/AnalyticManagerNew.h"

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/services/Analytics.h"

namespace Managers {

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;

void AnalyticManagerNew::Start() {
  world().Service<engine::Analytics>().Initialize();
  // Never removed: they end with the hub when the main scene goes.
  ActionManager* hub = ActionManager::Instance();
  // Without a hub the service stays initialized but no progression event is ever forwarded, as
  // Start does not try again.
  if (hub == nullptr) {
    ActionManager::Request();  // its warning line
    return;
  }
  hub->OnGameStarted.Add<&AnalyticManagerNew::LevelStarted>(this);
  // A second handler on the same event, so one game start produces two reports.
  hub->OnGameStarted.Add<&AnalyticManagerNew::GameplayStarted>(this);
  hub->OnGameLost.Add<&AnalyticManagerNew::LevelFailed>(this);
  hub->OnGameWin.Add<&AnalyticManagerNew::LevelCompleted>(this);
}

void AnalyticManagerNew::LevelStarted() {
  const CoreManager* core = CoreManager::Instance();
  // Without a controller the level is sent as 0, which is also the number of the first level.
  world().Service<engine::Analytics>().Report(kLevelStarted,
                                              {{"level", core != nullptr ? core->Level() : 0}});
}

void AnalyticManagerNew::GameplayStarted() {
  world().Service<engine::Analytics>().Report(kGameplayStarted);
}

void AnalyticManagerNew::LevelFailed() {
  world().Service<engine::Analytics>().Report(kLevelFailed);
}

void AnalyticManagerNew::LevelCompleted() {
  world().Service<engine::Analytics>().Report(kLevelCompleted);
}

}  // namespace Managers
