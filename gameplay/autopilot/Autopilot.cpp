#include "gameplay/autopilot/Autopilot.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/input/InputEvent.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UITextGraphic.h"
#include "gameplay/nails/FingerNail.h"
#include "gameplay/player/NailShooter.h"
#include "gameplay/player/PlayerMovement.h"
#include "gameplay/player/PlayerStateController.h"

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;
using PlayerState = PlayerStateController::PlayerState;

namespace {

// A person needs a moment to see a panel before tapping it; the game's own auto start (when the
// level has one) gets the same moment, so the two never both start a game.
constexpr float kStartTapSeconds = 0.5f;
constexpr float kEndPanelSeconds = 1.0f;
// A tap that did nothing is tried again after this long.
constexpr float kRetapSeconds = 1.5f;
// The held finger is put down afresh before it would leave this share of the screen's width.
constexpr float kGripEdgeShare = 0.05f;
// Nails watched this long at one range level show how far they really fly (a volley takes about
// half a second, a flight about as long again).
constexpr float kReachWatchSeconds = 1.5f;
// Steps smaller than this (world units) are not worth a finger move.
constexpr float kDeadZone = 1e-3f;

// The finger's wander keeps its course about this long (seconds) before it drifts elsewhere.
constexpr float kWanderSeconds = 0.6f;

// A number in [0, 1) fixed by the two values: the same bot misjudges the same gate pairs.
float Chance(std::uint32_t seed, int group) {
  std::uint64_t z = (static_cast<std::uint64_t>(seed) << 32) ^ static_cast<std::uint32_t>(group);
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  z ^= z >> 31;
  return static_cast<float>(z >> 40) / static_cast<float>(1ULL << 24);
}

// Labels the end panel's buttons carry, lower case.
constexpr std::array<std::string_view, 2> kNextLabels{"next", "continue"};
constexpr std::array<std::string_view, 4> kRetryLabels{"retry", "restart", "again", "try"};

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

template <std::size_t N>
bool Mentions(std::string_view text, const std::array<std::string_view, N>& words) {
  const std::string lower = Lower(text);
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view w) { return lower.find(w) != std::string::npos; });
}

// The button's name and the texts on it.
template <std::size_t N>
bool ButtonSays(const engine::UIButton& button, const std::array<std::string_view, N>& words) {
  const engine::SceneObject& object = button.sceneObject();
  if (Mentions(object.name(), words)) return true;
  std::vector<engine::UITextGraphic*> texts;
  object.GetComponentsInChildren<engine::UITextGraphic>(texts);
  return std::any_of(texts.begin(), texts.end(), [&](const engine::UITextGraphic* t) {
    return Mentions(t->plainText(), words);
  });
}

}  // namespace

void Autopilot::Start() {
  _survey.horizon = horizon;
  _survey.steerSpeed = steerSpeed;
  _phaseSince = time().unscaledTimeAsDouble();
  _dice.seed(skill.seed);
  if (ActionManager* hub = ActionManager::Instance()) {
    hub->OnGameStarted.Add<&Autopilot::HandleGameStarted>(this);
    hub->OnGameWin.Add<&Autopilot::HandleGameWon>(this);
    hub->OnGameLost.Add<&Autopilot::HandleGameLost>(this);
    hub->OnNewLevelLoaded.Add<&Autopilot::HandleLevelLoaded>(this);
  } else {
    engine::Log::Warning("Autopilot found no ActionManager; it cannot follow the game");
  }
}

void Autopilot::HandleGameStarted() {
  _eventPhase = Phase::Playing;
  _phaseSince = time().unscaledTimeAsDouble();
}

void Autopilot::HandleGameWon() {
  _eventPhase = Phase::Ended;
  _phaseSince = time().unscaledTimeAsDouble();
  _lastWon = true;
}

void Autopilot::HandleGameLost() {
  _eventPhase = Phase::Ended;
  _phaseSince = time().unscaledTimeAsDouble();
  _lastWon = false;
}

void Autopilot::HandleLevelLoaded() {
  _eventPhase = Phase::AwaitingStart;
  _reachSeen = -1.0f;
  _reachRangeLevel = 0;
  _phaseSince = time().unscaledTimeAsDouble();
}

