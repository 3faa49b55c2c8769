#include "app/RunReport.h"

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "core/LevelManager.h"

namespace app {

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;

void RunReport::Start() {
  ActionManager* hub = ActionManager::Instance();
  if (hub == nullptr) return;
  hub->OnGameStarted.Add<&RunReport::OnStarted>(this);
  hub->OnGameWin.Add<&RunReport::OnWin>(this);
  hub->OnGameLost.Add<&RunReport::OnLost>(this);
}

void RunReport::OnStarted() {
  GameRecord record;
  if (const CoreManager* core = CoreManager::Instance()) record.index = core->Level();
  if (!_fixedName.empty()) {
    record.name = _fixedName;
  } else if (const auto* levels = ::Managers::LevelManager::Instance()) {
    if (const auto* data = levels->ActiveLevelData()) record.name = data->levelName();
  }
  _games.push_back(record);
  _startedAt = time().timeAsDouble();
}

void RunReport::Finish(const char* result) {
  if (_games.empty() || !_games.back().result.empty()) return;
  GameRecord& record = _games.back();
  record.result = result;
  record.seconds = time().timeAsDouble() - _startedAt;
  if (const CoreManager* core = CoreManager::Instance()) record.money = core->GameMoney();
}

void RunReport::OnWin() {
  Finish("won");
  ++_won;
}

void RunReport::OnLost() {
  Finish("lost");
}

nlohmann::json RunReport::ToJson() const {
  nlohmann::json levels = nlohmann::json::array();
  for (const GameRecord& g : _games) {
    levels.push_back({{"index", g.index},
                      {"name", g.name},
                      {"result", g.result.empty() ? "unfinished" : g.result},
                      {"seconds", g.seconds},
                      {"money", g.money}});
  }
  return levels;
}

}  // namespace app
