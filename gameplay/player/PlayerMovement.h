#pragma once
// PlayerMovement: runs the hand forward along world +z while a game runs, steers it sideways by
// the fingers' horizontal drag within the steering band, and at the level end turns it to face
// what the finger points at on the aim layer.
//
// Steering reads the drag as a share of the screen's width and ignores the frame time: a phone
// player moves a thumb across the glass, so the same swipe must move the hand the same way at any
// frame rate and on any screen. `sideWaysMoveSpeed` is thus world units per screen width of drag.
//
// The band is [minSidewaysXMovementAmount, maxSidewaysXMovementAmount], narrowed so that the hand
// (`handHalfWidth` either side of its x) stays inside the placed level's rails (TrackEdge).
#include <utility>

#include <glm/gtc/quaternion.hpp>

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
  /// World units per screen width of horizontal drag.
  float sideWaysMoveSpeed = 9.0f;
  /// Largest sideways step one finger event may apply, world units, either way.
  float maxSidewaysMovementSpeed = 3.0f;
  /// Upper bound of the player's world x.
  float maxSidewaysXMovementAmount = 3.0f;
  /// Lower bound of the player's world x (a signed coordinate: a left bound is negative).
  float minSidewaysXMovementAmount = 3.0f;
  /// Half the hand's visible width, world units: how far inside a rail its x must stay.
  float handHalfWidth = 0.5f;

  static void RegisterFields(engine::TypeBuilder<PlayerMovement>& t);

  /// Per-frame finger handler: steers while Running in a started game, aims while LevelEnd,
  /// ignores the finger otherwise. Reads the finger's screen delta and position.
  void HandleInput(const engine::Finger& finger);
  /// Handler of the hub's OnNewLevelLoaded: the player back at the world origin, turned as it was
  /// placed (aiming at a level end must not turn the hand of the next game).
  void ResetOnGameStart();

  /// World units the hand moves per pixel of horizontal drag on the current screen.
  float UnitsPerPixel() const;
  /// The lower and upper bound of the hand's x on the placed level: the designer's bounds,
  /// narrowed by the rails. They cross where the track is narrower than the hand.
  std::pair<float, float> SteeringBand() const;

 protected:
  void Start() override;
  void Update() override;

 private:
  bool IsRunning() const;
  void Steer(const engine::Finger& finger);
  void Aim(const engine::Finger& finger);
  void FindEdges() const;

  engine::Ref<Core::Managers::CoreManager> _coreManager;
  engine::Ref<PlayerStateController> _playerStateController;
  glm::quat _placedRotation{1.0f, 0.0f, 0.0f, 0.0f};
  // The placed level's rails, looked up once per level: inner faces in world x, or none.
  mutable bool _edgesFound = false;
  mutable float _leftEdge = 0.0f;
  mutable float _rightEdge = 0.0f;
  mutable bool _hasLeftEdge = false;
  mutable bool _hasRightEdge = false;
};
