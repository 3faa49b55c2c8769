#pragma once
// FeedbackPlayer: plays a designer-made sequence of feedback steps (punches, shakes, flashes,
// haptics) with pauses and holds between them.
//
// Design notes:
// - Steps start in list order. A step starts `delay` seconds after the sequence reached it and
//   does not hold up the steps after it: steps without pauses between them run together. A
//   Pause holds up the rest for delay + duration; a Hold waits until every step before it has
//   ended, then for its own delay + duration.
// - Start times are counted on the sequence's own clock (not rounded to frames), so a sequence
//   keeps its rhythm whatever the frame rate; a step runs in the first frame its time has come.
//   The clock advances in the player's LateUpdate, after the frame's tweens have run, so a Hold
//   sees a punch that ended this frame as ended. PlayFeedbacks starts steps due at once in the
//   call.
// - Punches and shakes are tweens (engine/tween) on the same clock. A shake adds its offset on
//   top of whatever else moves the target, so it can shake a camera that is also following.
// - StopFeedbacks (also run when the player is disabled or destroyed) ends running steps at their
//   rest values: a target is never left punched or shaken. Stopping raises no completion.
// - A flash changes nothing itself: it raises OnFlash with its colour and duration, and whoever
//   draws (a renderer, a screen image) listens.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Registry.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/services/HapticsPlayer.h"
#include "engine/tween/TweenHandle.h"

namespace engine {

enum class FeedbackStepType { ScalePunch, PositionShake, Flash, Haptic, Pause, Hold };

/// One step of a sequence. Each type reads the fields named for it.
struct FeedbackStep {
  FeedbackStepType type = FeedbackStepType::ScalePunch;
  /// A note for the designer; the player ignores it.
  std::string label{};
  /// False: skipped.
  bool active = true;
  /// Seconds from the moment the sequence reaches the step until it starts.
  float delay = 0.0f;
  /// Seconds the step runs (Pause and Hold: seconds they add).
  float duration = 0.2f;
  /// ScalePunch, PositionShake, Flash: the object acted on; empty (or gone): the player's own.
  Ref<SceneObject> target{};
  /// ScalePunch: the local-scale punch. PositionShake: the largest local offset per axis.
  glm::vec3 amount{0.2f};
  /// ScalePunch: swings across the rest value. PositionShake: oscillations over the duration.
  int vibrato = 10;
  /// ScalePunch: how far back swings go, 0 to 1.
  float elasticity = 1.0f;
  /// Flash.
  glm::vec4 color{1.0f};
  /// Haptic.
  HapticPreset haptic = HapticPreset::LightImpact;

  static void RegisterFields(TypeBuilder<FeedbackStep>& t);
};

/// What a flash step asks listeners to show.
struct FeedbackFlash {
  glm::vec4 color{1.0f};
  float duration = 0.0f;
  /// The step's target (the player's own object when it names none); valid during the raise.
  SceneObject* target = nullptr;
};

class FeedbackPlayer : public Component {
 public:
  std::vector<FeedbackStep> steps{};
  /// Run on real time, so feedback goes on under a time scale of 0.
  bool useUnscaledTime = false;

  static void RegisterFields(TypeBuilder<FeedbackPlayer>& t);

  /// Raised once each time a sequence has played to its end (not when it is stopped).
  Event<> OnComplete;
  /// Raised by every flash step as it starts.
  Event<const FeedbackFlash&> OnFlash;

  /// Plays the sequence from its first step; a sequence still playing is stopped first. Steps
  /// due at once start in this call. Refused with an error line while the object is inactive.
  void PlayFeedbacks();
  /// Ends the sequence now, every target back at rest; no OnComplete.
  void StopFeedbacks();
  bool isPlaying() const { return _playing; }
  /// Seconds on the sequence's clock since PlayFeedbacks.
  double elapsed() const { return _clock; }

 protected:
  void LateUpdate() override;
  void OnDisable() override;

 private:
  struct Run {
    double start = 0.0;
    double end = 0.0;
    bool scheduled = false;
    bool started = false;
    TweenHandle tween;
    glm::vec3 applied{0.0f};  // PositionShake: the offset it has added so far
  };

  void Tick();
  void Validate() const;
  void Begin(std::size_t index);
  bool Ended(const Run& run) const;
  SceneObject& TargetOf(const FeedbackStep& step) const;

  std::vector<Run> _runs;  // one per step of the sequence being played
  std::size_t _cursor = 0;
  double _clock = 0.0;
  double _cursorTime = 0.0;  // when the sequence reached the step at the cursor
  std::int64_t _playFrame = -1;
  unsigned _serial = 0;  // bumped by every play and stop: a listener may do either mid-tick
  bool _playing = false;
};

}  // namespace engine
