/*
 * Builds one GameRecord per game from the hub's start, win and lose events, and turns the list
 * into JSON on request. A start event appends a record, and from then on the last record is the
 * current one: Update adds samples to it and Finish closes it. An empty result marks a game as
 * still running, so both leave a closed record alone. Times are measured from _startedAt, which
 * each start event resets.
 */
#include "app/RunReport.h"

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "core/LevelManager.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "gameplay/nails/NailUpgradeManager.h"
#include "gameplay/player/NailShooter.h"

namespace app {

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;

void RunReport::Start() {
  ActionManager* hub = ActionManager::Instance();
  // Without a hub nothing is subscribed, so the game list stays empty and Update returns at once.
  if (hub == nullptr) return;
  hub->OnGameStarted.Add<&RunReport::OnStarted>(this);
  hub->OnGameWin.Add<&RunReport::OnWin>(this);
  hub->OnGameLost.Add<&RunReport::OnLost>(this);
}

void RunReport::OnStarted() {
  GameRecord record;
  if (const CoreManager* core = CoreManager::Instance()) record.index = core->Level();
  record.name = _fixedName;
  if (const auto* levels = ::Managers::LevelManager::Instance()) {
    const auto* data = levels->ActiveLevelData();
    // A name set through NameEveryGame wins; the level data only fills an empty one.
    if (record.name.empty() && data != nullptr) record.name = data->levelName();
    record.levelOrigin = levels->transform().position();
  }
  _games.push_back(std::move(record));
  _startedAt = time().timeAsDouble();
  _shooter = world().FindFirstObjectByType<NailShooter>();
  _upgrades = _shooter ? _shooter->GetComponent<NailUpgradeManager>() : nullptr;
  // Takes the first sample now, since a new record's empty timeline skips the interval test; the
  // shooter and upgrades must be looked up before this.
  Update();
}

void RunReport::Update() {
  if (!_keepTimelines || _games.empty() || !_games.back().result.empty() || !_shooter) return;
  PlayerSample now;
  now.seconds = time().timeAsDouble() - _startedAt;
  now.hand = _shooter->transform().position();
  now.fingers = _shooter->fingerCount;
  if (_upgrades) {
    now.fireRateLevel = _upgrades->fireRateLevel;
    now.rangeLevel = _upgrades->rangeLevel;
    now.damageLevel = _upgrades->damageLevel;
  }
  std::vector<PlayerSample>& timeline = _games.back().timeline;
  if (!timeline.empty()) {
    const PlayerSample& last = timeline.back();
    const bool same = last.fingers == now.fingers && last.fireRateLevel == now.fireRateLevel &&
                      last.rangeLevel == now.rangeLevel && last.damageLevel == now.damageLevel;
    // The interval runs from the last kept sample: after one at 2.00 s, an unchanged player at
    // 2.05 s is dropped, but a new finger count at 2.05 s is kept and the next 0.1 s counts from
    // there.
    if (same && now.seconds - last.seconds < kSampleSeconds) return;
  }
  timeline.push_back(now);
}

void RunReport::Finish(const char* result) {
  // The first result stands; a later one for the same game, or one before any game started,
  // changes nothing in the records.
  if (_games.empty() || !_games.back().result.empty()) return;
  GameRecord& record = _games.back();
  record.result = result;
  record.seconds = time().timeAsDouble() - _startedAt;
  if (const CoreManager* core = CoreManager::Instance()) record.money = core->GameMoney();
  // Long runs (the soak) count their progress by these lines.
  engine::Log::Info("Game " + std::to_string(_games.size()) + " " + result);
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
    // One row a sample: seconds, hand x, y, z, fingers, fire-rate, range and damage levels.
    nlohmann::json timeline = nlohmann::json::array();
    for (const PlayerSample& p : g.timeline)
      timeline.push_back({p.seconds, p.hand.x, p.hand.y, p.hand.z, p.fingers, p.fireRateLevel,
                          p.rangeLevel, p.damageLevel});
    // Pairs that begin with a string make the braces an object, while levelOrigin's three numbers
    // become an array. An unfinished game shows 0 seconds and 0 money, because Finish fills those
    // in.
    levels.push_back({{"index", g.index},
                      {"name", g.name},
                      {"result", g.result.empty() ? "unfinished" : g.result},
                      {"seconds", g.seconds},
                      {"money", g.money},
                      {"levelOrigin", {g.levelOrigin.x, g.levelOrigin.y, g.levelOrigin.z}},
                      {"timeline", std::move(timeline)}});
  }
  return levels;
}

}  // namespace app
