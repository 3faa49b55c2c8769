#pragma once
// PlayerMovement: runs the hand forward along world +z while a game runs, steers it sideways by
// the fingers' horizontal drag within [minSidewaysXMovementAmount, maxSidewaysXMovementAmount],
// and at the level end turns it to face what the finger points at on the aim layer.
#include "engine/assets/Registry.h"
#include "engine/input/Finger.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace Core::Managers {
class CoreManager;
}
class PlayerStateController;

class PlayerMovement : public engine::Component {
 public:
  /// Physics layer of the surfaces the finger aims at once the level end is reached.
  static constexpr int kAimLayer = 6;
  /// World units the aiming ray reaches.
  static constexpr float kAimMaxDistance = 100.0f;

  // Designer-set fields.
  /// Forward speed, world units per second.
  float moveSpeed = 5.0f;
  /// World units per pixel of horizontal drag per second of frame time.
  float sideWaysMoveSpeed = 2.0f;
  /// Largest sideways step one finger event may apply, world units, either way.
  float maxSidewaysMovementSpeed = 3.0f;
  /// Upper bound of the player's world x.
  float maxSidewaysXMovementAmount = 3.0f;
  /// Lower bound of the player's world x (a signed coordinate: a left bound is negative).
  float minSidewaysXMovementAmount = 3.0f;

  static void RegisterFields(engine::TypeBuilder<PlayerMovement>& t);

  /// Per-frame finger handler: steers while Running in a started game, aims while LevelEnd,
  /// ignores the finger otherwise. Reads the finger's screen delta and position.
  void HandleInput(const engine::Finger& finger);
  /// Handler of the hub's OnNewLevelLoaded: the player back at the world origin, rotation kept.
  void ResetOnGameStart();

 protected:
  void Start() override;
  void Update() override;

 private:
  bool IsRunning() const;
  void Steer(const engine::Finger& finger);
  void Aim(const engine::Finger& finger);

  engine::Ref<Core::Managers::CoreManager> _coreManager;
  engine::Ref<PlayerStateController> _playerStateController;
};
