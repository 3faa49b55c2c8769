/*
 * Runs the automatic firing loop of the hand. The hub's game start launches a routine that
 * repeatedly spawns pooled nails at the open fingers, waits for them to grow, fires them and kicks
 * the hand back, until the game stops or the player reaches the level end. Each spawned nail is
 * also remembered, so that a level load can stop the routine and return to the pool whatever is
 * still out. Finger count and fire-rate level are read afresh for each volley.
 */
#include "gameplay/player/NailShooter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/core/Log.h"
#include "engine/pool/ObjectPool.h"
#include "engine/tween/Tween.h"
#include "gameplay/level/NoTemplateActionManager.h"
#include "gameplay/nails/FingerNail.h"
#include "gameplay/nails/NailUpgradeManager.h"
#include "gameplay/nails/NailVisualController.h"

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;
using PlayerState = PlayerStateController::PlayerState;

namespace {
constexpr int kKickVibrato = 10;
constexpr float kKickElasticity = 1.0f;
}  // namespace

void NailShooter::RegisterFields(engine::TypeBuilder<NailShooter>& t) {
  t.Field("nailObject", &NailShooter::nailObject)
      .Field("spawnPos", &NailShooter::spawnPos)
      .Field("nailGrowTime", &NailShooter::nailGrowTime)
      .Field("timeBetweenFullGrowAndShoot", &NailShooter::timeBetweenFullGrowAndShoot)
      .Field("fireRateMultiplier", &NailShooter::fireRateMultiplier)
      .Field("fingerScale", &NailShooter::fingerScale)
      .Field("shootHand", &NailShooter::shootHand)
      .Field("backMultiplier", &NailShooter::backMultiplier);
}

void NailShooter::Start() {
  _coreManager = CoreManager::Instance();
  if (!_coreManager) engine::Log::Error("NailShooter found no CoreManager; it never fires");
  ActionManager* hub = ActionManager::Instance();
  if (hub != nullptr) hub->OnGameStarted.Add<&NailShooter::StartShooting>(this);
  _nailUpgradeManager = GetComponent<NailUpgradeManager>();
  _playerStateController = GetComponent<PlayerStateController>();
  _nailVisualController = GetComponent<NailVisualController>();
  if (_playerStateController) {
    _playerStateController->OnPlayerStateChanged.Add<&NailShooter::OnPlayerStateChanged>(this);
  }
  if (hub != nullptr) {
    hub->OnNewLevelLoaded.Add<&NailShooter::ResetFingerCount>(this);
    hub->OnNewLevelLoaded.Add<&NailShooter::RecallNails>(this);
  } else {
    engine::Log::Error("NailShooter found no ActionManager; it never starts shooting");
  }
  // Set-up faults of the player object: reported once here; nails then spawn without levels or
  // look, and the level end is not heard.
  if (!_nailUpgradeManager || !_playerStateController || !_nailVisualController) {
    engine::Log::Error(
        "NailShooter needs a NailUpgradeManager, a PlayerStateController and a "
        "NailVisualController on its object");
  }
}

void NailShooter::StartShooting() {
  // The old routine is stopped first; two running side by side would fire overlapping volleys.
  StopRoutine(_shooting);
  _shooting = StartRoutine(ShootRoutine());
}

void NailShooter::RememberNail(FingerNail& nail) {
  // The pool hands the same copies out again, so a nail already listed is not added twice.
  if (std::any_of(_nails.begin(), _nails.end(), [&](const auto& n) { return n == &nail; })) return;
  // A slot whose copy is gone (destroyed with its scene) is reused before the list grows.
  auto gone = std::find_if(_nails.begin(), _nails.end(), [](const auto& n) { return !n; });
  if (gone != _nails.end()) {
    *gone = &nail;
  } else {
    _nails.emplace_back(&nail);
  }
}

void NailShooter::RecallNails() {
  // Stopped before the nails are collected, so the routine cannot wake later and fire or spawn for
  // the old level.
  StopRoutine(_shooting);
  _shooting = {};
  engine::ObjectPool& pool = world().Service<engine::ObjectPool>();
  for (const engine::Ref<FingerNail>& nail : _nails) {
    // Nails that have already gone back to the pool stay in the list, so only those still spawned
    // are despawned.
    if (nail && pool.IsSpawned(nail->sceneObject())) pool.Despawn(nail->sceneObject());
  }
}

void NailShooter::OnPlayerStateChanged(PlayerState state) {
  // A level-end balloon touched in the same step may have won the game already.
  if (state != PlayerState::LevelEnd || !_coreManager || !_coreManager->IsGameStarted()) return;
  _coreManager->WinGame();
}

void NailShooter::ResetFingerCount() {
  fingerCount = 1;
  // Rearms the spawn point error, which is logged at most once per level.
  _reportedMissingSpawnPoints = false;
}

void NailShooter::UpdateFingerCOunt() {
  ++fingerCount;
}

float NailShooter::TimeMultiplier(int fireRateLevel) const {
  // Level 1 gives exactly 1. With a multiplier of 0.9, level 3 gives 0.9 squared, or 0.81, so
  // every wait is 19 percent shorter.
  return std::pow(fireRateMultiplier, static_cast<float>(fireRateLevel - 1));
}

bool NailShooter::ShouldKeepShooting() const {
  // Without a CoreManager nothing fires, while a missing PlayerStateController only drops the
  // level-end check.
  if (!_coreManager || !_coreManager->IsGameStarted()) return false;
  return !_playerStateController || _playerStateController->playerState != PlayerState::LevelEnd;
}

