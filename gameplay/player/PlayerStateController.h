#pragma once
// PlayerStateController: the only holder of the player's phase within a level. Other components
// read `playerState` and listen to OnPlayerStateChanged; the win zone calls PlayerEnteredWinZone.
#include <cstdint>

#include "engine/assets/Registry.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"

class PlayerStateController : public engine::Component {
 public:
  enum class PlayerState : std::int32_t { Waiting = 0, Running = 1, LevelEnd = 2 };

  /// The current phase; Waiting from creation until the first game start.
  PlayerState playerState = PlayerState::Waiting;
  /// Raised after every change of `playerState` (also a repeat of the same value), with the new
  /// value; handlers reading `playerState` already see it.
  engine::Event<PlayerState> OnPlayerStateChanged;

  static void RegisterFields(engine::TypeBuilder<PlayerStateController>& t);

  /// Handler of the hub's OnGameStarted (added before the first frame, never removed): Running.
  void HandleGameStarted();
  /// Called by the win zone when the player's contact volume enters it: LevelEnd.
  void PlayerEnteredWinZone();

 protected:
  void Start() override;

 private:
  void SetState(PlayerState state);
};
