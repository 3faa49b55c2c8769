#pragma once
// CoreManager: the game controller. The only writer of the game-started flag, the stored level
// number and the stored money; it announces every change through the hub's events.
//
// A "game" is one play of one level, from StartGame until WinGame or LostGame. Inside each
// operation the order is observable: OnGameStarted handlers still see IsGameStarted false, and
// OnGameWin / OnGameLost / OnGameEnded handlers still see it true.
#include <optional>
#include <string>
#include <string_view>

#include "core/IStats.h"
#include "core/Singleton.h"
#include "engine/input/TouchInput.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"

namespace Core::Managers {

class ActionManager;

class CoreManager final : public Singleton<CoreManager>, public Interfaces::IStats {
 public:
  // Designer-set fields.
  /// When false, destroying the controller deletes every stored key: no progress survives.
  bool autoSave = true;
  /// When true, a game starts by itself one frame after each level has been loaded.
  bool autoStart = true;
  /// When true, the touch input component is enabled only while a game runs.
  bool allowInputOnlyInGameplay = false;

  // Stored keys.
  static constexpr const char* kLevelKey = "game_level";
  static constexpr const char* kMoneyKey = "main_money";
  static constexpr const char* kFirstSessionKey = "first_session";

  bool IsGameStarted() const { return _isGameStarted; }
  /// The zero-based stored level number (read from the store on every call).
  int Level() const;
  float GameMoney() const;
  bool IsFirstSession() const;
  /// 1 / the smoothed frame time (infinite before the first frame).
  float FPS() const;

  void StartGame();
  void WinGame();
  void LostGame();
  /// LostGame, naming what the hand ran into ("balloon", "gate", "obstacle", "hazard").
  void LoseTo(std::string_view cause);
  /// What ended the last lost game (empty: a loss that named nothing, or none since the start).
  const std::string& lossCause() const { return _lossCause; }
  void IncreaseLevel();
  void ReloadLevel();
  /// Takes any integer.
  void SetLevel(int levelIndex);
  /// Takes negative amounts as they come.
  void EarnMoney(float amount);
  /// False (and nothing changes) when `amount` is more than the stored money or not a number.
  bool SpendMoney(float amount);
  /// Deletes every key of the store, not only this class's.
  void ClearSaveData();
  std::optional<std::string> GetStats() override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;

 private:
  std::string _lossCause;
  engine::Routine StartSequence();
  engine::Routine StartGameAfterOneFrame();
  void StartGameNextFrame();
  void StartGameNextFrameForLevel(int level);
  void SetInputEnabled(bool enabled);
  /// Makes the progress so far survive a power cut too (a save point: level end, quit).
  void SaveToDisk();
  ActionManager* Hub() const;

  bool _isGameStarted = false;
  float _fpsDeltaTime = 0.0f;
  engine::Ref<engine::TouchInput> _touchInput;
};

}  // namespace Core::Managers
