/*
 * Reads the session, its world and the manager singletons and packs the answers into one flat JSON
 * object. Each lookup may come back null while scenes load, so the fields test their own pointer
 * and fall back to a neutral value. The state word comes from a ladder of checks in which the
 * first match wins.
 */
#include "app/PageState.h"

#include "core/CoreManager.h"
#include "core/GameManager.h"
#include "core/LevelManager.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/RemoteSettings.h"
#include "gameplay/player/PlayerMovement.h"
#include "ui/StartUIController.h"

namespace app {

namespace {

/// The loading scene (content/build.json's first); it covers the screen until it is unloaded.
constexpr int kLoadingSceneBuildIndex = 0;

// The order of the checks is the rule: loading hides a started game, and a started game hides the
// result of an earlier one.
const char* StateName(GameSession& session, const Core::Managers::CoreManager* core,
                      bool startPanel) {
  if (!session.isPlaying() || core == nullptr) return "loading";
  // The main scene loads under the loading screen, which stays up for its minimum wait.
  if (session.world().FindSceneByBuildIndex(kLoadingSceneBuildIndex) != nullptr) return "loading";
  if (core->IsGameStarted()) return "playing";
  const RunReport* report = session.report();
  if (report != nullptr && !report->games().empty()) {
    // With "won" as the last result, the answer is "won" while the panel is hidden and "start"
    // once it shows. Other non-empty results read as "lost"; an empty one falls through to
    // "start".
    const std::string& result = report->games().back().result;
    // A finished game stays its result until the next level's start panel is up.
    if (!startPanel && !result.empty()) return result == "won" ? "won" : "lost";
  }
  return "start";
}

const char* OriginName(engine::ConfigOrigin origin) {
  switch (origin) {
    case engine::ConfigOrigin::Remote:
      return "Remote";
    case engine::ConfigOrigin::Cached:
      return "Cached";
    case engine::ConfigOrigin::Default:
      break;
  }
  return "Default";
}

}  // namespace

nlohmann::json PageState(GameSession& session) {
  engine::World& world = session.world();
  const auto* core = Core::Managers::CoreManager::Instance();
  const auto* game = ::Managers::GameManager::Instance();
  const auto* player = world.FindFirstObjectByType<PlayerMovement>();
  const auto* panel = world.FindFirstObjectByType<UI::StartUIController>();
  const auto* levels = ::Managers::LevelManager::Instance();
  const auto* remote = world.FindService<engine::RemoteSettings>();
  const RunReport* report = session.report();
  const bool startPanel = panel != nullptr && panel->IsActive();
  // Level() counts from zero, so a stored 0 is shown as 1, and a 0 here means there is no core
  // manager yet.
  return {
      {"state", StateName(session, core, startPanel)},
      {"level", core != nullptr ? core->Level() + 1 : 0},
      {"handX", player != nullptr ? player->transform().position().x : 0.0f},
      {"money", core != nullptr ? core->GameMoney() : 0.0f},
      {"levelMoney", game != nullptr ? game->LevelMoney() : 0.0f},
      {"startPanel", startPanel},
      {"wins", report != nullptr ? report->wonCount() : 0},
      {"games", report != nullptr ? report->gameCount() : 0},
      {"frame", world.time().frameCount()},
      {"quality", world.settings().qualityLevel},
      {"levelName", levels != nullptr && levels->ActiveLevelData() != nullptr
                        ? levels->ActiveLevelData()->levelName()
                        : std::string()},
      {"settingsOrigin",
       OriginName(remote != nullptr ? remote->origin() : engine::ConfigOrigin::Default)},
  };
}

}  // namespace app
