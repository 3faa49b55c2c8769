#pragma once
// LevelReward: what a won level pays on the win page. It counts the money earned during the game
// (the saved money's growth since the game started) and the highest end-zone multiplier the hand
// touched; at the win it pays earned x (multiplier - 1) on top, at once, so the saved money holds
// the multiplied total before the page starts counting. The count-up only shows it: a retry or
// a quit while it runs neither loses nor repeats the payment, which happens once per game.
#include "core/Singleton.h"
#include "engine/assets/Registry.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

class LevelReward : public Core::Singleton<LevelReward> {
 public:
  // Designer-set fields.
  /// Object whose screen text shows the coins counting up (optional).
  engine::Ref<engine::SceneObject> coinsLabel;
  /// Object whose screen text shows the highest multiplier touched (optional).
  engine::Ref<engine::SceneObject> multiplierLabel;
  /// Real seconds the coins take to count up to their total.
  float countSeconds = 1.0f;
  /// Written before the counted coins.
  std::string coinsPrefix = "+";

  /// Keeps `multiplier` when it is the highest touched in the running game; ignored otherwise.
  void OfferMultiplier(float multiplier);

  /// The highest multiplier touched in the last game (1 when none was).
  float multiplier() const { return _best > 0.0f ? _best : 1.0f; }
  /// Money earned in the last game before the multiplier.
  float earned() const { return _earned; }
  /// Coins the last won game paid in all: earned x multiplier (0 before a win).
  float coins() const { return _coins; }
  /// The number the coin label shows now.
  float shownCoins() const { return _shown; }
  bool isCounting() const { return _counting; }

  static void RegisterFields(engine::TypeBuilder<LevelReward>& t);

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void GameStarted();
  void GameWon();
  void ShowCoins(float value);
  void ShowMultiplier();

  float _startMoney = 0.0f;
  float _earned = 0.0f;
  float _best = 0.0f;
  float _coins = 0.0f;
  float _shown = 0.0f;
  float _countTime = 0.0f;
  bool _inGame = false;
  bool _counting = false;
  bool _listening = false;
};