engine::Routine NailShooter::ShootRoutine() {
  co_await engine::Seconds(kStartDelay);
  std::vector<engine::Ref<FingerNail>> volley;
  // The game and the phase are checked only here: a volley once begun is always fired.
  while (ShouldKeepShooting()) {
    const int fireRateLevel = _nailUpgradeManager ? _nailUpgradeManager->fireRateLevel : 1;
    // Fixed for the whole volley: a fire-rate upgrade gained during the waits changes the timing
    // from the next volley on.
    const float m = TimeMultiplier(fireRateLevel);
    SpawnVolley(m, volley);
    // With 0.2 and 0.3 base seconds at level 3, the two waits are 0.162 and 0.243 seconds, 0.405
    // in total instead of 0.5.
    co_await engine::Seconds(nailGrowTime * m);
    co_await engine::Seconds(timeBetweenFullGrowAndShoot * m);
    bool fired = false;
    for (const engine::Ref<FingerNail>& nail : volley) {
      // A nail taken back by the pool meanwhile is no longer ours to fire.
      if (!nail || !nail->sceneObject().activeInHierarchy()) continue;
      nail->GetShooted();
      fired = true;
    }
    // Announced once per volley however many nails left, and not at all if none did; the kick
    // below plays either way.
    if (fired) NoTemplateActionManager::Announce(&NoTemplateActionManager::NailFired);
    if (shootHand) {
      // The kick takes half the scaled grow time, so it ends before the next volley's nails are
      // full size. At 0.2 seconds and a factor of 0.81 it lasts 0.081.
      engine::Tween::PunchPosition(shootHand->transform(), glm::vec3(0.0f, 0.0f, -backMultiplier),
                                   nailGrowTime * m * 0.5f, kKickVibrato, kKickElasticity, false)
          .SetEase(engine::Ease::OutCirc);
    }
    // Emptied because SpawnVolley only appends; otherwise the next round would fire these nails
    // again.
    volley.clear();
  }
}

const engine::PoolTemplate* NailShooter::NailPoolTemplate() {
  if (nailObject == nullptr) return nullptr;
  // Rebuilt only when the field points to another template, so the pool gets the same name at
  // every volley.
  if (_pooledTemplate != nailObject) {
    _pooledTemplate = nailObject;
    std::string name = !nailObject->path().empty() ? nailObject->path() : nailObject->name();
    // A template made in code has no name; its address keeps its copies apart from others.
    if (name.empty())
      name = "nailObject@" + std::to_string(reinterpret_cast<std::uintptr_t>(nailObject));
    const engine::ObjectTemplate* source = nailObject;
    // The lambda captures the template pointer and not `this`, so copies keep coming from the
    // template the name was made for, even if nailObject changes later.
    _nailPoolTemplate = engine::PoolTemplate{
        std::move(name), [source](engine::World& w) { return source->Instantiate(w); }};
  }
  return &_nailPoolTemplate;
}

void NailShooter::SpawnVolley(float multiplier, std::vector<engine::Ref<FingerNail>>& volley) {
  const engine::PoolTemplate* poolTemplate = NailPoolTemplate();
  // Template faults are said once, not at every volley.
  if (poolTemplate == nullptr) {
    if (!_reportedNailFault) engine::Log::Error("NailShooter has no nailObject to fire");
    _reportedNailFault = true;
    return;
  }
  // More open fingers than spawn points (the design leaves it open): fire from the points there
  // are and say so once per level instead of reading past the list.
  int fingers = fingerCount;
  if (fingers > static_cast<int>(spawnPos.size())) {
    if (!_reportedMissingSpawnPoints) {
      engine::Log::Error("NailShooter has " + std::to_string(spawnPos.size()) +
                         " spawn points for " + std::to_string(fingerCount) + " fingers");
      _reportedMissingSpawnPoints = true;
    }
    // Only the local count is cut. With 5 fingers and 4 points, 4 nails grow while fingerCount
    // stays 5.
    fingers = static_cast<int>(spawnPos.size());
  }
  engine::ObjectPool& pool = world().Service<engine::ObjectPool>();
  for (int i = 0; i < fingers; ++i) {
    engine::SceneObject* point = spawnPos[static_cast<std::size_t>(i)].Get();
    if (point == nullptr) continue;
    engine::Transform& at = point->transform();
    engine::SceneObject* copy = pool.Spawn(*poolTemplate, at.position(), at.rotation(), &at);
    if (copy == nullptr) continue;
    FingerNail* nail = copy->GetComponent<FingerNail>();
    if (nail == nullptr) {
      if (!_reportedNailFault) engine::Log::Error("NailShooter's nailObject has no FingerNail");
      _reportedNailFault = true;
      // The copy is already out of the pool here, so it is handed back before moving on; otherwise
      // each volley would leave one behind.
      pool.Despawn(*copy);
      continue;
    }
    RememberNail(*nail);
    if (_nailUpgradeManager && _nailVisualController) {
      // Upgrades are applied at spawn, so a nail already growing does not pick up one gained later
      // through this call.
      nail->GetCurrentUpgrades(*_nailUpgradeManager, *_nailVisualController);
    }
    // A reused copy may still have its old size, so it is set to zero for the tween to grow it
    // from nothing.
    copy->transform().SetLocalScale(glm::vec3(0.0f));
    // Lasts as long as the routine's first wait, so the nail is due at full size when the pause
    // before firing begins.
    engine::Tween::Scale(copy->transform(), fingerScale, nailGrowTime * multiplier);
    volley.emplace_back(nail);
  }
}
