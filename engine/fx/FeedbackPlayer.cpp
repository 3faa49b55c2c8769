/*
 * Plays a list of feedback steps (punches, shakes, flashes, haptics) as one timed sequence.
 * PlayFeedbacks resets the clock and runs the first Tick; LateUpdate adds the frame's time and
 * ticks again. Tick moves a cursor through the steps, giving each effect a start and end on that
 * clock, and Begin launches those that are due. Pause and Hold keep the cursor back, while effects
 * leave its time alone and so can overlap. A serial number tells a running Tick that a listener
 * stopped or restarted the sequence.
 */
#include "engine/fx/FeedbackPlayer.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"

namespace engine {

namespace {

// The shake offset at progress u (0 to 1): each axis swings `vibrato` times, a third of a turn
// out of step with the next so the target wanders rather than moving on a line, and the swings
// fade to exactly 0 at the end.
glm::vec3 ShakeOffset(const glm::vec3& amount, int vibrato, float u) {
  // With a vibrato of 2 and u = 0.125 the angle is a quarter turn and the fade 0.875, so an amount
  // of 1 on each axis gives about (0.875, -0.44, -0.44).
  const float turns = glm::two_pi<float>() * static_cast<float>(std::max(vibrato, 1)) * u;
  const float fade = 1.0f - std::clamp(u, 0.0f, 1.0f);
  const float third = glm::two_pi<float>() / 3.0f;
  return amount * fade *
         glm::vec3(std::sin(turns), std::sin(turns + third), std::sin(turns + 2.0f * third));
}

// Infinity and NaN become 0 as well, since a step with an endless wait would keep the sequence
// from ever finishing.
float NonNegative(float seconds) {
  return std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
}

}  // namespace

void FeedbackStep::RegisterFields(TypeBuilder<FeedbackStep>& t) {
  t.Field("type", &FeedbackStep::type)
      .Field("label", &FeedbackStep::label)
      .Field("active", &FeedbackStep::active)
      .Field("delay", &FeedbackStep::delay)
      .Field("duration", &FeedbackStep::duration)
      .Field("target", &FeedbackStep::target)
      .Field("amount", &FeedbackStep::amount)
      .Field("vibrato", &FeedbackStep::vibrato)
      .Field("elasticity", &FeedbackStep::elasticity)
      .Field("color", &FeedbackStep::color)
      .Field("haptic", &FeedbackStep::haptic);
}

void FeedbackPlayer::RegisterFields(TypeBuilder<FeedbackPlayer>& t) {
  t.Field("steps", &FeedbackPlayer::steps)
      .Field("useUnscaledTime", &FeedbackPlayer::useUnscaledTime);
}

// Control ----------------------------------------------------------------------------------------

void FeedbackPlayer::PlayFeedbacks() {
  if (!sceneObject().activeInHierarchy()) {
    Log::Error("FeedbackPlayer on '" + sceneObject().name() +
               "': cannot play while its object is inactive");
    return;
  }
  // Stopping first puts punched and shaken targets back at rest, so a replay does not start from a
  // half-finished scale or offset.
  StopFeedbacks();
  Validate();
  // Bumped even when nothing was playing, so a Tick further up the call stack sees that its runs
  // have been replaced.
  ++_serial;
  _runs.assign(steps.size(), Run{});
  _cursor = 0;
  _clock = 0.0;
  _cursorTime = 0.0;
  _playFrame = time().frameCount();
  _playing = true;
  Tick();
}

void FeedbackPlayer::StopFeedbacks() {
  if (!_playing) return;
  _playing = false;
  ++_serial;
  // Completing a punch or shake tween writes its rest value.
  for (Run& run : _runs) {
    // The runs must still exist here: a shake's last callback reads its applied offset from them
    // to take it off again.
    if (run.tween) run.tween.Kill(true);
  }
  _runs.clear();
  _cursor = 0;
}

// Frame ------------------------------------------------------------------------------------------

void FeedbackPlayer::LateUpdate() {
  if (!_playing) return;
  // The frame PlayFeedbacks ran in has already been counted as the sequence's start.
  if (time().frameCount() != _playFrame) {
    _clock += useUnscaledTime ? time().unscaledDeltaTime() : time().deltaTime();
  }
  Tick();
}

void FeedbackPlayer::OnDisable() {
  StopFeedbacks();
}

void FeedbackPlayer::Tick() {
  // A listener may also destroy this component, so after each Begin this is tested before any
  // member is touched.
  const Ref<FeedbackPlayer> alive(this);
  // Steps edited while playing (even by a listener): only those both lists know are played.
  const auto count = [this] { return std::min(steps.size(), _runs.size()); };
  // A step's start may run user code (a flash listener) that stops or restarts the sequence.
  const auto restarted = [&, serial = _serial] { return !alive || _serial != serial; };

  // Steps already reached whose delay is over, in list order.
  for (std::size_t i = 0; i < _cursor && i < count(); ++i) {
    // Pause, Hold and inactive steps are never scheduled, so this passes over them.
    if (_runs[i].scheduled && !_runs[i].started && _clock >= _runs[i].start) {
      Begin(i);
      if (restarted()) return;
    }
  }

  while (_cursor < count()) {
    const FeedbackStep& step = steps[_cursor];
    if (!step.active) {
      ++_cursor;
      continue;
    }
    const double wait = static_cast<double>(NonNegative(step.delay)) + NonNegative(step.duration);
    if (step.type == FeedbackStepType::Pause) {
      if (_clock < _cursorTime + wait) break;
      // Moves on by the planned wait, not to the clock, so late frames do not add up: a wait of
      // 0.75 noticed at 0.8 still puts the following steps at 0.75.
      _cursorTime += wait;
    } else if (step.type == FeedbackStepType::Hold) {
      double latest = _cursorTime;
      for (std::size_t i = 0; i < _cursor; ++i) {
        const Run& run = _runs[i];
        if (!run.scheduled) continue;
        // A step still running keeps the cursor on this Hold, which is tested again next frame.
        if (!Ended(run)) return;
        latest = std::max(latest, run.end);
      }
      if (_clock < latest + wait) break;
      // If earlier steps end at 0.4 and 0.9 and the Hold waits 0.1, the steps after it count from
      // 1.0.
      _cursorTime = latest + wait;
    } else {
      Run& run = _runs[_cursor];
      run.scheduled = true;
      // _cursorTime stays as it is, so neighbouring effects share one base time and differ only by
      // their own delays.
      run.start = _cursorTime + NonNegative(step.delay);
      const bool instant = step.type == FeedbackStepType::Haptic;
      run.end = run.start + (instant ? 0.0 : NonNegative(step.duration));
      if (_clock >= run.start) {
        Begin(_cursor);
        if (restarted()) return;
      }
    }
    ++_cursor;
  }

  if (_cursor < count()) return;
  for (std::size_t i = 0; i < count(); ++i) {
    if (_runs[i].scheduled && !Ended(_runs[i])) return;
  }
  // The state is cleared before the event so that a listener can call PlayFeedbacks again; nothing
  // here touches the player after Raise.
  _playing = false;
  _runs.clear();
  OnComplete.Raise();
}

// Only reports, once per play; the values are left alone and clamped where Tick and Begin use
// them.
void FeedbackPlayer::Validate() const {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const FeedbackStep& step = steps[i];
    if (!step.active) continue;
    const bool timesOk = step.delay >= 0.0f && step.duration >= 0.0f && std::isfinite(step.delay) &&
                         std::isfinite(step.duration);
    const bool punchOk = step.type != FeedbackStepType::ScalePunch ||
                         (step.vibrato >= 0 && step.elasticity >= 0.0f && step.elasticity <= 1.0f);
    if (timesOk && punchOk) continue;
    Log::Error("FeedbackPlayer on '" + sceneObject().name() + "': step " + std::to_string(i) +
               (step.label.empty() ? "" : " '" + step.label + "'") +
               (timesOk ? " needs a vibrato of 0 or more and an elasticity of 0 to 1; clamped"
                        : " needs a delay and a duration of 0 or more; negative ones count as 0"));
  }
}

