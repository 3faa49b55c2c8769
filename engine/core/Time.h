#pragma once
// The clock of one world. Only World::Step advances it; tests step it with chosen deltas.
#include <cstdint>

namespace engine {

class Time {
 public:
  /// Scaled seconds since the world began.
  float time() const { return static_cast<float>(_time); }
  double timeAsDouble() const { return _time; }
  /// Scaled seconds of this frame; inside a fixed step, the fixed step.
  float deltaTime() const { return _inFixedStep ? fixedDeltaTime : _deltaTime; }
  float unscaledTime() const { return static_cast<float>(_unscaledTime); }
  double unscaledTimeAsDouble() const { return _unscaledTime; }
  float unscaledDeltaTime() const { return _unscaledDeltaTime; }
  /// Time of the last fixed step that ran.
  float fixedTime() const { return static_cast<float>(_fixedTime); }
  std::int64_t frameCount() const { return _frameCount; }
  bool inFixedStep() const { return _inFixedStep; }

  float timeScale() const { return _timeScale; }
  /// Negative or not-a-number scales are taken as 0; scales past kMaxTimeScale as that.
  void SetTimeScale(float scale) {
    _timeScale = scale > 0.0f ? (scale < kMaxTimeScale ? scale : kMaxTimeScale) : 0.0f;
  }
  static constexpr float kMaxTimeScale = 100.0f;
  /// Puts the next fixed step a whole fixed step from now, dropping the part of one already
  /// accumulated: what begins now then meets the physics steps at the same offsets whenever it
  /// begins.
  void RestartFixedSteps() { _fixedTime = _time; }
  /// A frame runs at most this many fixed steps; a longer backlog is dropped so that a slow
  /// frame cannot make the next one slower still.
  static constexpr int kMaxFixedStepsPerFrame = 20;  // a longest frame at scale 1 takes 17

  /// Seconds of one physics step.
  float fixedDeltaTime = 0.02f;
  /// The longest real step a frame takes; a longer pause (a debugger, a hidden window) counts as
  /// this.
  static constexpr float kMaxUnscaledDelta = 1.0f / 3.0f;

 private:
  friend class World;
  double _time = 0.0;
  double _unscaledTime = 0.0;
  double _fixedTime = 0.0;
  float _deltaTime = 0.0f;
  float _unscaledDeltaTime = 0.0f;
  float _timeScale = 1.0f;
  std::int64_t _frameCount = 0;
  bool _inFixedStep = false;
};

}  // namespace engine
