#include "core/CoreTypes.h"

#include "core/ActionManager.h"
#include "core/AdaptivePerformance.h"
#include "core/AnalyticManagerNew.h"
#include "core/CoreManager.h"
#include "core/GameManager.h"
#include "core/HapticManager.h"
#include "core/LevelData.h"
#include "core/LevelManager.h"
#include "core/RemoteConfig.h"
#include "core/SceneLoader.h"
#include "core/Utils.h"
#include "core/VantorSettings.h"
#include "engine/assets/Registry.h"

namespace Core {

void RegisterCoreTypes(engine::Registry& registry) {
  registry.AddAsset<Data::LevelData>("LevelData");
  registry.AddAsset<Data::VantorSettings>("VantorSettings");
  registry.AddComponent<Managers::ActionManager>("ActionManager");
  registry.AddComponent<Managers::CoreManager>("CoreManager")
      .Field("autoSave", &Managers::CoreManager::autoSave)
      .Field("autoStart", &Managers::CoreManager::autoStart)
      .Field("allowInputOnlyInGameplay", &Managers::CoreManager::allowInputOnlyInGameplay);
  registry.AddComponent<::Managers::LevelManager>("LevelManager");
  registry.AddComponent<::Managers::GameManager>("GameManager");
  registry.AddComponent<::Managers::HapticManager>("HapticManager");
  registry.AddComponent<AdaptivePerformance>("AdaptivePerformance")
      .Field("aimFPS", &AdaptivePerformance::aimFPS)
      .Field("lowFPS", &AdaptivePerformance::lowFPS)
      .Field("fpsDropDetectionThreshold", &AdaptivePerformance::fpsDropDetectionThreshold)
      .Field("fpsDropDetectionDuration", &AdaptivePerformance::fpsDropDetectionDuration);
  registry.AddComponent<::Managers::AnalyticManagerNew>("AnalyticManagerNew");
  registry.AddComponent<RemoteConfig>("RemoteConfig");
  registry.AddComponent<Helpers::SceneLoader>("SceneLoader");
  registry.AddComponent<Helpers::Utils>("Utils");
}

}  // namespace Core
