#pragma once
// Autopilot: a bot that plays the running level like a decent player, through the same finger
// input a person gives: it taps to start, holds a finger down and drags sideways to steer, and on
// the end panel taps "Next" after a win or "Retry" after a loss. Works headless.
//
// Each frame while a game runs it surveys what lies ahead (TrackSurvey, which maps the track when
// a game starts and then reads only what it mapped), lets the LanePlanner pick a path (keeping
// last frame's unless another is clearly better), and drags the finger so the hand slides
// towards the path's target at a steady sideways speed. It also watches how far
// the nails really fly, and trusts that over the nail statistics. Nothing in it is random: the
// same level and seed give the same run.
//
// Its `skill` makes it a weaker player for playtests: it reacts late, its finger wanders, it
// misjudges some gate pairs and may chase money. The dice for that are its own, seeded by the
// skill, so a bot of one skill plays one level the same way every time.
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "gameplay/autopilot/LanePlanner.h"
#include "gameplay/autopilot/TrackSurvey.h"

namespace engine {
class Collider;
class UIButton;
}  // namespace engine
class FingerNail;
class NailShooter;
class PlayerMovement;
class PlayerStateController;

/// How a playtest bot falls short of the autopilot's play; the defaults are the autopilot itself.
struct BotSkill {
  /// Seconds from seeing the track to the finger acting on it.
  float reactionSeconds = 0.0f;
  /// How far (world units, typical) the finger wanders off the line it means to steer.
  float steeringNoise = 0.0f;
  /// Share of gate pairs where it takes the worse gate for the better one.
  float wrongGateShare = 0.0f;
  /// Money and other plain rewards are worth this many times their value to it.
  float greed = 1.0f;
  /// Seeds its dice (the wander, which gate pairs it misjudges).
  std::uint32_t seed = 0;

  bool isPerfect() const {
    return reactionSeconds <= 0.0f && steeringNoise <= 0.0f && wrongGateShare <= 0.0f &&
           greed == 1.0f;
  }
};

class Autopilot : public engine::Component {
 public:
  /// Finger number the autopilot's touches use (kept clear of the mouse's 0 and of a person's).
  static constexpr int kFingerIndex = 9;

  // Settings (set by code before the first frame).
  /// Off: the autopilot only taps to start and on the end panel, and never steers.
  bool steer = true;
  /// World units ahead of the hand it looks at.
  float horizon = 25.0f;
  /// Sideways speed it steers at, world units per second.
  float steerSpeed = 6.0f;
  /// The player it plays as (default: its best).
  BotSkill skill;

  /// The x the hand is steered to (the planner's last choice).
  float targetX() const { return _targetX; }

 protected:
  void Start() override;
  void Update() override;

 private:
  enum class Phase { AwaitingStart, Playing, Ended };

  void HandleGameStarted();
  void HandleGameWon();
  void HandleGameLost();
  void HandleLevelLoaded();

  Phase CurrentPhase() const;
  /// Finds the player and the parts of it read every frame.
  void FindPlayer();
  void UpdatePlaying(engine::SceneObject& player);
  void UpdateEnded();
  void UpdateAwaitingStart();
  /// Chooses this frame's plan (keeping the one followed unless another is clearly better).
  void FollowPlan();
  /// What a bot of this skill makes of the survey: gate pairs misjudged, rewards overvalued.
  void Misjudge(std::vector<TrackThing>& things) const;
  /// A late player plans ahead: from where its hand will be when this choice is acted on, and
  /// with the track that much nearer.
  void Anticipate(HandState& hand, std::vector<TrackThing>& things) const;
  /// Where this skill steers now: the target chosen a reaction time ago, plus the wander.
  float AimFor(float target);
  /// Drags the held finger so the hand steps towards `aimX` this frame.
  void Drag(const PlayerMovement& movement, float handX, float aimX);
  /// Keeps the farthest reach of flying nails since the range level last changed.
  void WatchNails(const engine::SceneObject& player);
  /// Adds the nails growing on the fingers that are not watched yet.
  void TrackNewNails();
  /// Finger down at `screen` now and up next frame.
  void Tap(glm::vec2 screen);
  void PressAt(glm::vec2 screen);
  void Lift();
  /// The end panel's button for this result, or nullptr.
  engine::UIButton* FindEndButton() const;
  /// A point on the screen's lower middle not over a screen control.
  glm::vec2 FreeSpot() const;
  glm::vec2 ScreenSize() const;

  TrackSurvey _survey;
  LanePlanner _planner;
  HandState _hand;
  std::vector<TrackThing> _things;
  engine::Ref<PlayerMovement> _movement;
  engine::Ref<PlayerStateController> _state;
  engine::Ref<engine::Collider> _contact;
  engine::Ref<NailShooter> _shooter;
  // Every nail met on a finger (the pool's copies), watched for how far it flies.
  std::vector<engine::Ref<FingerNail>> _nails;

  Phase _eventPhase = Phase::AwaitingStart;
  Phase _lastPhase = Phase::AwaitingStart;
  bool _lastWon = false;
  // Unscaled seconds, in double: a float of the world's clock rounds a 0.5 s wait to a frame more
  // or less later in a long session.
  double _phaseSince = 0.0;
  double _lastTapAt = -1000.0;
  // Game seconds since this game started, counted from zero: what it plans and watches by, so
  // that a game played late in a session is judged to the same bits as the first.
  double _gameClock = 0.0;
  float _gameSeconds = 0.0f;
  bool _fingerDown = false;
  bool _liftNextFrame = false;
  glm::vec2 _fingerAt{0.0f};
  float _targetX = 0.0f;
  float _reachSeen = -1.0f;
  float _reachWatchedSince = 0.0f;  // _gameSeconds
  int _reachRangeLevel = 0;
  // The skill's state: targets chosen lately (game time, x), the one acted on, the wander.
  std::deque<std::pair<float, float>> _seenTargets;
  float _actedTarget = 0.0f;
  float _wander = 0.0f;
  std::mt19937 _dice;
  bool _warnedNoButton = false;
  bool _warnedNoPlayer = false;
};
