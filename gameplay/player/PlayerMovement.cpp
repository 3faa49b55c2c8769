/*
 * Moves the hand along the track and turns finger input into steering or aiming, depending on the
 * player's state. While running, Update advances it along world Z and drags shift it in X within a
 * band narrowed by the level's rails. At the level end the same input turns it towards the touched
 * point instead. A level load puts it back at the origin with its original rotation and discards
 * the cached rails.
 */
#include "gameplay/player/PlayerMovement.h"

#include <algorithm>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/camera/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "gameplay/level/TrackEdge.h"
#include "gameplay/player/PlayerStateController.h"

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;
using PlayerState = PlayerStateController::PlayerState;

namespace {
constexpr glm::vec3 kForward{0.0f, 0.0f, 1.0f};
constexpr glm::vec3 kWorldUp{0.0f, 1.0f, 0.0f};
}  // namespace

void PlayerMovement::RegisterFields(engine::TypeBuilder<PlayerMovement>& t) {
  t.Field("moveSpeed", &PlayerMovement::moveSpeed)
      .Field("sideWaysMoveSpeed", &PlayerMovement::sideWaysMoveSpeed)
      .Field("maxSidewaysMovementSpeed", &PlayerMovement::maxSidewaysMovementSpeed)
      .Field("maxSidewaysXMovementAmount", &PlayerMovement::maxSidewaysXMovementAmount)
      .Field("minSidewaysXMovementAmount", &PlayerMovement::minSidewaysXMovementAmount)
      .Field("handHalfWidth", &PlayerMovement::handHalfWidth);
}

void PlayerMovement::Start() {
  _coreManager = CoreManager::Instance();
  world().Service<engine::InputSystem>().OnFingerUpdate.Add<&PlayerMovement::HandleInput>(this);
  _playerStateController = GetComponent<PlayerStateController>();
  // Kept because aiming turns the hand; the level reset restores this rotation.
  _placedRotation = transform().rotation();
  // Missing neighbours are set-up faults: the hand then never runs or steers, but nothing crashes.
  if (!_coreManager) engine::Log::Error("PlayerMovement found no CoreManager; the hand stays put");
  if (!_playerStateController)
    engine::Log::Error("PlayerMovement needs a PlayerStateController on its object");
  if (ActionManager* hub = ActionManager::Instance()) {
    hub->OnNewLevelLoaded.Add<&PlayerMovement::ResetOnGameStart>(this);
  } else {
    engine::Log::Error("PlayerMovement found no ActionManager; the hand is not reset per level");
  }
}

void PlayerMovement::Update() {
  if (!IsRunning()) return;
  // Uses the world axis and not the hand's own forward, so its rotation does not bend the path.
  transform().SetPosition(transform().position() + kForward * moveSpeed * time().deltaTime());
}

bool PlayerMovement::IsRunning() const {
  return _coreManager && _coreManager->IsGameStarted() && _playerStateController &&
         _playerStateController->playerState == PlayerState::Running;
}

void PlayerMovement::HandleInput(const engine::Finger& finger) {
  if (IsRunning()) {
    Steer(finger);
  } else if (_playerStateController &&
             _playerStateController->playerState == PlayerState::LevelEnd) {
    // Aiming needs no started game: the win has already cleared the flag.
    Aim(finger);
  }
}

void PlayerMovement::Steer(const engine::Finger& finger) {
  // The delta is already a distance, so frame time plays no part. With sideWaysMoveSpeed 10 on a
  // 1000 pixel wide screen, a 50 pixel drag gives 0.5 units.
  float step = finger.screenDelta.x * UnitsPerPixel();
  // Limits one input update, not a speed per second: with a maximum of 0.3, that 0.5 step becomes
  // 0.3 and the rest is dropped.
  step = glm::clamp(step, -maxSidewaysMovementSpeed, maxSidewaysMovementSpeed);
  glm::vec3 position = transform().position();
  const auto [low, high] = SteeringBand();
  float x = position.x + step;
  // Lower bound first, so crossed bounds resolve as the designer's always have.
  if (x < low) {
    x = low;
  } else if (x > high) {
    x = high;
  }
  position.x = x;
  transform().SetPosition(position);
}

float PlayerMovement::UnitsPerPixel() const {
  const int width = world().settings().screenWidth;
  // Dragging across the full width adds up to sideWaysMoveSpeed units before clamping. A width of
  // zero gives no steering instead of a division by zero.
  return width > 0 ? sideWaysMoveSpeed / static_cast<float>(width) : 0.0f;
}

std::pair<float, float> PlayerMovement::SteeringBand() const {
  // Looked up once and cached until the next level reset, so rails that appear or move after the
  // first steer are not noticed.
  if (!_edgesFound) FindEdges();
  float low = minSidewaysXMovementAmount;
  float high = maxSidewaysXMovementAmount;
  // Rails can only narrow the designer's band. With a minimum of -3, a rail face at -2.5 and a
  // half width of 0.4, the low bound becomes -2.1.
  if (_hasLeftEdge) low = std::max(low, _leftEdge + handHalfWidth);
  if (_hasRightEdge) high = std::min(high, _rightEdge - handHalfWidth);
  return {low, high};
}

void PlayerMovement::FindEdges() const {
  _edgesFound = true;
  _hasLeftEdge = _hasRightEdge = false;
  std::vector<TrackEdge*> edges;
  world().FindObjectsByType<TrackEdge>(edges);
  // Rails left of the band's middle hold the hand back on the left, the others on the right.
  const float middle = 0.5f * (minSidewaysXMovementAmount + maxSidewaysXMovementAmount);
  for (const TrackEdge* edge : edges) {
    const engine::Bounds box = edge->WorldBounds();
    if (box.center.x < middle) {
      // The innermost face wins: left rails ending at -3 and -2.5 give -2.5. The flag lets the
      // first rail replace whatever an earlier level left in the field.
      _leftEdge = _hasLeftEdge ? std::max(_leftEdge, box.max().x) : box.max().x;
      _hasLeftEdge = true;
    } else {
      _rightEdge = _hasRightEdge ? std::min(_rightEdge, box.min().x) : box.min().x;
      _hasRightEdge = true;
    }
  }
}

void PlayerMovement::Aim(const engine::Finger& finger) {
  engine::Camera* camera = engine::Camera::main(world());
  if (camera == nullptr) return;
  const engine::Ray ray =
      camera->ScreenPointToRay(glm::vec3(finger.screenPosition.x, finger.screenPosition.y, 0.0f));
  engine::RaycastHit hit;
  // The mask holds only the aim layer's bit, so colliders on other layers neither block nor catch
  // the ray. On a miss the hand keeps its last aim.
  if (!world().Service<engine::PhysicsWorld>().Raycast(ray.origin, ray.direction, kAimMaxDistance,
                                                       1u << kAimLayer, hit)) {
    return;
  }
  transform().LookAt(hit.point, kWorldUp);
}

void PlayerMovement::ResetOnGameStart() {
  _edgesFound = false;  // a new level: its rails are looked up at its first steer
  // Undoes both the run and the aiming, so each level starts from the world origin facing as first
  // placed.
  transform().SetPositionAndRotation(glm::vec3(0.0f), _placedRotation);
}
