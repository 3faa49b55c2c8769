/*
 * Passes changes of the level's money to the action hub, answers the hub's win and loss events
 * with a haptic, and moves the time scale in steps of one. Start subscribes to the hub and
 * OnDestroy takes the same handlers off again. Both time scale buttons end in SetTimeScale, which
 * keeps the clock and the physics step together.
 */
#include "core/GameManager.h"

#include "core/ActionManager.h"
#include "engine/core/NumberText.h"
#include "engine/services/HapticsPlayer.h"

namespace Managers {

using Core::Managers::ActionManager;

namespace {
constexpr float kPhysicsStepAtScaleOne = 0.02f;
}  // namespace

void GameManager::Start() {
  if (ActionManager* hub = ActionManager::Instance()) {
    hub->OnGameWin.Add<&GameManager::GameIsWin>(this);
    hub->OnGameLost.Add<&GameManager::GameIsLost>(this);
    // Set only once the handlers are added, so OnDestroy removes nothing when Start found no hub.
    _listening = true;
  }
}

void GameManager::OnDestroy() {
  if (!_listening) return;
  if (ActionManager* hub = ActionManager::Instance()) {
    hub->OnGameWin.Remove<&GameManager::GameIsWin>(this);
    hub->OnGameLost.Remove<&GameManager::GameIsLost>(this);
  }
}

void GameManager::SetLevelMoney(float money) {
  _levelMoney = money;
  if (ActionManager* hub = ActionManager::Instance()) hub->OnLevelMoneyChanged.Raise(_levelMoney);
}

void GameManager::GameIsWin() {
  world().Service<engine::HapticsPlayer>().Play(engine::HapticPreset::Success);
}

void GameManager::GameIsLost() {
  world().Service<engine::HapticsPlayer>().Play(engine::HapticPreset::Failure);
}

void GameManager::IncreaseTimeScale() {
  SetTimeScale(world().time().timeScale() + 1.0f, "Time scale increased to ");
}

void GameManager::DecreaseTimeScale() {
  // Below 0 a clock would run backwards; 0 already stops the game and its physics.
  SetTimeScale(std::max(0.0f, world().time().timeScale() - 1.0f), "Time scale decreased to ");
}

void GameManager::SetTimeScale(float scale, const char* line) {
  engine::Time& time = world().time();
  time.SetTimeScale(scale);
  // Reads the scale back from the clock, so step and log line show what it holds: 3 gives a 0.06 s
  // step.
  time.fixedDeltaTime = kPhysicsStepAtScaleOne * time.timeScale();
  engine::Log::Info(line + engine::NumberText(time.timeScale()));
}

}  // namespace Managers
