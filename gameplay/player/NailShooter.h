#pragma once
// NailShooter: the hand's weapon. While a game runs, a routine fires volleys by itself: one nail
// grows at the tip of each open finger, waits, and is fired; the hand kicks back and the next
// volley begins at once. Each fire-rate level above 1 shortens every step by fireRateMultiplier.
// It also turns reaching the level end into a win.
#include <vector>

#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Registry.h"
#include "engine/pool/PoolTemplate.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "gameplay/player/PlayerStateController.h"

namespace Core::Managers {
class CoreManager;
}
class FingerNail;
class NailUpgradeManager;
class NailVisualController;

class NailShooter : public engine::Component {
 public:
  /// Fixed wait between a game start and the first check of a shooting routine, seconds.
  static constexpr float kStartDelay = 0.2f;

  // Designer-set fields.
  /// The nail template, spawned through the object pool.
  const engine::ObjectTemplate* nailObject = nullptr;
  /// One spawn point per finger, in finger order.
  std::vector<engine::Ref<engine::SceneObject>> spawnPos;
  /// Base seconds for a nail to grow to full size.
  float nailGrowTime = 0.2f;
  /// Base seconds between full size and firing.
  float timeBetweenFullGrowAndShoot = 0.3f;
  /// Factor on every timing, once per fire-rate level above 1.
  float fireRateMultiplier = 0.9f;
  /// Uniform scale a nail grows to on the finger.
  float fingerScale = 0.0f;
  /// The part of the hand that kicks back at each volley.
  engine::Ref<engine::SceneObject> shootHand;
  /// Length of the kick-back, local position units.
  float backMultiplier = 1.0f;

  /// Open fingers that fire, counted from the first spawn point (1 to spawnPos.size()).
  int fingerCount = 1;

  static void RegisterFields(engine::TypeBuilder<NailShooter>& t);

  /// Handler of the hub's OnGameStarted: starts the shooting routine (one at a time: a volley
  /// still under way from the last game is dropped).
  void StartShooting();
  /// Handler of the hub's OnNewLevelLoaded: the last game's volley is dropped and every nail it
  /// spawned, flying or still on a finger, goes back to the pool; none reaches the new level.
  void RecallNails();
  /// Handler of the player's OnPlayerStateChanged: LevelEnd wins the game.
  void OnPlayerStateChanged(PlayerStateController::PlayerState state);
  /// Handler of the hub's OnNewLevelLoaded: back to one finger.
  void ResetFingerCount();
  /// Raises fingerCount by one (bindable by designers). A volley never fires from more fingers
  /// than there are spawn points.
  void UpdateFingerCOunt();

  /// The timing factor for a fire-rate level: fireRateMultiplier ^ (level - 1).
  float TimeMultiplier(int fireRateLevel) const;

 protected:
  void Start() override;

 private:
  engine::Routine ShootRoutine();
  bool ShouldKeepShooting() const;
  void SpawnVolley(float multiplier, std::vector<engine::Ref<FingerNail>>& volley);
  void RememberNail(FingerNail& nail);
  /// The pool's view of nailObject (rebuilt when the field changes); nullptr without one.
  const engine::PoolTemplate* NailPoolTemplate();

  engine::Ref<Core::Managers::CoreManager> _coreManager;
  engine::Ref<NailUpgradeManager> _nailUpgradeManager;
  engine::Ref<PlayerStateController> _playerStateController;
  engine::Ref<NailVisualController> _nailVisualController;
  const engine::ObjectTemplate* _pooledTemplate = nullptr;
  engine::PoolTemplate _nailPoolTemplate;
  engine::RoutineId _shooting;
  // Every copy the pool has handed to this shooter (the pool reuses them, so the list stops
  // growing once warm).
  std::vector<engine::Ref<FingerNail>> _nails;
  bool _reportedMissingSpawnPoints = false;
  bool _reportedNailFault = false;
};