Autopilot::Phase Autopilot::CurrentPhase() const {
  const CoreManager* core = CoreManager::Instance();
  if (core != nullptr && core->IsGameStarted()) return Phase::Playing;
  return _eventPhase;
}

void Autopilot::Update() {
  // A tap's finger comes up one frame after it went down, whatever else happens.
  if (_liftNextFrame) {
    Lift();
    _liftNextFrame = false;
    return;
  }
  if (!_movement) FindPlayer();
  if (!_movement) {
    if (!_warnedNoPlayer) engine::Log::Warning("Autopilot found no player to steer");
    _warnedNoPlayer = true;
    return;
  }
  const Phase phase = CurrentPhase();
  // Every game is played on a track built for it (a new level, a retry): map it afresh.
  if (phase == Phase::Playing && _lastPhase != Phase::Playing) {
    _survey.Forget();
    _planner.Forget();
    _seenTargets.clear();
    _actedTarget = _movement->sceneObject().transform().position().x;
    _targetX = _actedTarget;
    _wander = 0.0f;
    _gameClock = 0.0;
  }
  if (phase == Phase::Playing) {
    _gameClock += time().deltaTime();
    _gameSeconds = static_cast<float>(_gameClock);
  }
  _lastPhase = phase;
  switch (phase) {
    case Phase::Playing:
      UpdatePlaying(_movement->sceneObject());
      break;
    case Phase::Ended:
      UpdateEnded();
      break;
    case Phase::AwaitingStart:
      UpdateAwaitingStart();
      break;
  }
}

void Autopilot::FindPlayer() {
  _movement = world().FindFirstObjectByType<PlayerMovement>();
  if (!_movement) return;
  const engine::SceneObject& player = _movement->sceneObject();
  _state = player.GetComponent<PlayerStateController>();
  _contact = player.GetComponent<engine::Collider>();
  _shooter = player.GetComponent<NailShooter>();
  _nails.clear();
}

void Autopilot::UpdatePlaying(engine::SceneObject& player) {
  const CoreManager* core = CoreManager::Instance();
  const PlayerStateController* state = _state.Get();
  const bool running = core != nullptr && core->IsGameStarted() && state != nullptr &&
                       state->playerState == PlayerState::Running;
  if (!running || !steer) {
    _planner.Forget();
    if (_fingerDown) Lift();
    return;
  }
  if (!_survey.Survey(world(), player, _hand, _things)) return;
  const float handX = _hand.x;
  if (!skill.isPerfect()) {
    Misjudge(_things);
    Anticipate(_hand, _things);
  }
  WatchNails(player);
  FollowPlan();
  const float aim = skill.isPerfect() ? _targetX : AimFor(_targetX);
  if (!_fingerDown) {
    // A fresh grip moves nothing this frame: its first delta is zero.
    PressAt(FreeSpot());
    return;
  }
  Drag(*_movement, handX, aim);
}

void Autopilot::Anticipate(HandState& hand, std::vector<TrackThing>& things) const {
  const float delay = skill.reactionSeconds;
  if (delay <= 0.0f) return;
  // What is chosen now is acted on `delay` from now: plan from where the hand will be by then
  // (following the choices already on their way), against the track as it will be then.
  const float now = _gameSeconds;
  const auto move = [&](float from, float to, float seconds) {
    const float reach = steerSpeed * std::max(0.0f, seconds);
    return from + std::clamp(to - from, -reach, reach);
  };
  float x = hand.x;
  float acted = _actedTarget;
  float at = now;
  for (const auto& [chosenAt, target] : _seenTargets) {
    const float due = chosenAt + delay;
    x = move(x, acted, due - at);
    at = std::max(at, due);
    acted = target;
  }
  hand.x = std::clamp(move(x, acted, now + delay - at), hand.minX, hand.maxX);
  for (TrackThing& thing : things) {
    thing.tIn -= delay;
    thing.tOut -= delay;
  }
  things.erase(std::remove_if(things.begin(), things.end(),
                              [](const TrackThing& thing) { return thing.tOut <= 0.0f; }),
               things.end());
}

