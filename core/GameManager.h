#pragma once
// GameManager: the level play controller. Holds the money of the current level, plays the win
// and loss haptics (straight through the haptics player, not the gate) and steps the time scale
// for buttons.
#include "core/Singleton.h"

namespace Managers {

class GameManager : public Core::Singleton<GameManager> {
 public:
  float LevelMoney() const { return _levelMoney; }
  /// Stores the value and raises OnLevelMoneyChanged, also when it did not change.
  void SetLevelMoney(float money);

  void GameIsWin();
  void GameIsLost();
  /// Time scale + 1; the physics step follows it (0.02 s x the scale).
  void IncreaseTimeScale();
  /// Time scale - 1, but not below 0 (where the clock and physics stand still).
  void DecreaseTimeScale();

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void SetTimeScale(float scale, const char* line);

  float _levelMoney = 0.0f;
  bool _listening = false;
};

}  // namespace Managers
