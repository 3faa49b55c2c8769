/*
 * Binds the core assets and components to the text names under which files refer to them. Each
 * entry pairs a C++ type with its name and, where files need them, adds the fields they may set
 * and the methods they may call. The strings are therefore a contract with existing files: a C++
 * member can be renamed freely as long as its text stays the same.
 */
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

// CoreManager's SpendMoney goes through a lambda that drops the bool result, so a caller from a
// file is not told when the spend was refused. The controller reads allowInputOnlyInGameplay as
// early as Awake, so a later change does not redo that first switch-off of input.
void RegisterCoreTypes(engine::Registry& registry) {
  using Managers::CoreManager;
  registry.AddAsset<Data::LevelData>("LevelData");
  registry.AddAsset<Data::VantorSettings>("VantorSettings");
  registry.AddComponent<Managers::ActionManager>("ActionManager");
  // The methods are what designers, buttons and responses call from files.
  registry.AddComponent<CoreManager>("CoreManager")
      .Field("autoSave", &CoreManager::autoSave)
      .Field("autoStart", &CoreManager::autoStart)
      .Field("allowInputOnlyInGameplay", &CoreManager::allowInputOnlyInGameplay)
      .Method("StartGame", &CoreManager::StartGame)
      .Method("WinGame", &CoreManager::WinGame)
      .Method("LostGame", &CoreManager::LostGame)
      .Method("IncreaseLevel", &CoreManager::IncreaseLevel)
      .Method("ReloadLevel", &CoreManager::ReloadLevel)
      .Method("SetLevel", &CoreManager::SetLevel)
      .Method("EarnMoney", &CoreManager::EarnMoney)
      .Method<float>("SpendMoney", [](CoreManager& c, float amount) { c.SpendMoney(amount); })
      .Method("ClearSaveData", &CoreManager::ClearSaveData);
  // Inside Core, plain Managers means Core::Managers, so types from the global Managers namespace
  // need the leading colons.
  registry.AddComponent<::Managers::LevelManager>("LevelManager");
  registry.AddComponent<::Managers::GameManager>("GameManager")
      .Method("IncreaseTimeScale", &::Managers::GameManager::IncreaseTimeScale)
      .Method("DecreaseTimeScale", &::Managers::GameManager::DecreaseTimeScale);
  registry.AddComponent<::Managers::HapticManager>("HapticManager")
      .Method("Haptic", &::Managers::HapticManager::Haptic);
  // aimFPS is read once, in Start, while the other three are read during LateUpdate and so take
  // effect when changed mid-run.
  registry.AddComponent<AdaptivePerformance>("AdaptivePerformance")
      .Field("aimFPS", &AdaptivePerformance::aimFPS)
      .Field("lowFPS", &AdaptivePerformance::lowFPS)
      .Field("fpsDropDetectionThreshold", &AdaptivePerformance::fpsDropDetectionThreshold)
      .Field("fpsDropDetectionDuration", &AdaptivePerformance::fpsDropDetectionDuration);
  // Has no fields or methods to offer, because it hooks itself to the hub in Start.
  registry.AddComponent<::Managers::AnalyticManagerNew>("AnalyticManagerNew");
  registry.AddComponent<RemoteConfig>("RemoteConfig");
  registry.AddComponent<Helpers::SceneLoader>("SceneLoader")
      .Method("LoadScene", &Helpers::SceneLoader::LoadScene);
  registry.AddComponent<Helpers::Utils>("Utils");
}

}  // namespace Core