void Autopilot::Misjudge(std::vector<TrackThing>& things) const {
  for (TrackThing& thing : things) {
    if (thing.kind != TrackThing::Kind::Pickup) continue;
    const bool changesHand = thing.damageChange != 0 || thing.fireRateChange != 0 ||
                             thing.rangeChange != 0 || thing.fingerChange != 0;
    if (thing.group >= 0 && Chance(skill.seed, thing.group) < skill.wrongGateShare) {
      // The pair read the wrong way round: the worse gate looks the better.
      thing.value = -thing.value;
      thing.damageChange = -thing.damageChange;
      thing.fireRateChange = -thing.fireRateChange;
      thing.rangeChange = -thing.rangeChange;
      thing.fingerChange = -thing.fingerChange;
    } else if (!changesHand && thing.value > 0.0f) {
      thing.value *= skill.greed;
    }
  }
}

float Autopilot::AimFor(float target) {
  const float now = _gameSeconds;
  const float dt = time().deltaTime();
  _seenTargets.emplace_back(now, target);
  // The newest choice old enough to act on; until one is, the hand keeps the line it had.
  while (!_seenTargets.empty() && _seenTargets.front().first <= now - skill.reactionSeconds) {
    _actedTarget = _seenTargets.front().second;
    _seenTargets.pop_front();
  }
  if (skill.steeringNoise > 0.0f && dt > 0.0f) {
    // A drift that keeps its course for a while (a hand, not a shiver), `steeringNoise` typical.
    // Uniform on [-1, 1) from the raw draw (the standard distributions differ between
    // libraries), scaled to variance 1.
    const float unit = static_cast<float>(_dice() >> 8) / static_cast<float>(1U << 23) - 1.0f;
    const float kick = unit * std::sqrt(3.0f);
    _wander += -_wander * dt / kWanderSeconds +
               skill.steeringNoise * std::sqrt(2.0f * dt / kWanderSeconds) * kick;
  }
  return _actedTarget + _wander;
}

void Autopilot::WatchNails(const engine::SceneObject& player) {
  const float now = _gameSeconds;
  if (_hand.rangeLevel != _reachRangeLevel) {
    // More range is believed only once seen (the nails' flight is what pops balloons); less is
    // believed at once.
    if (_hand.rangeLevel < _reachRangeLevel) _reachSeen = -1.0f;
    _reachRangeLevel = _hand.rangeLevel;
    _reachWatchedSince = now;
  }
  const engine::Collider* contact = _contact.Get();
  const float front =
      contact != nullptr ? contact->bounds().max().z : player.transform().position().z;
  TrackNewNails();
  for (const engine::Ref<FingerNail>& ref : _nails) {
    const FingerNail* nail = ref.Get();
    if (nail == nullptr || !nail->isShooted || !nail->coll || !nail->coll->isActiveAndEnabled())
      continue;
    _reachSeen = std::max(_reachSeen, nail->coll->bounds().max().z - front);
  }
  const bool watchedEnough = now - _reachWatchedSince >= kReachWatchSeconds;
  _hand.observedReach = -1.0f;  // so nailReach() below is the computed reach
  _hand.observedReach =
      _reachSeen > 0.0f && (watchedEnough || _reachSeen < _hand.nailReach()) ? _reachSeen : -1.0f;
}

void Autopilot::TrackNewNails() {
  const NailShooter* shooter = _shooter.Get();
  if (shooter == nullptr) return;
  // A nail grows on its finger's spawn point before it flies: each is met there once, so no frame
  // searches the scene for nails. The pool reuses its copies, so the list stops growing.
  for (const engine::Ref<engine::SceneObject>& point : shooter->spawnPos) {
    const engine::SceneObject* tip = point.Get();
    if (tip == nullptr) continue;
    for (const engine::Transform* child : tip->transform().children()) {
      const engine::SceneObject& object = child->sceneObject();
      const bool known = std::any_of(_nails.begin(), _nails.end(), [&](const auto& nail) {
        return nail && &nail->sceneObject() == &object;
      });
      if (known) continue;
      if (FingerNail* nail = object.GetComponent<FingerNail>()) {
        // A slot whose nail is gone is reused before the list grows.
        auto gone = std::find_if(_nails.begin(), _nails.end(), [](const auto& n) { return !n; });
        if (gone != _nails.end()) {
          *gone = nail;
        } else {
          _nails.emplace_back(nail);
        }
      }
    }
  }
}