bool FeedbackPlayer::Ended(const Run& run) const {
  // The clock alone does not end a punch or shake: its tween handle must have gone empty too, as a
  // tween begun on a late frame outlasts the planned end.
  return run.started && _clock >= run.end && !run.tween;
}

SceneObject& FeedbackPlayer::TargetOf(const FeedbackStep& step) const {
  SceneObject* target = step.target.Get();
  return target != nullptr ? *target : sceneObject();
}

void FeedbackPlayer::Begin(std::size_t index) {
  Run& run = _runs[index];
  run.started = true;
  const FeedbackStep& step = steps[index];
  const float duration = NonNegative(step.duration);
  switch (step.type) {
    case FeedbackStepType::ScalePunch: {
      Transform& target = TargetOf(step).transform();
      run.tween = Tween::PunchScale(target, step.amount, duration, std::max(step.vibrato, 0),
                                    std::clamp(step.elasticity, 0.0f, 1.0f))
                      .SetUpdate(useUnscaledTime);
      break;
    }
    case FeedbackStepType::PositionShake: {
      const Ref<SceneObject> target(&TargetOf(step));
      // The callback gets copies, so editing the step does not alter a shake under way.
      const glm::vec3 amount = step.amount;
      const int vibrato = step.vibrato;
      run.applied = glm::vec3(0.0f);
      // The offset is added as a change on top of the target's position, never written whole.
      run.tween = Tween::Value<float>(*this, 0.0f, 1.0f, duration,
                                      [this, index, target, amount, vibrato](float u) {
                                        if (!target || index >= _runs.size()) return;
                                        Run& r = _runs[index];
                                        const glm::vec3 offset = ShakeOffset(amount, vibrato, u);
                                        Transform& t = target->transform();
                                        // Taking off the last offset keeps movement made by other
                                        // code: at x = 2 with 0.1 applied, a new offset of 0.3
                                        // gives 2.2.
                                        t.SetLocalPosition(t.localPosition() + offset - r.applied);
                                        r.applied = offset;
                                      })
                      .SetEase(Ease::Linear)
                      .SetUpdate(useUnscaledTime);
      break;
    }
    case FeedbackStepType::Flash: {
      const FeedbackFlash flash{step.color, duration, &TargetOf(step)};
      // A listener that stops or restarts the player clears _runs and leaves `run` dangling, so it
      // must not be used after this call.
      OnFlash.Raise(flash);
      break;
    }
    case FeedbackStepType::Haptic:
      world().Service<HapticsPlayer>().Play(step.haptic);
      break;
    case FeedbackStepType::Pause:
    case FeedbackStepType::Hold:
      break;
  }
}

}  // namespace engine
