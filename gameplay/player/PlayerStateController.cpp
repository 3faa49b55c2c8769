#include "gameplay/player/PlayerStateController.h"

#include "core/ActionManager.h"
#include "engine/core/Log.h"

using Core::Managers::ActionManager;

void PlayerStateController::RegisterFields(engine::TypeBuilder<PlayerStateController>& t) {
  t.Field("playerState", &PlayerStateController::playerState);
}

void PlayerStateController::Start() {
  ActionManager* hub = ActionManager::Instance();
  // A scene without the hub is a set-up fault: say so and let the rest of the player run.
  if (hub == nullptr) {
    engine::Log::Error("PlayerStateController found no ActionManager; the game start is not heard");
    return;
  }
  hub->OnGameStarted.Add<&PlayerStateController::HandleGameStarted>(this);
}

void PlayerStateController::HandleGameStarted() {
  SetState(PlayerState::Running);
}

void PlayerStateController::PlayerEnteredWinZone() {
  SetState(PlayerState::LevelEnd);
}

void PlayerStateController::SetState(PlayerState state) {
  // No check for an unchanged value: a repeat is announced again.
  playerState = state;
  OnPlayerStateChanged.Raise(state);
}