void Autopilot::FollowPlan() {
  _targetX = _planner.Replan(_hand, _things, _targetX, _gameSeconds).first;
}

void Autopilot::Drag(const PlayerMovement& movement, float handX, float aimX) {
  const float dt = time().deltaTime();
  const float unitsPerPixel = movement.UnitsPerPixel();
  if (dt <= 0.0f || std::abs(unitsPerPixel) < 1e-6f) return;
  const float step = std::clamp(aimX - handX, -steerSpeed * dt, steerSpeed * dt);
  if (std::abs(step) < kDeadZone) return;
  const glm::vec2 screen = ScreenSize();
  const glm::vec2 next = _fingerAt + glm::vec2(step / unitsPerPixel, 0.0f);
  if (next.x < screen.x * kGripEdgeShare || next.x > screen.x * (1.0f - kGripEdgeShare)) {
    // Out of room: lift now, grip again in the middle next frame.
    Lift();
    return;
  }
  _fingerAt = next;
  world().Service<engine::InputSystem>().Enqueue(
      {.kind = engine::InputEventKind::FingerMove, .index = kFingerIndex, .position = _fingerAt});
}

void Autopilot::UpdateAwaitingStart() {
  if (_fingerDown) Lift();
  const double now = time().unscaledTimeAsDouble();
  if (now - _phaseSince < kStartTapSeconds || now - _lastTapAt < kRetapSeconds) return;
  Tap(FreeSpot());
}

void Autopilot::UpdateEnded() {
  if (_fingerDown) Lift();
  const double now = time().unscaledTimeAsDouble();
  if (now - _phaseSince < kEndPanelSeconds || now - _lastTapAt < kRetapSeconds) return;
  if (engine::UIButton* button = FindEndButton()) {
    Tap(button->ScreenRect().center());
    return;
  }
  if (!_warnedNoButton) {
    engine::Log::Warning(std::string("Autopilot found no \"") + (_lastWon ? "Next" : "Retry") +
                         "\" button; tapping the centre of the screen");
    _warnedNoButton = true;
  }
  Tap(ScreenSize() * 0.5f);
}

engine::UIButton* Autopilot::FindEndButton() const {
  std::vector<engine::UIButton*> buttons;
  world().FindObjectsByType<engine::UIButton>(buttons);
  for (engine::UIButton* button : buttons) {
    if (!button->IsInteractable()) continue;
    if (_lastWon ? ButtonSays(*button, kNextLabels) : ButtonSays(*button, kRetryLabels))
      return button;
  }
  return nullptr;
}

void Autopilot::Tap(glm::vec2 screen) {
  PressAt(screen);
  _liftNextFrame = true;
  _lastTapAt = time().unscaledTimeAsDouble();
}

void Autopilot::PressAt(glm::vec2 screen) {
  _fingerAt = screen;
  _fingerDown = true;
  world().Service<engine::InputSystem>().Enqueue(
      {.kind = engine::InputEventKind::FingerDown, .index = kFingerIndex, .position = screen});
}

void Autopilot::Lift() {
  if (!_fingerDown) return;
  _fingerDown = false;
  world().Service<engine::InputSystem>().Enqueue(
      {.kind = engine::InputEventKind::FingerUp, .index = kFingerIndex, .position = _fingerAt});
}

glm::vec2 Autopilot::FreeSpot() const {
  const glm::vec2 screen = ScreenSize();
  // The lower middle first: where a thumb rests, and where panels rarely put controls.
  constexpr std::array<glm::vec2, 5> kSpots{glm::vec2(0.5f, 0.25f), glm::vec2(0.5f, 0.15f),
                                            glm::vec2(0.5f, 0.4f), glm::vec2(0.3f, 0.25f),
                                            glm::vec2(0.7f, 0.25f)};
  const engine::UISystem* ui = world().FindService<engine::UISystem>();
  for (const glm::vec2& share : kSpots) {
    const glm::vec2 spot = share * screen;
    if (ui == nullptr || !ui->IsPointerOverUI(spot)) return spot;
  }
  return kSpots[0] * screen;
}

glm::vec2 Autopilot::ScreenSize() const {
  const engine::EngineSettings& settings = world().settings();
  return {static_cast<float>(std::max(1, settings.screenWidth)),
          static_cast<float>(std::max(1, settings.screenHeight))};
}
