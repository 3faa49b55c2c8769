#include "core/LevelManager.h"

#include <cstdint>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "core/RemoteConfig.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/Preferences.h"

namespace Managers {

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;

void LevelManager::RegisterFields(engine::TypeBuilder<LevelManager>& t) {
  t.Field("AutoLoad", &LevelManager::AutoLoad)
      .Field("Levels", &LevelManager::Levels)
      .Field("AllLevels", &LevelManager::AllLevels);
}

engine::SceneObject* LevelManager::ActiveLevelObject() const {
  engine::Transform* first = transform().GetChild(0);
  return first != nullptr ? &first->sceneObject() : nullptr;
}

void LevelManager::Start() {
  (void)StartRoutine(StartSequence());
}

engine::Routine LevelManager::StartSequence() {
  _coreManager = CoreManager::Request();
  ApplyLevelFunnel();
  _numberOfTotalLevels = static_cast<int>(Levels.size());
  // One frame, so that every component's handlers are in place for the first level.
  co_await engine::NextFrame();

  ActionManager* hub = ActionManager::Instance();
  if (_buildDesignLevel) {
    _inDesignMode = true;
    PlaceDesignLevel();
    if (hub != nullptr) {
      hub->OnLevelChanged.Add<&LevelManager::LoadLevel>(this);
      _listening = true;
    }
    co_return;
  }
  // A level placed under the manager before the start is played as it is, and level changes
  // are not followed.
  if (transform().childCount() > 0) {
    _inDesignMode = true;
    if (hub != nullptr) hub->OnNewLevelLoaded.Raise();
    co_return;
  }
  if (_numberOfTotalLevels == 0) {
    engine::Log::Error(
        "There is no level assigned to level manager. You have to assign level data to run the "
        "game.");
    world().Destroy(sceneObject());
    co_return;
  }
  if (AutoLoad) {
    LoadLevel(_coreManager ? _coreManager->Level() : 0);
    if (hub != nullptr) {
      hub->OnLevelChanged.Add<&LevelManager::LoadLevel>(this);
      _listening = true;
    }
    (void)StartRoutine(ReadAheadLevels());
  }
  if (hub != nullptr) hub->OnGameWin.Add<&LevelManager::OnGameWin>(this);
}

engine::Routine LevelManager::ReadAheadLevels() {
  auto& assets = world().Service<engine::AssetStore>();
  for (const Data::LevelData* level : Levels) {
    if (level != nullptr && level->levelTemplate != nullptr)
      assets.QueueReadAhead(level->levelTemplate->node());
  }
  // One file a frame while a level plays: a level change then finds the templates it builds
  // from already parsed, and no frame pays for more than one.
  do {
    co_await engine::NextFrame();
  } while (assets.ReadAhead());
}

void LevelManager::ApplyLevelFunnel() {
  auto* remote = world().FindService<engine::RemoteSettings>();
  if (remote == nullptr || !remote->HasKey(kFunnelKey)) return;  // no line: the designer list stays
  const std::string text = remote->GetJson(kFunnelKey, "{}");

  // Text that is not JSON, or has no name list, keeps the designer list: a bad remote value
  // must never leave the game without levels.
  const nlohmann::json funnel = nlohmann::json::parse(text, nullptr, false);
  if (funnel.is_discarded() || !funnel.is_object()) {
    engine::Log::Error("The level funnel is not a JSON object; keeping the designer's levels");
    return;
  }
  const auto keys = funnel.find("levelKeys");
  if (keys == funnel.end() || !keys->is_array()) {
    engine::Log::Error("The level funnel has no \"levelKeys\" list; keeping the designer's levels");
    return;
  }
  Data::LevelRemote parsed;
  for (const nlohmann::json& key : *keys) {
    if (!key.is_string()) {
      engine::Log::Error("The level funnel's \"levelKeys\" holds a non-name (" + key.dump() +
                         "); keeping the designer's levels");
      return;
    }
    parsed.levelKeys.push_back(key.get<std::string>());
  }

  std::unordered_map<std::string, const Data::LevelData*> byName;
  for (const Data::LevelData* level : AllLevels) {
    if (level == nullptr) continue;
    if (level->levelName().empty()) {
      engine::Log::Error("There is not defined key for level " + level->levelName());
      return;
    }
    // Two levels of one name: the first keeps it, so the funnel stays predictable.
    if (!byName.emplace(level->levelName(), level).second) {
      engine::Log::Warning("Level name " + level->levelName() +
                           " is used twice; the first is kept");
    }
  }
  if (parsed.levelKeys.empty()) {
    engine::Log::Error("The level funnel names no level; keeping the designer's levels");
    return;
  }
  std::vector<const Data::LevelData*> levels;
  const std::string* unknown = nullptr;  // the first name no level has
  for (const std::string& key : parsed.levelKeys) {
    const auto it = byName.find(key);
    if (it != byName.end()) {
      levels.push_back(it->second);
    } else if (unknown == nullptr) {
      unknown = &key;
    }
  }
  if (levels.empty()) {
    engine::Log::Error("The level funnel names no known level (first: \"" + *unknown +
                       "\"); keeping the designer's levels");
    return;
  }
  // One unknown name is taken for a typo: the whole list is refused rather than played short.
  if (unknown != nullptr) {
    engine::Log::Warning("There is no level defined with key " + *unknown);
    return;
  }
  Levels = std::move(levels);
}

int LevelManager::PickIndex(int levelIndex) {
  const int count = static_cast<int>(Levels.size());
  // A negative level number (the debug panel can make one) plays the first level.
  if (levelIndex < 0) {
    engine::Log::Warning("Level " + std::to_string(levelIndex) +
                         " does not exist; playing the first level");
    return 0;
  }
  if (levelIndex < count) return levelIndex;

  RemoteConfig* remote = RemoteConfig::Instance();
  const int repeatStart = remote != nullptr ? remote->GetInt(kRepeatKey, -1) : -1;
  if (repeatStart >= 0 && repeatStart < count) {
    const std::int64_t stored = _coreManager ? _coreManager->Level() : levelIndex;
    const std::int64_t span = count - repeatStart;
    // Floored modulo, in 64 bits: a stored number below the list length (down to INT_MIN) still
    // lands inside the tail.
    const std::int64_t offset = ((stored - count) % span + span) % span;
    return repeatStart + static_cast<int>(offset);
  }

  engine::Preferences& prefs = world().preferences();
  const int lastPick = prefs.GetInt(kLastIndexKey, -1);
  if (lastPick >= 0 && lastPick < count && prefs.GetInt(kLastWonKey, 0) != 1) return lastPick;

  std::vector<int> candidates;
  for (int i = 0; i < count; ++i) {
    if (i != lastPick) candidates.push_back(i);
  }
  // With a single level whose pick was won there is nothing else: play it again.
  const int pick = candidates.empty() ? 0
                                      : candidates[static_cast<std::size_t>(world().random().Range(
                                            0, static_cast<int>(candidates.size())))];
  prefs.SetInt(kLastIndexKey, pick);
  prefs.SetInt(kLastWonKey, 0);
  return pick;
}

void LevelManager::LoadLevel(int levelIndex) {
  if (_buildDesignLevel) {
    PlaceDesignLevel();
    return;
  }
  if (Levels.empty()) {
    engine::Log::Error(
        "There is no level assigned to level manager. You have to assign level data to run the "
        "game.");
    return;
  }
  PlaceLevel(Levels[static_cast<std::size_t>(PickIndex(levelIndex))]);
}

void LevelManager::PlaceLevel(const Data::LevelData* level) {
  ClearLoadedLevel();
  _activeLevelData = level;
  if (level != nullptr && level->levelTemplate != nullptr) {
    level->levelTemplate->Instantiate(world(), &transform());
  }
  if (ActionManager* hub = ActionManager::Instance()) hub->OnNewLevelLoaded.Raise();
}

void LevelManager::ClearLoadedLevel() {
  if (!LevelIsLoaded()) return;
  DestroyChildren();
  _activeLevelData = nullptr;
}

void LevelManager::DestroyChildren() {
  while (transform().childCount() > 0) {
    world().DestroyNow(transform().GetChild(transform().childCount() - 1)->sceneObject());
  }
}

void LevelManager::SetDesignLevel(std::string label,
                                  std::function<bool(engine::Transform& parent)> build) {
  if (_inDesignMode || _listening) {
    engine::Log::Error(
        "LevelManager: a design level must be set before the manager starts; ignored");
    return;
  }
  _designLabel = std::move(label);
  _buildDesignLevel = std::move(build);
}

void LevelManager::PlaceDesignLevel() {
  // The old copy goes first: a file that no longer builds leaves an empty track, never the
  // previous version of itself.
  DestroyChildren();
  if (!_buildDesignLevel(transform())) return;
  if (ActionManager* hub = ActionManager::Instance()) hub->OnNewLevelLoaded.Raise();
}

void LevelManager::OnGameWin() {
  engine::Preferences& prefs = world().preferences();
  if (prefs.GetInt(kLastIndexKey, -1) >= 0) prefs.SetInt(kLastWonKey, 1);
}

void LevelManager::OnDestroy() {
  if (!_listening) return;
  if (ActionManager* hub = ActionManager::Instance())
    hub->OnLevelChanged.Remove<&LevelManager::LoadLevel>(this);
}

}  // namespace Managers
